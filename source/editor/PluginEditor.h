#pragma once

#include "editor/EditorContext.h"
#include "editor/FXPage.h"
#include "editor/ModPopupHost.h"
#include "editor/ModulationPage.h"
#include "editor/PageLayout.h"
#include "editor/PresetsPage.h"
#include "editor/SettingsPage.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in window: four pages laid out once on the design canvas (PageLayout) that is scaled
// as a whole, one of them shown at a time, the single modulation popup, and the undo and redo keys.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public ModPopupHost
{
public:
    explicit QuorvelAudioProcessorEditor (const EditorContext&);
    ~QuorvelAudioProcessorEditor() override;

    // Half to three times the design size.
    static constexpr int minWidth = PageLayout::designWidth / 2;
    static constexpr int minHeight = PageLayout::designHeight / 2;
    static constexpr int maxWidth = PageLayout::designWidth * 3;
    static constexpr int maxHeight = PageLayout::designHeight * 3;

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
