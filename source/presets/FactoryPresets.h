#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The presets that ship inside the plug-in (presets/factory, compiled in as binary data) and
// how they reach the preset folder. A factory preset on disk is the user's like any other: it is
// written only where no file of its name exists, so an edited one is never replaced, and written
// once per set, so a deleted one stays deleted until the user asks for it back.
namespace FactoryPresets
{
// The set that ships. Raise it when presets are added, so a folder holding an older set gets the
// new ones once; list those then so the ones of the older set a user deleted stay deleted.
constexpr int setVersion = 1;

struct Preset
{
    juce::String name;
    juce::MemoryBlock data; // the preset file's bytes
};

// Every factory preset, by name.
std::vector<Preset> all();

// Writes each factory preset whose file is missing from the preset folder and returns the names
// written. Never replaces or moves a file, preset or not.
juce::StringArray writeMissing();

// On a start whose settings record no install of this set (a new folder, or a settings file
// from before factory presets): writes the missing ones, then records the set.
void installIfNew();
} // namespace FactoryPresets
