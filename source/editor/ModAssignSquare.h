#pragma once

#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The small square at the right end of a modulatable row: filled while any LFO modulates
// the parameter; a click opens the assignment popup in the nearest ModPopupHost above it.
class ModAssignSquare : public juce::Component
{
public:
    ModAssignSquare (juce::AudioProcessorValueTreeState& apvts, ModMatrix& matrix, juce::String paramId, juce::String label);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::AudioProcessorValueTreeState& apvts;
    ModMatrix& matrix;
    juce::String paramId;
    // The row's label, the popup's title.
    juce::String label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModAssignSquare)
};
