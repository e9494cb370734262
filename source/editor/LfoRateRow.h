#pragma once

#include "editor/Buttons.h"
#include "editor/GestureSlider.h"
#include "editor/InlineValueEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// An LFO's rate: a free rate in Hz or, in sync mode, a tempo division. The row mirrors the LFO's
// sync parameter, so automation, presets, undo and the page's reset flip it too.
class LfoRateRow : public juce::Component, private juce::Timer
{
public:
    LfoRateRow (juce::AudioProcessorValueTreeState& state, int lfoNumber, juce::String labelText);
    ~LfoRateRow() override;

    static constexpr int syncPollIntervalMs = 33;

    juce::String label;
    juce::AudioProcessorValueTreeState& apvts;
    juce::String rateId, syncId, divId;
    bool syncMode = false;
    GestureSlider slider;
    FlatButton modeButton { "hz" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<InlineValueEditor> valueEditor;
    juce::Rectangle<int> editorArea, valueArea;

    // Rebinds the slider to the division (sync) or the free rate, dropping any open value editor.
    void applyMode (bool sync);
    // Opens the typed-value field; free mode only.
    void showValueEditor();
    // Flips the LFO's sync parameter inside one gesture, then the row.
    void toggleSync();

    // The text at the right: a division name in sync mode, else the rate without a unit.
    static juce::String valueText (bool sync, double value);

    // The rate as the typed-value field opens with it: with as many decimals, up to three, as
    // a field fieldWidth wide shows whole.
    static juce::String typedText (double value, int fieldWidth);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoRateRow)
};
