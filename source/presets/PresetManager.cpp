#include "presets/PresetManager.h"

#include "presets/FactoryPresets.h"

#include "vocabulary/SettledValues.h"
#include "vocabulary/StateIds.h"

#include <algorithm>

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : apvts (&state)
{
    FactoryPresets::installIfNew();
    rescan();

    // Edits are noticed only from here on: the scan's own reading of the state is none.
    tracking.onFirstEdit = [this] { notifyIf (true); };
    tracking.watch (apvts->state);
}

//==============================================================================
juce::File PresetManager::fileFor (const juce::String& name) const
{
    if (const auto index = indexOf (name); index >= 0)
        return presets[(size_t) index].file;

    return PresetFolder::pathFor (name);
}

//==============================================================================
void PresetManager::rescan()
{
    operations.run ([this] {
        const auto remembered = getName (currentIndex);

        auto found = PresetFolder::scan();

        const auto hasBase = std::any_of (found.begin(), found.end(), [] (const Preset& p) { return p.isBase; });

        if (! hasBase)
        {
            // The user's own "Init" keeps its sound and serves as the base preset. Its file is left
            // as it is: a scan (a tool only listing presets, say) must not rewrite anyone's file.
            if (const auto own = PresetFolder::findByName (found, initName); own >= 0)
                found[(size_t) own].isBase = true;
            else
                found.push_back (createBasePreset (found));
        }

        PresetFolder::sortForList (found);
        presets = std::move (found);
        currentIndex = std::max (0, indexOf (remembered));
    });
}

PresetManager::Preset PresetManager::createBasePreset (const std::vector<Preset>& listed) const
{
    // An "Init.quorvel" that did not read as a preset may be a damaged file the user still
    // wants: the new base preset goes next to it under a name nothing uses yet.
    const auto name = PresetNames::firstFreeName (initName, [&listed] (const juce::String& candidate) {
        return PresetFolder::findByName (listed, candidate) >= 0 || PresetFolder::pathFor (candidate).exists();
    });

    if (name.isEmpty())
        return { initName, {}, true };

    const auto file = PresetFolder::pathFor (name);
    PresetFile::write (file, stateToStore(), true);
    return { name, file, true };
}

juce::ValueTree PresetManager::stateToStore() const
{
    auto state = PresetFile::withoutInstanceProperties (apvts->copyState());
    SettledValues::settleParameterValues (state, *apvts);
    return state;
}

int PresetManager::indexOf (const juce::String& name) const
{
    return PresetFolder::findByName (presets, name);
}

juce::String PresetManager::getName (int index) const
{
    return isInList (index) ? presets[(size_t) index].name : juce::String();
}

juce::StringArray PresetManager::getNames() const
{
    juce::StringArray names;

    for (const auto& p : presets)
        names.add (p.name);

    return names;
}

bool PresetManager::isBasePreset (int index) const noexcept
{
    return isInList (index) && presets[(size_t) index].isBase;
}

//==============================================================================
void PresetManager::load (int index)
{
    notifyIf (operations.run ([this, index] { return applyIndex (index); }));
}

bool PresetManager::applyIndex (int index)
{
    if (! isInList (index) || applyState == nullptr)
        return false;

    bool isBase = false;
    const auto tree = PresetFile::read (presets[(size_t) index].file, isBase);

    if (! tree.isValid())
        return false;

    applyTree (tree, index);
    return true;
}

bool PresetManager::loadByNameOrFile (const juce::String& nameOrPath)
{
    if (applyState == nullptr || nameOrPath.isEmpty())
        return false;

    return notifyIf (operations.run ([this, &nameOrPath] {
        if (const auto index = indexOf (nameOrPath); index >= 0)
            return applyIndex (index);

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
        bool isBase = false;
        const auto tree = PresetFile::read (file, isBase);

        if (! tree.isValid())
            return false;

        const auto listed = std::find_if (presets.begin(), presets.end(), [&file] (const Preset& p) { return p.file == file; });
        applyTree (tree, listed != presets.end() ? (int) (listed - presets.begin()) : -1);
        return true;
    }));
}

void PresetManager::applyTree (const juce::ValueTree& tree, int listIndex)
{
    tracking.applyUnmodified ([&] {
        applyState (tree);

        if (isInList (listIndex))
            markCurrent (listIndex);
    });
}

void PresetManager::markCurrent (int index)
{
    operations.run ([this, index] {
        const auto listed = isInList (index) ? index : 0;
        tracking.markCurrent (listed, getName (listed));
    });
}

//==============================================================================
bool PresetManager::saveAs (const juce::String& typed)
{
    const auto name = legalName (typed);

    if (name.isEmpty())
        return false;

    return notifyIf (operations.run ([this, &name] {
        juce::File file;
        juce::String savedName;
        bool base = false;

        if (const auto index = indexOf (name); index >= 0)
        {
            // The listed preset of that name, whatever the case typed: its own file, name and flag.
            const auto& listed = presets[(size_t) index];
            file = listed.file;
            savedName = listed.name;
            base = listed.isBase;

            // No file (see rescan), or one that stopped reading as a preset since the scan.
            if (file == juce::File() || (file.exists() && ! PresetFile::isReadable (file)))
                return false;
        }
        else
        {
            file = PresetFolder::pathFor (name);
            savedName = name;

            // Not listed, so it did not read as a preset: someone's file we must not destroy.
            if (file.exists())
                return false;
        }

        // A save that did not reach the disk must not show the state as that (or any) preset, unmodified.
        if (! PresetFile::write (file, stateToStore(), base))
            return false;

        rescan();
        markCurrent (indexOf (savedName));
        modified = false;
        return true;
    }));
}

bool PresetManager::rename (const juce::String& typed)
{
    const auto name = legalName (typed);

    if (name.isEmpty())
        return false;

    return notifyIf (operations.run ([this, &name] {
        const auto current = currentIndex.load();

        if (! isInList (current))
            return false;

        const auto currentFile = presets[(size_t) current].file;

        // A change of letter case alone is not a rename.
        if (currentFile == juce::File() || name.equalsIgnoreCase (presets[(size_t) current].name))
            return false;

        // A name is taken when another listed preset has it, or when a file that is not the
        // current preset's already sits where it would go (an unreadable file is not listed,
        // yet moving onto it would destroy it).
        const auto finalName = PresetNames::firstFreeName (name, [this, current, &currentFile] (const juce::String& candidate) {
            for (int i = 0; i < (int) presets.size(); ++i)
                if (i != current && presets[(size_t) i].name.equalsIgnoreCase (candidate))
                    return true;

            const auto target = PresetFolder::pathFor (candidate);
            return target.exists() && target != currentFile;
        });

        // Every numbered name taken: refuse rather than replace another preset's file. The
        // numbering may also lead back to the current name ("Init 2" renamed "Init").
        if (finalName.isEmpty() || finalName == presets[(size_t) current].name
            || ! currentFile.moveFileTo (PresetFolder::pathFor (finalName)))
            return false;

        rescan();
        markCurrent (indexOf (finalName));
        return true;
    }));
}

bool PresetManager::remove()
{
    return notifyIf (operations.run ([this] {
        const auto current = currentIndex.load();

        if (! isInList (current) || presets[(size_t) current].isBase)
            return false;

        // A file that stays on disk stays listed: nothing else changes.
        if (! presets[(size_t) current].file.deleteFile())
            return false;

        rescan();
        applyIndex (0);

        // The list changed even when the first preset did not read.
        return true;
    }));
}

bool PresetManager::restoreFactoryPresets()
{
    return notifyIf (operations.run ([this] {
        if (FactoryPresets::writeMissing().isEmpty())
            return false;

        rescan();
        return true;
    }));
}

//==============================================================================
void PresetManager::restoreFromHost (const std::function<bool()>& replaceState)
{
    notifyIf (operations.run ([this, &replaceState] {
        if (! replaceState())
            return false;

        selectRestored (apvts->state.getProperty (StateIds::currentPreset).toString());
        return true;
    }));
}

void PresetManager::selectRestored (const juce::String& restoredName)
{
    const auto index = restoredName.isEmpty() ? 0 : indexOf (restoredName);
    tracking.showUnmodified (index > 0 ? index : 0);
}

bool PresetManager::notifyIf (bool changed)
{
    if (changed && onChange != nullptr)
        onChange();

    return changed;
}
