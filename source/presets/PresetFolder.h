#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The per-user folder of preset files and the list read from it.
namespace PresetFolder
{
struct Entry
{
    juce::String name;
    juce::File file; // no file for a base preset that could not be given one
    bool isBase = false;
};

// QUORVEL_PRESET_DIR when set, else "Presets" in the per-user application folder.
juce::File directory();

// The folder's file called exactly name. A name never leads out of the folder.
juce::File pathFor (const juce::String& name);

// Every file of the folder that reads as a preset, in no particular order. Creates the folder
// when it is missing; writes nothing else.
std::vector<Entry> scan();

// Base presets first, then by name ignoring case; names differing only in case in a fixed order.
void sortForList (std::vector<Entry>& entries);

// Position of the entry called exactly name, else of the first whose name equals it ignoring
// case, else -1.
int findByName (const std::vector<Entry>& entries, const juce::String& name);
} // namespace PresetFolder
