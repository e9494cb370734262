#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's whole palette: one ground colour, one foreground colour used at a few alphas,
// and one embedded typeface.
namespace Theme
{
inline const juce::Colour background { 0xff111111 };
inline const juce::Colour alabasterBase { 0xfff2f0e6 };

// Alpha bytes the foreground colour is used with.
constexpr juce::uint8 alphaFull = 0xff;
constexpr juce::uint8 alphaHover = 0xb2;
constexpr juce::uint8 alphaDim = 0x80;

// alabasterBase with its alpha byte replaced.
juce::Colour alabaster (juce::uint8 alpha);

// The embedded Space Grotesk, loaded once per process.
juce::Typeface::Ptr typeface();

// The only way the editor makes fonts: 12 for labels, names and menu items, 11 for values and buttons.
juce::Font fontOfHeight (float height);
} // namespace Theme
