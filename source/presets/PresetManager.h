#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

// The per-user library of preset files: the sorted list, the current preset and whether the
// state has been edited since it was loaded, saved or restored by the host. Every file operation
// on presets happens here, and none of them ever replaces or moves a file the scan could not read.
//
// Threads: everything runs on the message thread except a host restore, which may come on any
// thread. Operations and restores hold operationLock from start to end, so they never interleave;
// only operations write the list, so reads on the message thread need no lock.
class PresetManager : public juce::ValueTree::Listener
{
public:
    struct Preset
    {
        juce::String name;
        juce::File file; // no file for a base preset that could not be given one (see rescan)
        bool isBase = false;
    };

    static constexpr const char* fileExtension = ".quorvel";
    static constexpr const char* initName = "Init";

    // Numbered names (" 2" up to " 999") tried when a name is taken.
    static constexpr int maxNameSuffix = 999;

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);
    ~PresetManager() override;

    // Rebuilds the list from the folder. When no file is a base preset, a listed "Init" becomes
    // the base preset (its file is left as it is); failing that the current state is written as
    // a new base preset under the first free name of "Init", "Init 2" … "Init 999", so a file
    // that does not read as a preset is never written over. With no name free it stays unwritten.
    void rescan();

    // Applies preset index through applyState; an unreadable file changes nothing.
    void load (int index);

    // Makes index (0 when outside the list) current and records its name in the state.
    void markCurrent (int index);

    //============================================================================== operations
    // Each returns whether it changed anything, and then calls onChange once. Names are trimmed
    // and made legal file names first; a name that comes out empty does nothing.

    // Writes the current state (without the instance properties) as preset name and makes it
    // current and unmodified. A listed preset of that name (ignoring case) is overwritten in its
    // own file, keeping its name and base flag; a file of that name that is not a listed preset
    // is refused, since it could not be read.
    bool saveAs (const juce::String& name);

    // Moves the current preset's file to name, numbered " 2" … " 999" when another preset or
    // file has it; refused when only the letter case changes or every number is taken.
    bool rename (const juce::String& name);

    // Deletes the current preset's file unless it is a base preset, then loads the first preset.
    bool remove();

    // Creates the preset folder if needed and shows it in the file browser.
    static bool revealFolder();

    // The name a typed text stands for: trimmed and made a legal file name (may be empty).
    static juce::String legalName (const juce::String& typed);

    //============================================================================== lookups
    juce::String getName (int index) const;
    juce::StringArray getNames() const;
    int getNumPresets() const noexcept { return (int) presets.size(); }

    // False outside the list.
    bool isBasePreset (int index) const noexcept;

    // Position of the preset called exactly name, else of the first whose name equals it
    // ignoring case, else -1. Every lookup by name goes through here.
    int indexOf (const juce::String& name) const;

    // The file of the listed preset called name (as indexOf finds it), else the folder's file of
    // that name.
    juce::File fileFor (const juce::String& name) const;
    static juce::File presetsDir();

    // Applies a preset named in the list or, failing that, the preset file at the given path
    // (relative paths start at the working directory), exactly as load() applies one.
    // Returns false when neither reads as a preset.
    bool loadByNameOrFile (const juce::String& nameOrPath);

    // A host restore: replaceState swaps in the restored state, or returns false when it refuses
    // it (nothing else happens then); the preset that state names becomes current (the first
    // entry when it names none) and the state shows as unmodified. No preset operation runs in
    // between, whatever thread the host calls from.
    void restoreFromHost (const std::function<bool()>& replaceState);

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
    // Atomic: a host restore on another thread writes them while the editor reads them.
    std::atomic<int> currentIndex { 0 };
    std::atomic<bool> modified { false };
    std::atomic<bool> loading { false };

private:
    bool isInList (int index) const noexcept { return (size_t) (unsigned) index < presets.size(); }

    // The folder's file called exactly name, whatever the list holds.
    static juce::File pathFor (const juce::String& name);

    // name when isTaken says it is free, else the first free of name + " 2" … " 999", else empty.
    static juce::String firstFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken);

    Preset createBasePreset (const std::vector<Preset>& listed) const;

    // The current state as a preset file stores it: without the instance properties, and with
    // the parameter values a load gives back.
    juce::ValueTree stateToStore() const;
    bool applyIndex (int index);
    void applyTree (const juce::ValueTree& tree, int listIndex);
    void selectRestored (const juce::String& restoredName);
    void notifyChange();
    void noteEdit();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    juce::CriticalSection operationLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
