#pragma once

#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"
#include "presets/PresetNames.h"
#include "presets/PresetOperationLock.h"
#include "presets/PresetTracking.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

// The per-user library of preset files: the sorted list, the current preset and whether the
// state has been edited since it was loaded, saved or restored by the host. Every file operation
// on presets happens here, and none of them ever replaces or moves a file the scan could not read.
// It composes the file format (PresetFile), the folder and its list (PresetFolder), the naming
// rules (PresetNames), the current-preset tracking (PresetTracking) and the lock that keeps
// operations and host restores apart (PresetOperationLock).
//
// Threads: everything runs on the message thread except a host restore, which may come on any
// thread. Operations and restores run under the operation lock from start to end, so they never
// interleave; only operations write the list, so reads on the message thread need no lock.
class PresetManager
{
public:
    using Preset = PresetFolder::Entry;

    static constexpr const char* fileExtension = PresetFile::extension;
    static constexpr const char* initName = PresetNames::initName;
    static constexpr int maxNameSuffix = PresetNames::maxNameSuffix;

    // Writes the factory presets into the folder on the first start (FactoryPresets), then scans.
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    // Rebuilds the list from the folder. When no file is a base preset, a listed "Init" becomes
    // the base preset (its file is left as it is); failing that the current state is written as
    // a new base preset under the first free name of "Init", "Init 2" … "Init 999", so a file
    // that does not read as a preset is never written over. With no name free it stays unwritten.
    void rescan();

    // Applies preset index through applyState; an unreadable file changes nothing.
    void load (int index);

    // Makes index (0 when outside the list) current and records its name in the state.
    void markCurrent (int index);

    // Stops and restarts noticing edits, around a replacement of the whole state (a restore or
    // a load) that must not count as one.
    void pauseEditTracking() { tracking.pause(); }
    void resumeEditTracking() { tracking.resume(); }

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

    // Writes back every factory preset whose file is missing, beside whatever the folder holds;
    // no file is replaced, so the user's own and edited factory presets stay as they are.
    bool restoreFactoryPresets();

    // Writes the current state as a preset file at file (not necessarily in the folder), as a
    // save writes one; the list does not change. False when it could not be written.
    bool exportTo (const juce::File& file) const { return PresetFile::write (file, stateToStore(), false); }

    // The name a typed text stands for (PresetNames::legalName).
    static juce::String legalName (const juce::String& typed) { return PresetNames::legalName (typed); }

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
    static juce::File presetsDir() { return PresetFolder::directory(); }

    // Applies a preset named in the list or, failing that, the preset file at the given path
    // (relative paths start at the working directory), exactly as load() applies one.
    // Returns false when neither reads as a preset.
    bool loadByNameOrFile (const juce::String& nameOrPath);

    // A host restore: replaceState swaps in the restored state, or returns false when it refuses
    // it (nothing else happens then); the preset that state names becomes current (the first
    // entry when it names none) and the state shows as unmodified. No preset operation runs in
    // between, whatever thread the host calls from.
    void restoreFromHost (const std::function<bool()>& replaceState);

    // The preset file format, as PresetFile reads and writes it.
    static juce::ValueTree readState (const juce::File& file, bool& isBase) { return PresetFile::read (file, isBase); }
    static bool writeState (const juce::File& file, const juce::ValueTree& tree, bool isBase) { return PresetFile::write (file, tree, isBase); }
    static juce::ValueTree withoutInstanceProperties (const juce::ValueTree& tree) { return PresetFile::withoutInstanceProperties (tree); }

    std::function<void (const juce::ValueTree&)> applyState;
    std::function<void()> onChange;

    juce::AudioProcessorValueTreeState* apvts = nullptr;
    std::vector<Preset> presets;

private:
    bool isInList (int index) const noexcept { return (size_t) (unsigned) index < presets.size(); }

    Preset createBasePreset (const std::vector<Preset>& listed) const;

    // The current state as a preset file stores it: without the instance properties, and with
    // the parameter values a load gives back.
    juce::ValueTree stateToStore() const;
    bool applyIndex (int index);
    void applyTree (const juce::ValueTree& tree, int listIndex);
    void selectRestored (const juce::String& restoredName);
    // Calls onChange when changed; returns changed.
    bool notifyIf (bool changed);

    PresetTracking tracking;
    PresetOperationLock operations;

public:
    // The tracking's state, read by the editor and written by a host restore on any thread.
    std::atomic<int>& currentIndex = tracking.currentIndex;
    std::atomic<bool>& modified = tracking.modified;
    std::atomic<bool>& loading = tracking.loading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
