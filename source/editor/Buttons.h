#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Plain text or a glyph, for actions and navigation; full strength when selected or under the mouse.
class FlatButton : public juce::Button
{
public:
    explicit FlatButton (juce::String buttonText);

    bool selected = false;
    // When set, font replaces the default 11-high theme font.
    bool useFont = false;
    juce::Font font;
    juce::Justification justification = juce::Justification::centred;
    // Drawn instead of the text when set.
    std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)> glyph;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatButton)
};

// An outlined text button with a selected state, for tabs and the preset actions.
class SegmentButton : public juce::Button
{
public:
    explicit SegmentButton (juce::String buttonText);

    bool selected = false;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // Only swaps the cursor; owners repaint after changing enablement.
    void enablementChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentButton)
};

// An 8-pixel on/off square; clicking flips its toggle state.
class SquareToggle : public juce::Button
{
public:
    SquareToggle();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SquareToggle)
};
