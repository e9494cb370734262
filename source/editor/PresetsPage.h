#pragma once

#include "editor/Buttons.h"
#include "editor/Header.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Lists the presets and offers the preset manager's operations: load by click, save as, rename,
// delete, opening the preset folder and restoring missing factory presets. The manager does all
// the file work.
class PresetsPage : public juce::Component,
                    public juce::ListBoxModel
{
public:
    enum class Prompt
    {
        saveAs = 0,
        rename = 1
    };

    explicit PresetsPage (PresetManager& manager);
    ~PresetsPage() override;

    std::function<void()> onShowFx;
    std::function<void()> onShowModulation;
    std::function<void()> onShowSettings;
    std::function<void()> onShowPresets;
    std::function<void (int)> onPresetSelected;

    PresetManager& presetManager;
    Header header { Header::Page::presets };
    juce::ListBox list;
    SegmentButton saveAsButton { "save as" };
    SegmentButton renameButton { "rename" };
    SegmentButton deleteButton { "delete" };
    SegmentButton folderButton { "folder" };
    FlatButton restoreFactoryButton { "restore factory presets" };
    juce::TextEditor promptEditor;
    Prompt promptMode = Prompt::saveAs;
    bool promptOpen = false;
    int hoveredRow = -1;

    static constexpr int maxNameLength = 64;
    static constexpr int rowHeight = 26;

    // Brings the list, the hover and the delete button in step with the preset manager.
    void refresh();

    void openPrompt (Prompt p);
    void closePrompt();
    // Hands the typed name to the manager as a save or a rename; only while the prompt is open.
    void commitPrompt();

    void deleteCurrentPreset();
    void openPresetFolder();

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updateHoveredRow (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsPage)
};
