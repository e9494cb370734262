#pragma once

#include "editor/Buttons.h"
#include "editor/Header.h"
#include "editor/LfoBlock.h"
#include "editor/LfoWaveformDisplay.h"
#include "modulation/ModMatrix.h"
#include "vocabulary/ParamIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The page on which the LFOs are edited: tabs choose one, whose curve, controls and routing
// are shown. Which parameters an LFO modulates is edited in the assignment popup; here it is only named.
class ModulationPage : public juce::Component, private juce::Timer
{
public:
    ModulationPage (juce::AudioProcessorValueTreeState& state, ModMatrix& matrix);
    ~ModulationPage() override;

    static constexpr int routingPollIntervalMs = 100;

    std::function<void()> onShowFx;
    std::function<void()> onShowModulation;
    std::function<void()> onShowSettings;
    std::function<void()> onShowPresets;
    std::function<void (int)> onPresetSelected;

    juce::AudioProcessorValueTreeState& apvts;
    Header header { Header::Page::modulation };
    ModMatrix& modMatrix;
    std::array<SegmentButton, ParamIDs::numLfos> tabs = makeTabs (std::make_index_sequence<ParamIDs::numLfos>());
    LfoWaveformDisplay display;
    FlatButton resetButton { "reset" };
    std::vector<std::unique_ptr<LfoBlock>> blocks;
    int selectedLfo = 1;
    juce::String routingText;
    juce::Rectangle<int> routingArea;

    // Makes LFO n (1..numLfos) the one shown and edited.
    void setSelectedLfo (int n);
    // The parameters the selected LFO modulates, by label, or "--".
    juce::String routingSummary() const;
    // Returns the selected LFO's eight parameters to their defaults and its random steps to 0.
    void resetSelectedLfo();

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    // "lfo 1", "lfo 2", ...: buttons cannot be moved, so the array is built in place.
    template <size_t... index>
    static std::array<SegmentButton, sizeof...(index)> makeTabs (std::index_sequence<index...>)
    {
        return { SegmentButton { "lfo " + juce::String (index + 1) }... };
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationPage)
};
