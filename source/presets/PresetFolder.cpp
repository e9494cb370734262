#include "presets/PresetFolder.h"

#include "presets/AppSettings.h"
#include "presets/PresetFile.h"

#include <algorithm>

namespace PresetFolder
{
juce::File directory()
{
    const auto folder = AppSettings::overrideFolder();
    return folder != juce::File() ? folder : AppSettings::userFolder().getChildFile ("Presets");
}

juce::File pathFor (const juce::String& name)
{
    // A name must never lead out of the folder: no separators, and no leading '~', which
    // File::getChildFile would take for a home folder.
#if JUCE_WINDOWS
    const auto cleaned = name.removeCharacters ("/\\:");
#else
    const auto cleaned = name.removeCharacters ("/");
#endif

    return juce::File (directory().getFullPathName() + juce::File::getSeparatorString() + cleaned + PresetFile::extension);
}

std::vector<Entry> scan()
{
    std::vector<Entry> found;

    const auto folder = directory();
    folder.createDirectory();

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFile::extension))
    {
        bool isBase = false;

        if (PresetFile::read (file, isBase).isValid())
            found.push_back ({ file.getFileNameWithoutExtension(), file, isBase });
    }

    return found;
}

void sortForList (std::vector<Entry>& entries)
{
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        if (a.isBase != b.isBase)
            return a.isBase;

        if (const auto order = a.name.compareIgnoreCase (b.name); order != 0)
            return order < 0;

        return a.name.compare (b.name) < 0;
    });
}

int findByName (const std::vector<Entry>& entries, const juce::String& name)
{
    // The exact name first: a folder may hold names that differ only in case, and each must be
    // reachable. Otherwise the first that matches ignoring case.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return (int) i;

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name.equalsIgnoreCase (name))
            return (int) i;

    return -1;
}
} // namespace PresetFolder
