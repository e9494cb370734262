#pragma once

#include "editor/Header.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The fx page; for now only its header.
class FXPage : public juce::Component
{
public:
    explicit FXPage (juce::AudioProcessorValueTreeState& state);

    std::function<void()> onShowFx;
    std::function<void()> onShowModulation;
    std::function<void()> onShowSettings;
    std::function<void()> onShowPresets;
    std::function<void (int)> onPresetSelected;

    // Raises the processor's request to clear the grain memory.
    std::function<void()> onSilence;

    juce::AudioProcessorValueTreeState& apvts;
    Header header { Header::Page::fx };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXPage)
};
