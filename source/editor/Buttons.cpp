/*
 * Paints three kinds of button in one theme colour, with its opacity telling idle from hovered or
 * active. The selected flags are only read here, so owners set them and repaint, while
 * SquareToggle uses the toggle state kept by juce::Button.
 */
#include "editor/Buttons.h"

#include "editor/Theme.h"

namespace
{
constexpr float glyphInset = 4.5f;
constexpr float outlineCornerRadius = 3.0f;
constexpr float toggleSide = 8.0f;

juce::MouseCursor cursorFor (bool enabled)
{
    return enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}
} // namespace

//==============================================================================
FlatButton::FlatButton (juce::String buttonText)
    : juce::Button (buttonText), font (Theme::fontOfHeight (11.0f))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FlatButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto strong = selected || isHighlighted || isDown;
    const auto colour = Theme::alabaster (strong ? Theme::alphaFull : Theme::alphaDim);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (glyph)
    {
        // A 20 by 20 button leaves the glyph an 11 by 11 box; below 9 pixels the size is held at 0
        // instead of going negative.
        glyph (g, { glyphInset, glyphInset, juce::jmax (w - 2.0f * glyphInset, 0.0f), juce::jmax (h - 2.0f * glyphInset, 0.0f) },
               colour);
        return;
    }

    g.setColour (colour);
    g.setFont (useFont ? font : Theme::fontOfHeight (11.0f));
    g.drawText (getButtonText(), getLocalBounds(), justification, true);
}

//==============================================================================
SegmentButton::SegmentButton (juce::String buttonText)
    : juce::Button (buttonText)
{
    setMouseCursor (cursorFor (isEnabled()));
}

void SegmentButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    g.setColour (Theme::alabaster (Theme::alphaDim));
    // The half-pixel offset centres the 1-pixel line within the outermost pixels, so it is neither
    // clipped nor blurred.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0),
                            outlineCornerRadius, 1.0f);

    // isEnabled() also answers for the parents.
    const auto textColour = ! isEnabled() ? Theme::alabaster (Theme::alphaDim)
                                          : Theme::alabaster (selected || isHighlighted || isDown ? Theme::alphaFull : Theme::alphaDim);
    g.setColour (textColour);
    g.setFont (Theme::fontOfHeight (11.0f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

void SegmentButton::enablementChanged()
{
    // JUCE also calls this when a parent is enabled or disabled, so the cursor follows the
    // effective state.
    setMouseCursor (cursorFor (isEnabled()));
}

//==============================================================================
SquareToggle::SquareToggle()
    : juce::Button ({})
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SquareToggle::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    // In a 20-pixel width the box runs from x 6 to 14.
    const juce::Rectangle<float> box ((float) getWidth() / 2.0f - toggleSide / 2.0f, (float) getHeight() / 2.0f - toggleSide / 2.0f,
                                      toggleSide, toggleSide);

    // A switched-on square is filled at full strength, so hovering changes only the switched-off
    // one.
    if (getToggleState())
    {
        g.setColour (Theme::alabaster (Theme::alphaFull));
        g.fillRect (box);
        return;
    }

    g.setColour (Theme::alabaster (isHighlighted ? Theme::alphaHover : Theme::alphaDim));
    g.drawRect (box, 1.0f);
}
