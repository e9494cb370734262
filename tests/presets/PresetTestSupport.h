/*
 * Writes preset files for the tests and reads back what a folder or file holds afterwards. Files
 * are created directly, without the preset manager, so a test can prepare content the manager
 * would refuse. Folder contents are reduced to a sorted map of names and bytes, which lets a test
 * compare the states before and after an operation as single values.
 */
#pragma once

#include "presets/PresetManager.h"
#include "state/StateTestSupport.h"

#include <map>
#include <string>

namespace PresetTest
{
inline juce::String stateWithBlend (float blend)
{
    return "<PARAMETERS><PARAM id=\"blend\" value=\"" + juce::String (blend) + "\"/></PARAMETERS>";
}

inline void writePreset (const StateTest::ScopedPresetDir& dir, const juce::String& name, const char* base, float blend = 0.5f)
{
    StateTest::writeRawFile (dir.file (name + ".quorvel"), StateTest::presetText (stateWithBlend (blend), base));
}

// Every name in the folder, hidden ones included, sorted.
inline juce::StringArray folderContents (const juce::File& folder)
{
    juce::StringArray names;
    // Hidden entries are left to the second pass, which finds them by their leading dot; without
    // the flag they would be listed twice.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (f.getFileName());
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.add (f.getFileName());
    // Sorts with regard to case, so "Quorvel.settings" comes before "blocker".
    names.sort (false);
    return names;
}

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// Every file of the folder (hidden ones included) with its bytes: "nothing was written" in one value.
inline std::map<std::string, std::string> folderBytes (const juce::File& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& name : folderContents (folder))
    {
        const auto f = folder.getChildFile (name);
        // A folder gets a fixed marker, so its presence is compared but not what is inside it.
        contents[name.toStdString()] = f.isDirectory() ? std::string ("<folder>") : bytesOf (f);
    }
    return contents;
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    // Lets a test write into a folder that does not exist yet.
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
}

inline float blendIn (const juce::File& file)
{
    bool base = false;
    // An unreadable file or a missing blend parameter gives 0, as lookups on an invalid tree yield
    // an empty value.
    return (float) PresetManager::readState (file, base).getChildWithProperty ("id", "blend")["value"];
}
} // namespace PresetTest
