/*
 * Paints buttons straight into off-screen images and checks the resulting pixels, so no window or
 * real mouse is needed. A test sets a button's size and state, renders it through the local
 * paintButton helper, then measures the strongest alpha, the bounds of the ink or single pixels.
 * State is read afresh at each render, so a test can change a field and paint again to compare.
 * Clicking is the exception: it goes through the button's mouse handling and is checked by toggle
 * state and callback count.
 */
#include "EditorTestHelpers.h"

#include "editor/Buttons.h"
#include "editor/Glyphs.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

using EditorTest::maxAlpha;
using EditorTest::render;

namespace
{
// The image takes its size from the button, so setSize must come first; pixel positions in the
// tests are then the button's own coordinates.
template <typename ButtonType>
juce::Image paintButton (ButtonType& button, bool highlighted, bool down)
{
    // paintButton is called directly: hover and press cannot be produced without a real mouse.
    return render (button.getWidth(), button.getHeight(),
                   [&] (juce::Graphics& g) { button.paintButton (g, highlighted, down); });
}

bool isPointingHand (juce::Component& c)
{
    return c.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Text pixels are anti-aliased: the strongest one tells the colour's alpha, within rounding.
constexpr int fullTextAlpha = 0xf0;
// An upper limit for dimmed text: half of 255 is about 128, which is 0x80. The gap up to
// fullTextAlpha keeps rounding from confusing the two strengths.
constexpr int dimTextAlpha = 0x80;
} // namespace

TEST (FlatButton, draws_its_text_at_half_strength_until_selected_hovered_or_pressed)
{
    FlatButton button ("stfu");
    button.setSize (60, 20);
    EXPECT_TRUE (isPointingHand (button));

    struct Case
    {
        bool selected, highlighted, down;
        bool strong;
    };
    // The first case has no state set and the others set exactly one, which shows that each state
    // alone is enough for full strength.
    for (const auto c : { Case { false, false, false, false }, Case { true, false, false, true },
                          Case { false, true, false, true }, Case { false, false, true, true } })
    {
        button.selected = c.selected;
        const auto alpha = maxAlpha (paintButton (button, c.highlighted, c.down));
        if (c.strong)
            EXPECT_GE (alpha, fullTextAlpha) << c.selected << c.highlighted << c.down;
        else
            EXPECT_LE (alpha, dimTextAlpha) << c.selected << c.highlighted << c.down;
        // Without this, a button that drew nothing would pass the dim case.
        EXPECT_GT (alpha, 0);
    }
}

TEST (FlatButton, with_a_glyph_draws_only_the_glyph_inset_by_four_and_a_half)
{
    FlatButton button ("never drawn");
    button.setSize (30, 24);

    juce::Rectangle<float> area;
    juce::Colour colour;
    int calls = 0;
    // The lambda records its arguments and draws nothing, so any ink in the image would have to be
    // the button's text.
    button.glyph = [&] (juce::Graphics&, juce::Rectangle<float> a, juce::Colour c) { area = a; colour = c; ++calls; };

    const auto image = paintButton (button, false, false);
    EXPECT_EQ (calls, 1);
    // 4.5 comes off every side: 30 - 9 = 21 wide and 24 - 9 = 15 high.
    EXPECT_EQ (area, juce::Rectangle<float> (4.5f, 4.5f, 21.0f, 15.0f));
    EXPECT_EQ (colour, Theme::alabaster (Theme::alphaDim));
    EXPECT_EQ (maxAlpha (image), 0); // the text is not drawn

    button.selected = true;
    paintButton (button, false, false);
    EXPECT_EQ (colour, Theme::alabasterBase);

    button.setSize (6, 6); // smaller than the inset: an empty area, never a negative one
    paintButton (button, true, false);
    EXPECT_EQ (area, juce::Rectangle<float> (4.5f, 4.5f, 0.0f, 0.0f));
}

TEST (FlatButton, uses_its_own_font_only_when_asked)
{
    FlatButton button ("reset");
    button.setSize (80, 20);
    button.justification = juce::Justification::centredRight;
    EXPECT_FLOAT_EQ (button.font.getHeight(), 11.0f);

    const auto narrow = EditorTest::inkBounds (paintButton (button, false, false));
    button.font = Theme::fontOfHeight (18.0f);
    // The larger font is set but useFont is still false, so the ink must not move.
    EXPECT_EQ (EditorTest::inkBounds (paintButton (button, false, false)), narrow);

    button.useFont = true;
    const auto wide = EditorTest::inkBounds (paintButton (button, false, false));
    EXPECT_GT (wide.getWidth(), narrow.getWidth());
    EXPECT_EQ (wide.getRight(), narrow.getRight()); // still right-justified
}

TEST (SegmentButton, draws_an_outline_and_text_whose_strength_follows_state_and_enablement)
{
    SegmentButton button ("lfo 1");
    button.setSize (60, 20);
    // Leaves out 3 pixels on every side, so that the outline's alpha is not measured as text.
    const auto textArea = juce::Rectangle<int> (3, 3, 54, 14);

    auto image = paintButton (button, false, false);
    EXPECT_EQ (image.getPixelAt (30, 0).getAlpha(), 0x80); // top edge of the outline
    EXPECT_LE (maxAlpha (image, textArea), dimTextAlpha);

    button.selected = true;
    EXPECT_GE (maxAlpha (paintButton (button, false, false), textArea), fullTextAlpha);

    // Disabled: half strength whatever the state, and the normal cursor.
    button.setEnabled (false);
    EXPECT_FALSE (isPointingHand (button));
    // The button is still selected and is painted as hovered and pressed too, so being disabled
    // has to win over all three.
    EXPECT_LE (maxAlpha (paintButton (button, true, true), textArea), dimTextAlpha);

    button.setEnabled (true);
    EXPECT_TRUE (isPointingHand (button));
}

TEST (SegmentButton, counts_as_disabled_when_a_parent_is)
{
    juce::Component parent;
    SegmentButton button ("delete");
    button.selected = true;
    button.setSize (60, 20);
    parent.addAndMakeVisible (button);
    // Only the parent is disabled; the button's own flag stays on, and JUCE's isEnabled also asks
    // the parents.
    parent.setEnabled (false);

    EXPECT_LE (maxAlpha (paintButton (button, false, false), { 3, 3, 54, 14 }), dimTextAlpha);
}

TEST (SquareToggle, shows_an_outline_when_off_and_a_filled_square_when_on)
{
    SquareToggle toggle;
    toggle.setSize (20, 26);
    EXPECT_TRUE (isPointingHand (toggle));
    EXPECT_TRUE (toggle.getButtonText().isEmpty());

    // The box is 8 x 8 centred: (6, 9) to (14, 17).
    auto off = paintButton (toggle, false, false);
    EXPECT_EQ (EditorTest::inkBounds (off), juce::Rectangle<int> (6, 9, 8, 8));
    EXPECT_EQ (off.getPixelAt (6, 12).getAlpha(), 0x80);
    EXPECT_EQ (off.getPixelAt (10, 13).getAlpha(), 0); // hollow

    // Hovering strengthens the outline from 0x80 to 0xb2 at the same left-edge pixel.
    EXPECT_EQ (paintButton (toggle, true, false).getPixelAt (6, 12).getAlpha(), 0xb2);

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = paintButton (toggle, false, false);
    EXPECT_EQ (EditorTest::inkBounds (on), juce::Rectangle<int> (6, 9, 8, 8));
    EXPECT_EQ (on.getPixelAt (10, 13), Theme::alabasterBase);
}

TEST (SquareToggle, a_click_flips_it)
{
    SquareToggle toggle;
    int clicks = 0;
    toggle.onClick = [&] { ++clicks; };

    toggle.setSize (20, 26);
    const juce::Point<float> centre { 10.0f, 13.0f };

    for (const auto expected : { true, false })
    {
        // A press as the button sees it: down while over, then released.
        toggle.setState (juce::Button::buttonDown);
        // Called through Component because juce::Button declares its mouseUp protected. The
        // release ends the pressed state, so each round has to set it again.
        static_cast<juce::Component&> (toggle).mouseUp (EditorTest::mouseEvent (toggle, centre, EditorTest::leftButton, centre));
        EXPECT_EQ (toggle.getToggleState(), expected);
    }
    EXPECT_EQ (clicks, 2);
}
