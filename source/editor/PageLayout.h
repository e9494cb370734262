#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Measures every page shares on its 360 x 488 design canvas.
namespace PageLayout
{
constexpr int designWidth = 360;
constexpr int designHeight = 488;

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
