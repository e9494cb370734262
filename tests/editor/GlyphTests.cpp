/*
 * Paints glyphs into a small off-screen image and checks where the ink lands. Glyph functions
 * reach the shared drawing helper as callables of one signature, so plain functions and a chevron
 * bound to an angle run through the same path. The parameterised test checks the bounds for
 * several glyphs, and the later tests check the shape of one glyph each by measuring ink in narrow
 * strips. The expected numbers are worked out from each test's area, so changing an area means
 * recalculating its strips.
 */
#include "EditorTestHelpers.h"

#include "editor/Glyphs.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

using EditorTest::inkBounds;

namespace
{
using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>;

struct GlyphCase
{
    const char* name;
    Painter paint;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name for a failing
// parameter; without it the struct would be shown as raw bytes.
void PrintTo (const GlyphCase& c, std::ostream* os) { *os << c.name; }

juce::Image drawGlyph (const Painter& paint, juce::Rectangle<float> area)
{
    return EditorTest::render (80, 80, [&] (juce::Graphics& g) { paint (g, area, Theme::alabasterBase); });
}

// Captures the angle by value, so the returned painter stays valid after this call and fits the
// three-argument Painter signature.
Painter chevronAt (float angle)
{
    return [angle] (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c) { Glyphs::chevron (g, a, c, angle); };
}

struct GlyphBounds : ::testing::TestWithParam<GlyphCase>
{};
} // namespace

TEST_P (GlyphBounds, draws_inside_its_area_within_half_a_stroke)
{
    // One area is wider than tall and the other is square, so a glyph that sizes itself from the
    // wrong side shows up.
    for (const auto area : { juce::Rectangle<float> (20.0f, 25.0f, 21.0f, 15.0f), juce::Rectangle<float> (10.0f, 10.0f, 40.0f, 40.0f) })
    {
        const auto ink = inkBounds (drawGlyph (GetParam().paint, area));
        ASSERT_FALSE (ink.isEmpty());
        // One pixel is allowed on each side: for the 21 x 15 area at (20, 25), ink may span x 19
        // to 42 and y 24 to 41.
        EXPECT_TRUE (area.expanded (1.0f).contains (ink.toFloat())) << ink.toString() << " in " << area.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Glyphs, GlyphBounds,
                          ::testing::Values (GlyphCase { "grid", Glyphs::grid }, GlyphCase { "wave", Glyphs::wave },
                                             GlyphCase { "hamburger", Glyphs::hamburger },
                                             GlyphCase { "chevron_left", chevronAt (0.0f) },
                                             GlyphCase { "chevron_down", chevronAt (-juce::MathConstants<float>::halfPi) }));

TEST (Glyphs, chevron_points_left_at_zero_right_at_pi_and_down_at_minus_half_pi)
{
    const juce::Rectangle<float> area (20.0f, 20.0f, 40.0f, 40.0f);

    struct Case
    {
        float angle;
        bool horizontal;
        // Start means the left edge for a horizontal chevron and the top edge for a vertical one,
        // so pointing down puts the tip at the end.
        bool tipAtStart;
    };
    for (const auto c : { Case { 0.0f, true, true }, Case { juce::MathConstants<float>::pi, true, false },
                          Case { -juce::MathConstants<float>::halfPi, false, false } })
    {
        const auto image = drawGlyph (chevronAt (c.angle), area);
        const auto ink = inkBounds (image);
        ASSERT_FALSE (ink.isEmpty());

        // Across the pointing axis the tip end is narrow and the open end wide.
        auto spreadNear = [&] (bool start) {
            // withWidth and withHeight keep the left or top edge, while withLeft and withTop keep
            // the opposite one, giving a 3 px strip at either end of the ink.
            const auto strip = c.horizontal ? (start ? ink.withWidth (3) : ink.withLeft (ink.getRight() - 3))
                                            : (start ? ink.withHeight (3) : ink.withTop (ink.getBottom() - 3));
            const auto bounds = inkBounds (image, strip);
            return c.horizontal ? bounds.getHeight() : bounds.getWidth();
        };
        // The halving is integer division: an open end of 21 px gives 10, so the tip may spread
        // over 9 px at most.
        EXPECT_LT (spreadNear (c.tipAtStart), spreadNear (! c.tipAtStart) / 2) << c.angle;
        // The long axis of a "<" runs across the direction it points.
        EXPECT_EQ (c.horizontal, ink.getHeight() > ink.getWidth()) << c.angle;
    }
}

TEST (Glyphs, the_wave_rises_in_its_first_half)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 48.0f, 40.0f);
    const auto image = drawGlyph (Glyphs::wave, area);

    // Around a quarter period the wave is 0.32 h above the centre line, around three quarters below.
    const auto firstCrest = inkBounds (image, { 20, 0, 4, 80 });
    const auto secondCrest = inkBounds (image, { 44, 0, 4, 80 });
    // With h = 40 the crest lies 12.8 px from the centre line at y = 40, so the 10 px limit leaves
    // 2.8 px for stroke and rounding.
    EXPECT_LT (firstCrest.getCentreY(), 40 - 10);
    EXPECT_GT (secondCrest.getCentreY(), 40 + 10);
}

TEST (Glyphs, the_hamburger_is_three_lines_of_four_fifths_width)
{
    const juce::Rectangle<float> area (10.0f, 10.0f, 50.0f, 40.0f);
    const auto image = drawGlyph (Glyphs::hamburger, area);

    for (const auto y : { 18, 30, 42 }) // y + 0.2 h, 0.5 h, 0.8 h
    {
        // Three rows around the nominal y catch the line wherever its stroke is rounded to. Four
        // fifths of 50 is 40, which leaves 5 px on each side: x 15 to 55.
        const auto line = inkBounds (image, { 0, y - 1, 80, 3 });
        EXPECT_EQ (line.getX(), 15);
        EXPECT_EQ (line.getRight(), 55);
    }
    EXPECT_TRUE (inkBounds (image, { 0, 21, 80, 6 }).isEmpty());
}

TEST (Glyphs, the_grid_is_four_squares_of_a_third_of_the_side_three_apart)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 50.0f, 50.0f);
    const auto image = drawGlyph (Glyphs::grid, area);

    // Side 16, so the squares span 25 - 17.5 = 7.5 to 42.5 with a gap from 23.5 to 26.5.
    const auto ink = inkBounds (image);
    // The edges at 7.5 and 42.5 half cover pixels 7 and 42, and both count as ink, hence 36 px
    // instead of 35.
    EXPECT_EQ (ink, juce::Rectangle<int> (7, 7, 36, 36));
    // Pixels 23 and 26 are half covered by the squares' edges, so just the two fully clear
    // columns, 24 and 25, are tested.
    EXPECT_TRUE (inkBounds (image, { 24, 0, 2, 80 }).isEmpty());
    EXPECT_TRUE (inkBounds (image, { 0, 24, 80, 2 }).isEmpty());
    EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0); // outlines, not filled
}
