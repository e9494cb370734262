#include "presets/PresetManager.h"

#include "core/StateXml.h"
#include "presets/AppSettings.h"
#include "presets/AtomicFileWriter.h"

#include <algorithm>

const juce::Identifier PresetManager::uiScaleProp { "uiScalePercent" };
const juce::Identifier PresetManager::currentPresetProp { "currentPreset" };
const juce::Identifier PresetManager::stfuOnLoadProp { "stfuOnPresetChange" };

namespace
{
const char* const presetRootTag = "QUORVEL_PRESET";
const char* const baseAttribute = "base";
const juce::Identifier stateVersionProp { "stateVersion" };

// The preset's state is the first child that is an element; text between tags is not one.
const juce::XmlElement* firstChildElement (const juce::XmlElement& xml)
{
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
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

juce::File PresetManager::fileFor (const juce::String& name) const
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

juce::ValueTree PresetManager::readState (const juce::File& file, bool& isBase)
{
    isBase = false;

    const auto xml = StateXml::parseFile (file);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (presetRootTag))
        return {};

    const auto* child = firstChildElement (*xml);

    if (child == nullptr)
        return {};

    isBase = xml->getBoolAttribute (baseAttribute, false);
    return juce::ValueTree::fromXml (*child);
}

bool PresetManager::writeState (const juce::File& file, const juce::ValueTree& tree, bool isBase)
{
    juce::XmlElement root (presetRootTag);
    root.setAttribute (baseAttribute, isBase ? "1" : "0");

    if (tree.isValid())
        if (auto xml = tree.createXml())
            root.addChildElement (xml.release());

    return writeFileAtomically (file, [&root] (juce::OutputStream& out)
    {
        root.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}

juce::ValueTree PresetManager::withoutInstanceProperties (const juce::ValueTree& tree)
{
    auto copy = tree.createCopy();

    for (const auto& property : { uiScaleProp, currentPresetProp, stfuOnLoadProp })
        copy.removeProperty (property, nullptr);

    return copy;
}

//==============================================================================
void PresetManager::rescan()
{
    const auto remembered = getName (currentIndex);

    presets.clear();

    const auto folder = presetsDir();
    folder.createDirectory();

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
    {
        bool isBase = false;

        if (readState (file, isBase).isValid())
            presets.push_back ({ file.getFileNameWithoutExtension(), file, isBase });
    }

    const auto hasBase = std::any_of (presets.begin(), presets.end(), [] (const Preset& p) { return p.isBase; });

    if (! hasBase)
    {
        const auto initFile = fileFor (initName);
        const auto existing = std::find_if (presets.begin(), presets.end(),
                                            [&initFile] (const Preset& p) { return p.file == initFile; });

        if (existing != presets.end())
        {
            // The user's own "Init" keeps its sound and becomes the base preset, rather than
            // being overwritten with the current state.
            bool ignored = false;
            writeState (initFile, readState (initFile, ignored), true);
            existing->isBase = true;
        }
        else
        {
            writeState (initFile, withoutInstanceProperties (apvts->copyState()), true);
            presets.push_back ({ initName, initFile, true });
        }
    }

    std::sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b)
    {
        if (a.isBase != b.isBase)
            return a.isBase;

        if (const auto order = a.name.compareIgnoreCase (b.name); order != 0)
            return order < 0;

        return a.name.compare (b.name) < 0; // names differing only in case, in a fixed order
    });

    currentIndex = std::max (0, indexOf (remembered));
}

int PresetManager::indexOf (const juce::String& name) const
{
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name.equalsIgnoreCase (name))
            return (int) i;

    return -1;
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

//==============================================================================
void PresetManager::load (int index)
{
    if (! isInList (index) || applyState == nullptr)
        return;

    bool isBase = false;
    const auto tree = readState (presets[(size_t) index].file, isBase);

    if (tree.isValid())
        applyTree (tree, index);
}

bool PresetManager::loadByNameOrFile (const juce::String& nameOrPath)
{
    if (applyState == nullptr || nameOrPath.isEmpty())
        return false;

    bool isBase = false;

    if (const auto index = indexOf (nameOrPath); index >= 0)
    {
        const auto tree = readState (presets[(size_t) index].file, isBase);

        if (! tree.isValid())
            return false;

        applyTree (tree, index);
        return true;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
    const auto tree = readState (file, isBase);

    if (! tree.isValid())
        return false;

    const auto listed = std::find_if (presets.begin(), presets.end(), [&file] (const Preset& p) { return p.file == file; });
    applyTree (tree, listed != presets.end() ? (int) (listed - presets.begin()) : -1);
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

    if (onChange != nullptr)
        onChange();
}

void PresetManager::markCurrent (int index)
{
    if (! isInList (index))
        index = 0;

    currentIndex = index;
    apvts->state.setProperty (currentPresetProp, getName (index), nullptr);
}

void PresetManager::selectAfterRestore (const juce::String& restoredName)
{
    const auto index = restoredName.isEmpty() ? 0 : indexOf (restoredName);
    currentIndex = index > 0 ? index : 0;
    modified = false;

    if (onChange != nullptr)
        onChange();
}

//==============================================================================
void PresetManager::noteEdit()
{
    if (loading || modified)
        return;

    modified = true;

    if (onChange != nullptr)
        onChange();
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == apvts->state
        && (property == uiScaleProp || property == currentPresetProp
            || property == stfuOnLoadProp || property == stateVersionProp))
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
