#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// The per-user library of preset files: the sorted list, the current preset and whether the
// state has been edited since it was loaded, saved or restored by the host.
class PresetManager : public juce::ValueTree::Listener
{
public:
    struct Preset
    {
        juce::String name;
        juce::File file;
        bool isBase = false;
    };

    // Root properties that belong to the instance rather than to the sound: never saved in presets.
    static const juce::Identifier uiScaleProp;
    static const juce::Identifier currentPresetProp;
    static const juce::Identifier stfuOnLoadProp;

    static constexpr const char* fileExtension = ".quorvel";
    static constexpr const char* initName = "Init";

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);
    ~PresetManager() override;

    // Rebuilds the list from the folder, writing "Init" when no base preset exists.
    void rescan();

    // Applies preset index through applyState; an unreadable file changes nothing.
    void load (int index);

    // Makes index (0 when outside the list) current and records its name in the state.
    void markCurrent (int index);

    juce::String getName (int index) const;
    juce::StringArray getNames() const;

    // Position of the first preset whose name equals name ignoring case, or -1.
    int indexOf (const juce::String& name) const;

    // Applies a preset named in the list (ignoring case) or, failing that, the preset file at the
    // given path (relative paths start at the working directory), exactly as load() applies one.
    // Returns false when neither reads as a preset.
    bool loadByNameOrFile (const juce::String& nameOrPath);

    // After a host restore: select the preset the restored state names (the first entry when it
    // names none) and show the state as unmodified.
    void selectAfterRestore (const juce::String& restoredName);

    juce::File fileFor (const juce::String& name) const;
    static juce::File presetsDir();

    // The state tree a preset file holds (invalid when the file is not a preset) and its base flag.
    static juce::ValueTree readState (const juce::File& file, bool& isBase);

    // Writes tree as a preset file. Returns false when the file could not be replaced; the
    // previous file is then left as it was.
    static bool writeState (const juce::File& file, const juce::ValueTree& tree, bool isBase);

    // A copy of tree without the instance properties, ready to be written as a preset.
    static juce::ValueTree withoutInstanceProperties (const juce::ValueTree& tree);

    std::function<void (const juce::ValueTree&)> applyState;
    std::function<void()> onChange;

    juce::AudioProcessorValueTreeState* apvts = nullptr;
    std::vector<Preset> presets;
    int currentIndex = 0;
    bool modified = false;
    bool loading = false;

private:
    bool isInList (int index) const noexcept { return (size_t) (unsigned) index < presets.size(); }
    void applyTree (const juce::ValueTree& tree, int listIndex);
    void noteEdit();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
