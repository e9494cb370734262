/*
 * Renders the editor's small labels and measures the result in pixels and path bounds. One test
 * renders a whole FXPage and searches the columns of each "i" for a dot, a gap and a stem, with a
 * hex dump of those pixels as the failure message. Others compare the theme font with the same
 * font data unhinted, feed hand-built paths to HintedTypeface::clearMarksAbove, and measure label
 * and value texts against the column widths of HSlider. The page tests build the processor before
 * the page, because the page is constructed on the processor's parameters and modulation matrix.
 */
#include "EditorTestHelpers.h"

#include "editor/FXPage.h"
#include "editor/HintedTypeface.h"
#include "editor/PageLayout.h"
#include "editor/Theme.h"
#include "plugin/PluginProcessor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// On the dark ground: a pixel that shows a glyph, and one that is still (nearly) the ground.
constexpr int inkLevel = 0x60;
// Levels between groundLevel and inkLevel count as neither, so a blurred gap does not pass. Going
// down a column, 0x70, 0x10, 0x70 is a dot and a stem, while 0x70, 0x30, 0x70 is not, since 0x30
// is still too bright for ground.
constexpr int groundLevel = 0x28;

// Whether some column holds ink, then at least one row of ground, then ink again: the dot of an
// "i" standing clear of its stem.
bool hasDotAboveStem (const juce::Image& image, juce::Range<int> columns, juce::Range<int> rows)
{
    // The state starts afresh in each column, so dot, gap and stem must all be found in the same
    // one. Pieces from neighbouring columns never add up to a match.
    for (int x = columns.getStart(); x < columns.getEnd(); ++x)
    {
        enum
        {
            before,
            dot,
            gap
        } state = before;
        for (int y = rows.getStart(); y < rows.getEnd(); ++y)
        {
            // Red alone serves as the brightness here, which is enough for light text on the dark
            // ground.
            const auto level = (int) image.getPixelAt (x, y).getRed();
            if (state == before && level >= inkLevel)
                state = dot;
            else if (state == dot && level <= groundLevel)
                state = gap;
            else if (state == gap && level >= inkLevel)
                return true;
        }
    }
    return false;
}

// Prints the red channel as two-digit hex, one text line per pixel row, so a failed expectation
// shows the glyph as it was drawn.
juce::String columnsAsText (const juce::Image& image, juce::Range<int> columns, juce::Range<int> rows)
{
    juce::String text;
    for (int y = rows.getStart(); y < rows.getEnd(); ++y)
    {
        text << "\n";
        for (int x = columns.getStart(); x < columns.getEnd(); ++x)
            text << juce::String::toHexString ((int) image.getPixelAt (x, y).getRed()).paddedLeft ('0', 2) << " ";
    }
    return text;
}
} // namespace

TEST (LabelLegibility, the_dot_of_an_i_stands_clear_of_its_stem_in_the_fx_rows_at_100_percent)
{
    // Locals are destroyed in reverse order, so the page goes before the processor it was built
    // on.
    QuorvelAudioProcessor processor;
    FXPage page (processor.apvts, processor.modMatrix);
    page.setBounds (0, 0, PageLayout::designWidth, PageLayout::designHeight);
    const auto image = EditorTest::renderComponent (page);

    // The rows draw their labels at the left of the row in the 12 px theme font.
    struct Case
    {
        juce::Component* row;
        const char* label;
    };
    const Case cases[] { { &page.sizeSlider, "size" }, { &page.driveSlider, "drive" }, { &page.clipRow, "clip" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The image covers the whole page, so the row's bounds are converted to page coordinates
        // before they are used to pick pixels.
        const auto row = page.getLocalArea (c.row, c.row->getLocalBounds());

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (Theme::fontOfHeight (12.0f), c.label, 0.0f, 0.0f);
        // The index of the character in the string is used as the glyph's index, which holds as
        // long as each character yields one glyph. The assertion below stops the case if that ever
        // fails.
        const auto& i = glyphs.getGlyph (juce::String (c.label).indexOfChar ('i'));
        ASSERT_EQ (i.getCharacter(), 'i');

        // The glyphs were laid out from x 0, so the row's left edge is added. Rounding outwards
        // keeps the columns the "i" covers partly: a glyph from 5.3 to 7.6 gives columns 5 to 7,
        // as the end of the range is exclusive.
        const juce::Range<int> columns (row.getX() + (int) std::floor (i.getLeft()), row.getX() + (int) std::ceil (i.getRight()));
        const juce::Range<int> rows (row.getY(), row.getBottom());
        EXPECT_TRUE (hasDotAboveStem (image, columns, rows)) << columnsAsText (image, columns, rows);
    }
}

TEST (LabelLegibility, hinting_keeps_the_labels_width_and_place)
{
    // The theme font against the same font data without hinting.
    const auto plain = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SpaceGrotesk_ttf,
                                                                            (size_t) BinaryData::SpaceGrotesk_ttfSize));

    for (const auto height : { 11.0f, 12.0f })
        for (const auto* text : { "size", "drive", "clip", "window size", "12.5 hz" })
        {
            SCOPED_TRACE (juce::String (text) + " at " + juce::String (height));
            const auto hinted = Theme::fontOfHeight (height);
            // Compared exactly, not within a tolerance: hinting may reshape outlines but must
            // leave the text's width alone, or layouts measured with one font would not suit the
            // other.
            EXPECT_EQ (hinted.getStringWidthFloat (text), plain.withHeight (height).getStringWidthFloat (text));

            const auto draw = [&] (const juce::Font& font) {
                return EditorTest::render (120, 26, [&] (juce::Graphics& g) {
                    g.setColour (Theme::alabasterBase);
                    g.setFont (font);
                    g.drawText (text, 0, 0, 120, 26, juce::Justification::centredLeft, false);
                });
            };
            const auto was = EditorTest::inkBounds (draw (plain.withHeight (height)), {}, 0x20);
            const auto now = EditorTest::inkBounds (draw (hinted), {}, 0x20);
            // Without this, two blank pictures would agree on every edge and the comparisons below
            // would pass.
            ASSERT_FALSE (now.isEmpty());
            // Across, the same pixels; up and down, at most a pixel of difference at each edge.
            EXPECT_EQ (now.getX(), was.getX());
            EXPECT_EQ (now.getRight(), was.getRight());
            EXPECT_LE (std::abs (now.getY() - was.getY()), 1);
            EXPECT_LE (std::abs (now.getBottom() - was.getBottom()), 1);
        }
}

TEST (LabelLegibility, a_mark_above_a_glyphs_body_keeps_an_empty_pixel_row_beneath_it)
{
    // A stem from row 5 down to the baseline and a dot above it, in pixels, y down.
    struct Case
    {
        const char* name;
        float dotTop, dotBottom;
        float expectedLift;
    };
    // The stem's top is at 5, so the row from 4 to 5 has to be empty and a dot may end no lower
    // than 4. A dot ending at 5.0 is lifted by 1.0, one ending at 4.4 by 0.4, and one ending at
    // 4.0 or higher stays.
    const Case cases[] {
        { "touching the stem", 3.5f, 5.0f, 1.0f },
        { "in the row above the stem", 2.8f, 4.4f, 0.4f },
        { "ending exactly a row above", 2.5f, 4.0f, 0.0f },
        { "well clear", 1.0f, 2.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Path glyph;
        // The stem runs from y 5 to 12, so 12 is the bottom that must not change.
        glyph.addRectangle (1.0f, 5.0f, 1.5f, 7.0f);
        glyph.addRectangle (1.0f, c.dotTop, 1.5f, c.dotBottom - c.dotTop);

        auto hinted = glyph;
        HintedTypeface::clearMarksAbove (hinted);

        EXPECT_EQ (hinted.getBounds().getBottom(), 12.0f); // the body stays
        // The dot is the highest part, so the top of the whole path is the top of the dot. For the
        // first case that is 3.5 - 1.0 = 2.5.
        EXPECT_NEAR (hinted.getBounds().getY(), c.dotTop - c.expectedLift, 1.0e-5f);
        EXPECT_EQ (hinted.getBounds().getWidth(), glyph.getBounds().getWidth());
    }

    // Parts that overlap in height, like the bowl and stem of a "d", are one body: nothing moves.
    juce::Path d;
    // The bowl spans y 5 to 12 and the stem 1 to 12. There is no height at which one part ends
    // before the other begins, so neither counts as a mark.
    d.addEllipse (0.0f, 5.0f, 5.0f, 7.0f);
    d.addRectangle (4.0f, 1.0f, 1.2f, 11.0f);
    auto hinted = d;
    HintedTypeface::clearMarksAbove (hinted);
    EXPECT_EQ (hinted.getBounds(), d.getBounds());
}

TEST (LabelLegibility, every_fx_row_label_and_short_name_fits_its_column_without_an_ellipsis)
{
    QuorvelAudioProcessor processor;
    FXPage page (processor.apvts, processor.modMatrix);
    // Labels are measured at 12 px and value names at 11 px, each against its own column, so a
    // longer name or a wider font fails here before it is cut off on screen.
    const auto labelFont = Theme::fontOfHeight (12.0f);
    const auto valueFont = Theme::fontOfHeight (11.0f);

    for (auto* row : { &page.sizeSlider, &page.densitySlider, &page.spraySlider, &page.regenSlider, &page.blendSlider,
                       &page.reverseSlider, &page.levelSlider, &page.dampSlider, &page.driveSlider, &page.fallSlider,
                       &page.pitchSpreadSlider })
        EXPECT_LE (labelFont.getStringWidthFloat (row->label), (float) HSlider::labelWidth) << row->label;

    for (auto* row : { &page.feedbackRow, &page.clipRow, &page.freezeRow, &page.grainSyncRow, &page.syncDivRow, &page.scaleRow })
    {
        // These rows are checked twice: the label against the label column, and each of the short
        // names against the narrower job of the value column.
        EXPECT_LE (labelFont.getStringWidthFloat (row->label), (float) HSlider::labelWidth) << row->label;
        for (const auto& name : row->shortNames)
            EXPECT_LE (valueFont.getStringWidthFloat (name), (float) HSlider::valueWidth) << row->label << ": " << name;
    }
}
