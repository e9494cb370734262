#include "presets/PresetManager.h"

#include "presets/AppSettings.h"
#include "presets/AtomicFileWriter.h"
#include "presets/DesktopLauncher.h"
#include "presets/StateXml.h"
#include "vocabulary/SettledValues.h"
#include "vocabulary/StateIds.h"

#include <algorithm>

namespace
{
// The preset's state is the first child that is an element; text between tags is not one.
const juce::XmlElement* firstChildElement (const juce::XmlElement& xml)
{
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
}

// The exact name first: a folder may hold names that differ only in case, and each must be
// reachable. Otherwise the first that matches ignoring case.
int findByName (const std::vector<PresetManager::Preset>& presets, const juce::String& name)
{
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == name)
            return (int) i;

    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name.equalsIgnoreCase (name))
            return (int) i;

    return -1;
}

bool isReadablePreset (const juce::File& file)
{
    bool ignored = false;
    return PresetManager::readState (file, ignored).isValid();
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : apvts (&state)
{
    rescan();
    apvts->state.addListener (this);
}

PresetManager::~PresetManager()
{
    apvts->state.removeListener (this);
}

//==============================================================================
juce::File PresetManager::presetsDir()
{
    const auto folder = AppSettings::overrideFolder();
    return folder != juce::File() ? folder : AppSettings::userFolder().getChildFile ("Presets");
}

juce::File PresetManager::pathFor (const juce::String& name)
{
    // A name must never lead out of the folder: no separators, and no leading '~', which
    // File::getChildFile would take for a home folder.
#if JUCE_WINDOWS
    const auto cleaned = name.removeCharacters ("/\\:");
#else
    const auto cleaned = name.removeCharacters ("/");
#endif

    return juce::File (presetsDir().getFullPathName() + juce::File::getSeparatorString() + cleaned + fileExtension);
}

juce::File PresetManager::fileFor (const juce::String& name) const
{
    if (const auto index = indexOf (name); index >= 0)
        return presets[(size_t) index].file;

    return pathFor (name);
}

juce::String PresetManager::legalName (const juce::String& typed)
{
    // Control characters cannot be carried by the XML a saved state is read back from.
    juce::String printable;
    for (auto c : typed)
        if (c >= 0x20 && c != 0x7f)
            printable += c;

    return juce::File::createLegalFileName (printable.trim()).trim();
}

juce::String PresetManager::firstFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken)
{
    if (! isTaken (name))
        return name;

    for (int k = 2; k <= maxNameSuffix; ++k)
        if (const auto candidate = name + " " + juce::String (k); ! isTaken (candidate))
            return candidate;

    return {};
}

juce::ValueTree PresetManager::readState (const juce::File& file, bool& isBase)
{
    isBase = false;

    const auto xml = StateXml::parseFile (file);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (StateIds::presetRoot.toString()))
        return {};

    const auto* child = firstChildElement (*xml);

    if (child == nullptr)
        return {};

    isBase = xml->getBoolAttribute (StateIds::presetBase, false);
    return juce::ValueTree::fromXml (*child);
}

bool PresetManager::writeState (const juce::File& file, const juce::ValueTree& tree, bool isBase)
{
    juce::XmlElement root (StateIds::presetRoot.toString());
    root.setAttribute (StateIds::presetBase, isBase ? "1" : "0");

    if (tree.isValid())
        if (auto xml = tree.createXml())
            root.addChildElement (xml.release());

    return writeFileAtomically (file, [&root] (juce::OutputStream& out) {
        root.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}

juce::ValueTree PresetManager::withoutInstanceProperties (const juce::ValueTree& tree)
{
    auto copy = tree.createCopy();

    for (const auto& property : StateIds::instanceProperties)
        copy.removeProperty (property, nullptr);

    return copy;
}

//==============================================================================
void PresetManager::rescan()
{
    const juce::ScopedLock sl (operationLock);
    const auto remembered = getName (currentIndex);

    std::vector<Preset> found;

    const auto folder = presetsDir();
    folder.createDirectory();

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
    {
        bool isBase = false;

        if (readState (file, isBase).isValid())
            found.push_back ({ file.getFileNameWithoutExtension(), file, isBase });
    }

    const auto hasBase = std::any_of (found.begin(), found.end(), [] (const Preset& p) { return p.isBase; });

    if (! hasBase)
    {
        // The user's own "Init" keeps its sound and serves as the base preset. Its file is left
        // as it is: a scan (a tool only listing presets, say) must not rewrite anyone's file.
        if (const auto own = findByName (found, initName); own >= 0)
            found[(size_t) own].isBase = true;
        else
            found.push_back (createBasePreset (found));
    }

    std::sort (found.begin(), found.end(), [] (const Preset& a, const Preset& b) {
        if (a.isBase != b.isBase)
            return a.isBase;

        if (const auto order = a.name.compareIgnoreCase (b.name); order != 0)
            return order < 0;

        return a.name.compare (b.name) < 0; // names differing only in case, in a fixed order
    });

    presets = std::move (found);
    currentIndex = std::max (0, indexOf (remembered));
}

PresetManager::Preset PresetManager::createBasePreset (const std::vector<Preset>& listed) const
{
    // An "Init.quorvel" that did not read as a preset may be a damaged file the user still
    // wants: the new base preset goes next to it under a name nothing uses yet.
    const auto name = firstFreeName (initName, [&listed] (const juce::String& candidate) {
        return findByName (listed, candidate) >= 0 || pathFor (candidate).exists();
    });

    if (name.isEmpty())
        return { initName, {}, true };

    const auto file = pathFor (name);
    writeState (file, stateToStore(), true);
    return { name, file, true };
}

juce::ValueTree PresetManager::stateToStore() const
{
    auto state = withoutInstanceProperties (apvts->copyState());
    SettledValues::settleParameterValues (state, *apvts);
    return state;
}

int PresetManager::indexOf (const juce::String& name) const
{
    return findByName (presets, name);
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
    bool applied = false;

    {
        const juce::ScopedLock sl (operationLock);
        applied = applyIndex (index);
    }

    if (applied)
        notifyChange();
}

bool PresetManager::applyIndex (int index)
{
    if (! isInList (index) || applyState == nullptr)
        return false;

    bool isBase = false;
    const auto tree = readState (presets[(size_t) index].file, isBase);

    if (! tree.isValid())
        return false;

    applyTree (tree, index);
    return true;
}

bool PresetManager::loadByNameOrFile (const juce::String& nameOrPath)
{
    if (applyState == nullptr || nameOrPath.isEmpty())
        return false;

    {
        const juce::ScopedLock sl (operationLock);

        if (const auto index = indexOf (nameOrPath); index >= 0)
        {
            if (! applyIndex (index))
                return false;
        }
        else
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
            bool isBase = false;
            const auto tree = readState (file, isBase);

            if (! tree.isValid())
                return false;

            const auto listed = std::find_if (presets.begin(), presets.end(), [&file] (const Preset& p) { return p.file == file; });
            applyTree (tree, listed != presets.end() ? (int) (listed - presets.begin()) : -1);
        }
    }

    notifyChange();
    return true;
}

void PresetManager::applyTree (const juce::ValueTree& tree, int listIndex)
{
    loading = true;
    applyState (tree);

    if (isInList (listIndex))
        markCurrent (listIndex);

    modified = false;
    loading = false;
}

void PresetManager::markCurrent (int index)
{
    const juce::ScopedLock sl (operationLock);

    if (! isInList (index))
        index = 0;

    currentIndex = index;
    apvts->state.setProperty (StateIds::currentPreset, getName (index), nullptr);
}

//==============================================================================
bool PresetManager::saveAs (const juce::String& typed)
{
    const auto name = legalName (typed);

    if (name.isEmpty())
        return false;

    {
        const juce::ScopedLock sl (operationLock);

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
            if (file == juce::File() || (file.exists() && ! isReadablePreset (file)))
                return false;
        }
        else
        {
            file = pathFor (name);
            savedName = name;

            // Not listed, so it did not read as a preset: someone's file we must not destroy.
            if (file.exists())
                return false;
        }

        // A save that did not reach the disk must not show the state as that (or any) preset, unmodified.
        if (! writeState (file, stateToStore(), base))
            return false;

        rescan();
        markCurrent (indexOf (savedName));
        modified = false;
    }

    notifyChange();
    return true;
}

bool PresetManager::rename (const juce::String& typed)
{
    const auto name = legalName (typed);

    if (name.isEmpty())
        return false;

    {
        const juce::ScopedLock sl (operationLock);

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
        const auto finalName = firstFreeName (name, [this, current, &currentFile] (const juce::String& candidate) {
            for (int i = 0; i < (int) presets.size(); ++i)
                if (i != current && presets[(size_t) i].name.equalsIgnoreCase (candidate))
                    return true;

            const auto target = pathFor (candidate);
            return target.exists() && target != currentFile;
        });

        // Every numbered name taken: refuse rather than replace another preset's file. The
        // numbering may also lead back to the current name ("Init 2" renamed "Init").
        if (finalName.isEmpty() || finalName == presets[(size_t) current].name
            || ! currentFile.moveFileTo (pathFor (finalName)))
            return false;

        rescan();
        markCurrent (indexOf (finalName));
    }

    notifyChange();
    return true;
}

bool PresetManager::remove()
{
    {
        const juce::ScopedLock sl (operationLock);

        const auto current = currentIndex.load();

        if (! isInList (current) || presets[(size_t) current].isBase)
            return false;

        // A file that stays on disk stays listed: nothing else changes.
        if (! presets[(size_t) current].file.deleteFile())
            return false;

        rescan();
        applyIndex (0);
    }

    // The list changed even when the first preset did not read.
    notifyChange();
    return true;
}

bool PresetManager::revealFolder()
{
    const auto dir = presetsDir();
    dir.createDirectory();

    return dir.getFullPathName().isNotEmpty() && dir.isDirectory() && DesktopLauncher::open (dir.getFullPathName());
}

//==============================================================================
void PresetManager::restoreFromHost (const std::function<bool()>& replaceState)
{
    {
        const juce::ScopedLock sl (operationLock);

        if (! replaceState())
            return;

        selectRestored (apvts->state.getProperty (StateIds::currentPreset).toString());
    }

    notifyChange();
}

void PresetManager::selectRestored (const juce::String& restoredName)
{
    const auto index = restoredName.isEmpty() ? 0 : indexOf (restoredName);
    currentIndex = index > 0 ? index : 0;
    modified = false;
}

void PresetManager::notifyChange()
{
    if (onChange != nullptr)
        onChange();
}

//==============================================================================
void PresetManager::noteEdit()
{
    // Called inside JUCE's own state lock when it flushes parameter values: takes no lock here.
    if (loading || modified.exchange (true))
        return;

    notifyChange();
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == apvts->state && StateIds::isBookkeepingProperty (property))
        return;

    noteEdit();
}

void PresetManager::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    noteEdit();
}

void PresetManager::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    noteEdit();
}
