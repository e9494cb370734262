#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Measures every page shares on the design canvas, which the editor scales as a whole.
namespace PageLayout
{
constexpr int designWidth = 360;
// Grown from 488 for the FX page's live rows (freeze and sync, pitch) and its memory view.
constexpr int designHeight = 716;
// The height the presets and settings pages lay out in: their bottom rows stay where they were
// before the canvas grew.
constexpr int baseHeight = 488;

constexpr int sideMargin = 18;
constexpr int topMargin = 16;
constexpr int bottomMargin = 12;
constexpr int headerHeight = 32;

// The header across the top of a page of width w.
inline juce::Rectangle<int> headerBounds (int w)
{
    return { sideMargin, topMargin, w - 2 * sideMargin, headerHeight };
}
} // namespace PageLayout
