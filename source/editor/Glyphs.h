#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Icons drawn from primitives, centred in an area, in one colour.
namespace Glyphs
{
// Four square outlines in a 2 x 2 arrangement (the presets page button).
void grid (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// One sine period whose first half rises on screen (the modulation page button).
void wave (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// Three horizontal lines (the settings page button).
void hamburger (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// A "<" rotated clockwise on screen by angle radians: 0 points left, pi right, -pi/2 down.
void chevron (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float angle);
} // namespace Glyphs
