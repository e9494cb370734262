#pragma once

#include "editor/Header.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The modulation page; for now only its header.
class ModulationPage : public juce::Component
{
public:
    explicit ModulationPage (juce::AudioProcessorValueTreeState& state);

    std::function<void()> onShowFx;
    std::function<void()> onShowModulation;
    std::function<void()> onShowSettings;
    std::function<void()> onShowPresets;
    std::function<void (int)> onPresetSelected;

    juce::AudioProcessorValueTreeState& apvts;
    Header header { Header::Page::modulation };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationPage)
};
