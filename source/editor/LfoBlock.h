#pragma once

#include "editor/LfoRateRow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// PLACEHOLDER until the shared parameter rows land: stands in for SwitchRow and HSlider with
// a label only. Replace with the real rows (see LfoBlock below) when they are merged.
class PendingParameterRow : public juce::Component
{
public:
    PendingParameterRow (juce::AudioProcessorValueTreeState&, const juce::String& id, juce::String labelText)
        : paramId (id), label (std::move (labelText))
    {
    }

    juce::String paramId, label;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingParameterRow)
};

// The six rows of one LFO, stacked 26 px apart. LFO controls carry no modulation squares.
class LfoBlock : public juce::Component
{
public:
    LfoBlock (juce::AudioProcessorValueTreeState& state, int lfoNumber);

    static constexpr int rowHeight = 26;
    static constexpr int numRows = 6;

    const int lfo;
    PendingParameterRow shape;
    LfoRateRow rate;
    PendingParameterRow depth, phase, chaos, lag;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoBlock)
};
