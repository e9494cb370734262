#pragma once

// The part every fuzz executable shares: JUCE and a scratch preset folder set up once, and an
// entry's complaint turned into a crash libFuzzer saves.

#include "FuzzEntries.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points, which each target defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace FuzzMain
{
inline juce::File& scratch()
{
    static juce::File folder;
    return folder;
}

inline int initialise()
{
    juce::initialiseJuce_GUI();

    // Never the user's folders: presets and settings go to a folder of this run's own.
    scratch() = juce::File::createTempFile ("quorvel-fuzz");
    scratch().createDirectory();
    setenv ("QUORVEL_PRESET_DIR", scratch().getFullPathName().toRawUTF8(), 1);
    std::atexit ([] { scratch().deleteRecursively(); });
    return 0;
}

inline int run (FuzzEntries::Entry entry, const std::uint8_t* data, std::size_t size)
{
    if (const auto complaint = entry (data, size); ! complaint.empty())
    {
        std::fprintf (stderr, "quorvel-fuzz: %s\n", complaint.c_str());
        std::abort();
    }
    return 0;
}
} // namespace FuzzMain
