#pragma once

#include "editor/Header.h"

#include "editor/Buttons.h"
#include "editor/HSlider.h"
#include "editor/MemoryView.h"
#include "editor/SwitchRow.h"
#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// The page the editor opens on: the twelve effect parameters in four groups, each row with its
// modulation square, and the "stfu" button that clears the memory without touching the stfu
// parameter; below them the live rows (freeze and sync, pitch), which LFOs do not move and so
// have no square; at the bottom the live view of the memory and its grains (which repaints
// itself). Repaints every 33 ms while any modulation is enabled, once more after, never otherwise.
class FXPage : public juce::Component, public juce::Timer
{
public:
    // memoryView may be null: the view then draws an empty memory.
    FXPage (juce::AudioProcessorValueTreeState& apvts, ModMatrix& modMatrix, MemoryViewSource* memoryView = nullptr);
    ~FXPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // Takes a 22-high title row and then a 26-high row per component off the top of area.
    void layoutGroup (juce::Rectangle<int>& area, const juce::String& title, std::initializer_list<juce::Component*> rows);

    std::function<void()> onShowFx, onShowModulation, onShowSettings, onShowPresets;
    std::function<void()> onSilence;
    std::function<void (int)> onPresetSelected;

    Header header { Header::Page::fx };

    HSlider sizeSlider, densitySlider, spraySlider, regenSlider, blendSlider, reverseSlider, levelSlider;
    SwitchRow feedbackRow;
    HSlider dampSlider, driveSlider, fallSlider;
    SwitchRow clipRow;
    FlatButton stfuButton;
    SwitchRow freezeRow, grainSyncRow, syncDivRow;
    HSlider pitchSpreadSlider;
    SwitchRow scaleRow;
    MemoryView memoryView;

    ModMatrix* modMatrix;
    bool wasModulated = false;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> groups;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXPage)
};
