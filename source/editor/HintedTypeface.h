#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded typeface, hinted vertically at small sizes where JUCE draws glyphs itself.
//
// JUCE 7 renders a typeface made from font data on Linux from its bare outlines, without the
// vertical hinting it gives other fonts: at 11 and 12 px the dot of an "i" blurs into its
// stem, so "size" reads "slze". Here upright glyphs get JUCE's own vertical hinting (baseline,
// x-height and cap height on whole pixels), and marks above a glyph's body, like that dot,
// keep a whole empty pixel row beneath them. Widths, advances and positions stay the
// typeface's own, so text keeps its size and place.
namespace HintedTypeface
{
// The typeface made from a font file image; hinted on Linux and BSD, plain elsewhere (where the
// platform draws text itself).
juce::Typeface::Ptr create (const void* fontFileData, size_t fontFileDataSize);

// Moves each part of a glyph that sits wholly above the part below it (the dot of an i or j,
// an accent) up just far enough that a whole pixel row stays empty between them. path is in
// pixels, y down, for a glyph drawn on a whole-pixel baseline.
void clearMarksAbove (juce::Path& path);

// Glyph heights in device pixels that are hinted: the range JUCE hints its own fonts in.
constexpr float minHintedHeight = 3.0f;
constexpr float maxHintedHeight = 25.0f;
} // namespace HintedTypeface
