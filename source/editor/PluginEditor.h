#pragma once

#include "editor/EditorContext.h"
#include "editor/FXPage.h"
#include "editor/ModPopupHost.h"
#include "editor/ModulationPage.h"
#include "editor/PresetsPage.h"
#include "editor/SettingsPage.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in window: four pages laid out once on a 360 x 488 canvas that is scaled as a whole,
// one of them shown at a time, the single modulation popup, and the undo and redo keys.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public ModPopupHost
{
public:
    explicit QuorvelAudioProcessorEditor (const EditorContext&);
    ~QuorvelAudioProcessorEditor() override;

    static constexpr int designWidth = 360;
    static constexpr int designHeight = 488;
    static constexpr int minWidth = 180;
    static constexpr int minHeight = 244;
    static constexpr int maxWidth = 1080;
    static constexpr int maxHeight = 1464;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // Gives every header the preset list and state, and brings the presets page in step.
    void refreshPresetUI();

    // Shows page and hides the other three.
    void showPage (juce::Component& page);

    // Resizes the window to scale times the design size, keeping its position.
    void setScale (float scale);

    juce::Component* popupParent() override;
    void adoptPopup (std::unique_ptr<juce::Component> p) override;
    void closePopup() override;

    std::shared_ptr<int> aliveToken;
    EditorContext context;
    ModMatrix modMatrix;
    juce::ComponentBoundsConstrainer constrainer;
    juce::Component content;
    std::unique_ptr<juce::Component> activePopup;
    FXPage fxPage;
    ModulationPage modulationPage;
    PresetsPage presetsPage;
    SettingsPage settingsPage;

private:
    // The size the window opens at, in percent of the design size.
    float initialScalePercent() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};
