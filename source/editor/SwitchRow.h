#pragma once

#include "editor/ModAssignSquare.h"
#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A choice box that never drops a list down: a click steps to the next choice (wrapping),
// a popup-menu click goes back to defaultIndex.
class ChoiceButton : public juce::ComboBox
{
public:
    ChoiceButton() = default;

    // Item index a reset click selects.
    int defaultIndex = 0;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void showPopup() override {}
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void childrenChanged() override;

    // ComboBox rebuilds its label on every colour change, which deletes the label under a mouse
    // event it is still handling: a text colour change only recolours the label instead.
    void colourChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButton)
};

// A row for a choice or a switch (a bool, shown as "off" and "on"): label, click-to-cycle box,
// the short name of the current choice (following modulation) and, when it can be modulated,
// the assignment square.
class SwitchRow : public juce::Component, public juce::Timer
{
public:
    // modMatrix may be null; shortNames may be empty (the box alone shows the choice).
    SwitchRow (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, juce::String label,
               ModMatrix* modMatrix, juce::StringArray shortNames);
    ~SwitchRow() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    juce::String label;
    juce::String paramId;
    juce::AudioProcessorValueTreeState& apvts;
    ModMatrix* modMatrix;
    juce::StringArray shortNames;
    ChoiceButton choiceButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    std::unique_ptr<ModAssignSquare> modSquare;
    juce::Rectangle<int> valueArea;
    bool wasModulated = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchRow)
};
