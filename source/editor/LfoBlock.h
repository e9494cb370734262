#pragma once

#include "editor/HSlider.h"
#include "editor/LfoRateRow.h"
#include "editor/SwitchRow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The six rows of one LFO, stacked 26 px apart. LFOs cannot be modulated, so no row carries an
// assignment square.
class LfoBlock : public juce::Component
{
public:
    LfoBlock (juce::AudioProcessorValueTreeState& state, int lfoNumber);

    static constexpr int rowHeight = 26;
    static constexpr int numRows = 6;

    const int lfo;
    SwitchRow shape;
    LfoRateRow rate;
    HSlider depth, phase, chaos, lag;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoBlock)
};
