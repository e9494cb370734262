/*
 * Draws scroll bars, popup menus, combo boxes and linear sliders from thin lines and two strengths
 * of one colour. JUCE calls these overrides for components that have the shared instance
 * installed. The methods keep no state, so what they draw depends on their arguments, the theme
 * and, for sliders, a component property. Some depend on each other: the combo box is drawn
 * without an arrow, and its label therefore fills the box.
 */
#include "editor/QuorvelLookAndFeel.h"

#include "editor/CursorHelpers.h"
#include "editor/Theme.h"

namespace
{
constexpr int popupItemWidth = 120;
constexpr int popupItemHeight = 26;
constexpr int popupSeparatorHeight = 6;
constexpr int popupTextInset = 10;
constexpr int separatorInset = 6;
constexpr float comboCornerRadius = 3.0f;
constexpr float thumbSide = 4.0f;
constexpr float zeroMarkHalfHeight = 4.0f;
} // namespace

void QuorvelLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // With nothing to scroll there is no thumb, and the bar stays invisible.
    if (thumbSize <= 0)
        return;

    constexpr int thickness = 2;
    // A 2 px strip centred across the bar: in a 6 px wide one it starts at x + 2. The thumb
    // position already counts along the bar in component coordinates, so neither x nor y is added
    // to it.
    const auto thumb = isScrollbarVertical
                         ? juce::Rectangle<int> (x + (width - thickness) / 2, thumbStartPosition, thickness, thumbSize)
                         : juce::Rectangle<int> (thumbStartPosition, y + (height - thickness) / 2, thumbSize, thickness);

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.fillRoundedRectangle (thumb.toFloat(), 1.0f);
}

void QuorvelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Theme::background);
    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.drawRect (0, 0, width, height, 1);
}

// Draws the text alone: ticks, submenu arrows, shortcuts, icons and custom colours passed in are
// ignored.
void QuorvelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool, bool,
                                            const juce::String& text, const juce::String&,
                                            const juce::Drawable*, const juce::Colour*)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    if (isSeparator)
    {
        const auto lineY = (float) (y + h / 2);
        g.setColour (Theme::alabaster (Theme::alphaDim));
        g.drawLine ((float) (x + separatorInset), lineY, (float) (x + w - separatorInset), lineY, 1.0f);
        return;
    }

    // An inactive item gets no highlight, so it does not look clickable. The fill must come before
    // the text, which would otherwise be covered.
    if (isHighlighted && isActive)
    {
        g.setColour (Theme::alabaster (Theme::alphaDim));
        g.fillRect (area);
    }

    g.setColour (Theme::alabaster (isActive ? Theme::alphaFull : Theme::alphaDim));
    g.setFont (Theme::fontOfHeight (12.0f));
    g.drawText (text,
                juce::Rectangle<int> (x + popupTextInset, y, juce::jmax (w - 2 * popupTextInset, 0), juce::jmax (h, 0)),
                juce::Justification::centredLeft, true);
}

juce::Font QuorvelLookAndFeel::getPopupMenuFont()
{
    // Has to match the font height set in drawPopupMenuItem, which does not call this method.
    return Theme::fontOfHeight (12.0f);
}

void QuorvelLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool isSeparator, int,
                                                    int& idealWidth, int& idealHeight)
{
    // The ideal width ignores the text. At 120 px the two insets leave 100 px, and longer text
    // ends in an ellipsis.
    idealWidth = popupItemWidth;
    idealHeight = isSeparator ? popupSeparatorHeight : popupItemHeight;
}

void QuorvelLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    const juce::MouseCursor cursor (juce::MouseCursor::PointingHandCursor);
    newWindow.setMouseCursor (cursor);
    applyCursorToChildren (newWindow, cursor);
}

void QuorvelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    g.setColour (Theme::alabaster (Theme::alphaDim));
    // The half-pixel inset centres the 1 px outline on whole pixels; jmax guards against a box of
    // zero size.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                            comboCornerRadius, 1.0f);
}

juce::Font QuorvelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::fontOfHeight (11.0f);
}

void QuorvelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The whole box inside its outline: there is no arrow to keep room for.
    label.setBounds (1, 1, juce::jmax (box.getWidth() - 2, 0), juce::jmax (box.getHeight() - 2, 0));

    const auto font = getComboBoxFont (box);
    // Positioning repeats with the box's layout, so an unchanged font skips the update and the
    // repaint.
    if (label.getFont() != font)
    {
        label.setFont (font);
        label.repaint();
    }
}

void QuorvelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, juce::Slider::SliderStyle,
                                           juce::Slider& slider)
{
    const auto left = (float) x;
    const auto right = (float) (x + width);
    const auto cy = (float) y + (float) height * 0.5f;

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.drawLine (left, cy, right, cy, 1.0f);

    const auto& properties = slider.getProperties();
    if (properties.contains ("bipolar") && (bool) properties["bipolar"])
    {
        const auto span = slider.getMaximum() - slider.getMinimum();
        // Zero's share of the range: -10 to 30 gives 10 / 40 = 0.25, so a 100 px track has its
        // tick 25 px from the left. An empty range uses the middle and avoids dividing by zero.
        const auto t = span > 0.0 ? (0.0 - slider.getMinimum()) / span : 0.5;
        const auto zx = left + (float) width * (float) t;
        g.drawLine (zx, cy - zeroMarkHalfHeight, zx, cy + zeroMarkHalfHeight, 1.0f);
    }

    g.setColour (Theme::alabaster (Theme::alphaFull));
    // sliderPos is a pixel position and marks the thumb's centre. Drawn last, the thumb covers the
    // track and the tick.
    g.fillRect (sliderPos - thumbSide * 0.5f, cy - thumbSide * 0.5f, thumbSide, thumbSide);
}

QuorvelLookAndFeel& sharedLookAndFeel()
{
    // Created at the first call and kept until the module unloads, so components can detach from
    // it in their destructors.
    static QuorvelLookAndFeel instance;
    return instance;
}
