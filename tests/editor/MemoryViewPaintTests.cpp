// What the memory view draws of a frame.
#include "editor/MemoryView.h"

#include <gtest/gtest.h>

namespace
{
constexpr int width = MemoryView::designWidth;
constexpr int height = MemoryView::designHeight;

juce::Image paintOf (const MemoryViewFrame& frame, float peak = 0.0f)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    MemoryView::paintFrame (g, image.getBounds().toFloat(), frame, [peak] (int) { return peak; });
    return image;
}

// The brightest alpha in a column of pixels between two rows.
int alphaIn (const juce::Image& image, int x, int fromY, int toY)
{
    int most = 0;
    for (int y = fromY; y < toY; ++y)
        most = std::max (most, (int) image.getPixelAt (x, y).getAlpha());
    return most;
}

// The same around x, for a mark that may fall between two pixel columns.
int alphaNear (const juce::Image& image, int x, int fromY, int toY)
{
    return std::max ({ alphaIn (image, x - 1, fromY, toY), alphaIn (image, x, fromY, toY), alphaIn (image, x + 1, fromY, toY) });
}

MemoryViewFrame oneGrain (float place, float age, bool reversed)
{
    MemoryViewFrame frame;
    frame.valid = true;
    frame.writePlace = 0.75f;
    frame.numGrains = 1;
    frame.grains[0] = { place, age, 0.5f, reversed };
    return frame;
}
} // namespace

TEST (MemoryViewPaint, a_grain_is_drawn_where_it_reads_behind_the_head_up_when_forward_down_when_reversed_as_tall_as_its_window)
{
    // The view's inner area: 2 px in from the sides, 3 from top and bottom.
    const int innerWidth = width - 4, centre = height / 2, right = width - 2 - 1;
    struct Case
    {
        float place, age;
        bool reversed;
    };
    for (const auto c : { Case { 0.25f, 0.5f, false }, Case { 0.7f, 0.5f, true }, Case { 0.9f, 0.25f, false } })
    {
        SCOPED_TRACE (c.place);
        const auto image = paintOf (oneGrain (c.place, c.age, c.reversed));
        float behind = 0.75f - c.place;
        if (behind < 0.0f)
            behind += 1.0f;
        const int x = juce::roundToInt ((float) right - (float) innerWidth * behind);

        const int above = alphaNear (image, x, 4, centre - 2);
        const int below = alphaNear (image, x, centre + 2, height - 4);
        EXPECT_GT (c.reversed ? below : above, 0x80);
        EXPECT_LT (c.reversed ? above : below, 0x40);

        // Half way through its life the window is fully open: the stem reaches the edge; a
        // quarter through, half way.
        const int tipRow = c.age == 0.5f ? 6 : centre - (centre - 3) / 2 + 2;
        EXPECT_GT (alphaNear (image, x, c.reversed ? height - tipRow - 1 : tipRow, c.reversed ? height - tipRow : tipRow + 1), 0x80);
        // Nothing anywhere away from the stem and the head.
        EXPECT_LT (alphaIn (image, std::max (3, x - 12), 4, height - 4), 0x40);
    }
}

TEST (MemoryViewPaint, the_outline_fills_the_width_and_a_frozen_memory_says_so)
{
    MemoryViewFrame frame;
    frame.valid = true;
    const auto loud = paintOf (frame, 1.0f);
    const auto silent = paintOf (frame, 0.0f);
    for (int x = 3; x < width - 4; x += 17)
    {
        EXPECT_GT (alphaIn (loud, x, 4, 10), 0) << x;
        EXPECT_EQ (alphaIn (silent, x, 4, 10), 0) << x;
    }

    frame.frozen = true;
    const auto frozen = paintOf (frame);
    const auto label = [] (const juce::Image& image) {
        int lit = 0;
        for (int x = width - 50; x < width - 6; ++x)
            lit += alphaIn (image, x, 3, 16) > 0x40 ? 1 : 0;
        return lit;
    };
    EXPECT_GT (label (frozen), 5);
    EXPECT_EQ (label (silent), 0);
}
