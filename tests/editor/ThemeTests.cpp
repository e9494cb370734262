/*
 * Fixes the look of the editor: the theme's colours, alphas and fonts, and the font and SVG files
 * compiled into the binary. Drawing is checked by painting into an image and examining its pixels,
 * so no window is needed. The compiled files are compared with those in the source tree, which
 * must therefore be present when the tests run. The SVG tests turn the embedded text into a
 * drawable, recolour it and check the pixels it leaves.
 */
#include "EditorTestHelpers.h"

#include "editor/Theme.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

TEST (Theme, has_two_colours_used_at_three_alphas)
{
    EXPECT_EQ (Theme::background.getARGB(), 0xff111111u);
    EXPECT_EQ (Theme::alabasterBase.getARGB(), 0xfff2f0e6u);

    // The alpha fills the top byte over the same base colour, so 0x80 gives 0x80f2f0e6. The cast
    // comes before the shift because 0xff shifted by 24 does not fit a signed int.
    for (const auto alpha : { Theme::alphaFull, Theme::alphaHover, Theme::alphaDim })
        EXPECT_EQ (Theme::alabaster (alpha).getARGB(), ((juce::uint32) alpha << 24) | 0x00f2f0e6u);

    EXPECT_EQ (Theme::alphaHover, 0xb2);
    EXPECT_EQ (Theme::alphaDim, 0x80);
}

TEST (Theme, the_typeface_is_the_embedded_space_grotesk_and_is_made_once)
{
    const auto face = Theme::typeface();
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Space Grotesk");
    EXPECT_EQ (face->getStyle(), "Regular");
    // A second call must return the same object, not an equal copy.
    EXPECT_EQ (Theme::typeface(), face);

    // A fallback face would have no outlines for our text or another family name.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (Theme::fontOfHeight (12.0f), "Quorvel", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty());
}

TEST (Theme, fonts_are_built_on_the_embedded_typeface_at_the_asked_height)
{
    for (const auto height : { 11.0f, 12.0f })
    {
        const auto font = Theme::fontOfHeight (height);
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        // Compares pointers, so a font that found a face of the same name elsewhere would fail.
        EXPECT_EQ (font.getTypefacePtr(), Theme::typeface());
        EXPECT_EQ (font.getTypefaceName(), "Space Grotesk");
    }
}

TEST (Theme, text_in_the_theme_font_paints_without_a_display)
{
    const auto image = EditorTest::render (80, 20, [] (juce::Graphics& g) {
        g.setColour (Theme::alabasterBase);
        g.setFont (Theme::fontOfHeight (12.0f));
        g.drawText ("size", 0, 0, 80, 20, juce::Justification::centredLeft);
    });
    const auto ink = EditorTest::inkBounds (image);
    EXPECT_FALSE (ink.isEmpty());
    // The font height covers ascent and descent together, so the ink of a 12 pixel font fits
    // within 12 rows.
    EXPECT_LE (ink.getHeight(), 12);
}

//==============================================================================
TEST (Resources, list_the_font_and_the_two_images_in_order)
{
    // The loop below indexes the resource arrays by position, so a different count has to stop the
    // test here.
    ASSERT_EQ (BinaryData::namedResourceListSize, 3);
    // Identifiers are the file names with the hyphens dropped and the dot turned into an
    // underscore: "kelvo-logo.svg" becomes kelvologo_svg.
    const char* names[] { "SpaceGrotesk_ttf", "kelvobuymeacoffeen_svg", "kelvologo_svg" };
    const char* files[] { "SpaceGrotesk.ttf", "kelvo-buymeacoffeen.svg", "kelvo-logo.svg" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], names[i]);
        EXPECT_STREQ (BinaryData::originalFilenames[i], files[i]);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (names[i]), files[i]);

        // The compiled copy is byte for byte the committed file.
        int size = 0;
        const auto* data = BinaryData::getNamedResource (names[i], size);
        ASSERT_NE (data, nullptr);
        juce::MemoryBlock committed;
        ASSERT_TRUE (juce::File (QUORVEL_SOURCE_DIR).getChildFile ("resources").getChildFile (files[i]).loadFileAsData (committed));
        EXPECT_EQ (juce::MemoryBlock (data, (size_t) size), committed) << files[i];
    }
}

TEST (Resources, an_unknown_name_gives_null_and_size_zero)
{
    // Starts at a value other than 0 to prove that a failed lookup writes the size. "kelvologo"
    // lacks the "_svg" ending, so a partial name must not match either.
    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource ("kelvologo", size), nullptr);
    EXPECT_EQ (size, 0);
    size = 123;
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("SpaceGrotesk"), nullptr);
}

namespace
{
// Returns null when the text is not valid XML, so callers assert on the result before using it.
std::unique_ptr<juce::Drawable> drawableFrom (const juce::String& svgText)
{
    const auto xml = juce::XmlDocument::parse (svgText);
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

juce::String resourceText (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}

// Each search starts one character after the last hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int occurrences (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (auto i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
        ++count;
    return count;
}

// Every pixel the drawing covers fully has the foreground colour.
void expectDrawnInAlabaster (juce::Drawable& drawable)
{
    const auto image = EditorTest::render (200, 200, [&] (juce::Graphics& g) {
        drawable.drawWithin (g, { 0.0f, 0.0f, 200.0f, 200.0f }, juce::RectanglePlacement::centred, 1.0f);
    });

    // Pixels on antialiased edges have a lower alpha and are skipped, since their stored colour
    // may be rounded.
    int opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 0xff)
            {
                ++opaque;
                EXPECT_EQ (p, Theme::alabasterBase) << x << "," << y;
                // An EXPECT does not end the function, so this return limits a wrongly coloured
                // drawing to one failure instead of thousands.
                if (p != Theme::alabasterBase)
                    return;
            }
    // Without a minimum, a drawing that painted nothing would pass.
    EXPECT_GT (opaque, 200);
}
} // namespace

TEST (Resources, the_logo_is_one_black_path_in_its_view_box_and_recolours)
{
    const auto text = resourceText (BinaryData::kelvologo_svg, BinaryData::kelvologo_svgSize);
    EXPECT_TRUE (text.contains ("viewBox=\"0 0 515.99 294.86\""));
    EXPECT_EQ (occurrences (text, "<path"), 1);
    // An SVG path without a fill is black by default, and that is the colour replaced below.
    EXPECT_FALSE (text.contains ("fill"));

    auto logo = drawableFrom (text);
    ASSERT_NE (logo, nullptr);
    const auto bounds = logo->getDrawableBounds();
    EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), 515.99f / 294.86f, 0.01f);

    // replaceColour returns true only if it found the colour, so this also proves that the path
    // was loaded as black.
    EXPECT_TRUE (logo->replaceColour (juce::Colours::black, Theme::alabasterBase));
    expectDrawnInAlabaster (*logo);
}

TEST (Resources, the_coffee_icon_is_two_paths_filled_by_a_style_rule_and_recolours)
{
    auto text = resourceText (BinaryData::kelvobuymeacoffeen_svg, BinaryData::kelvobuymeacoffeen_svgSize);
    EXPECT_TRUE (text.contains ("viewBox=\"0 0 400 400\""));
    EXPECT_TRUE (text.contains ("fill: #000"));
    EXPECT_EQ (occurrences (text, "<path"), 2);

    // The colour sits in a style rule, so it is swapped in the text before parsing. The
    // replaceColour call after it catches a path that still came out black.
    auto icon = drawableFrom (text.replace ("#000", "#f2f0e6"));
    ASSERT_NE (icon, nullptr);
    icon->replaceColour (juce::Colours::black, Theme::alabasterBase);
    const auto bounds = icon->getDrawableBounds();
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 400.0f, 400.0f).contains (bounds));
    expectDrawnInAlabaster (*icon);
}
