#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The preset file format: an XML root (StateIds::presetRoot, read ignoring case) whose "base"
// attribute marks the base preset, holding the state tree as its first child element.
namespace PresetFile
{
constexpr const char* extension = ".quorvel";

// The state tree a preset file holds (invalid when the file is not a preset) and its base flag.
juce::ValueTree read (const juce::File& file, bool& isBase);

// Whether the file reads as a preset.
bool isReadable (const juce::File& file);

// Writes tree as a preset file. Returns false when the file could not be replaced; the
// previous file is then left as it was.
bool write (const juce::File& file, const juce::ValueTree& tree, bool isBase);

// A copy of tree without the instance properties, ready to be written as a preset.
juce::ValueTree withoutInstanceProperties (const juce::ValueTree& tree);
} // namespace PresetFile
