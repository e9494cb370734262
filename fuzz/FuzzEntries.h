#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What each fuzz target does with one input, shared by the fuzz executables and by the
// regression tests that replay saved inputs, so both run exactly the same code.
//
// Each returns an empty string when the input was handled as it should be, else one line naming
// the broken expectation. Crashes and sanitizer reports are failures of their own.
// Callers first initialise JUCE's message manager and point QUORVEL_PRESET_DIR at a scratch
// folder: the entries write the preset, settings and working files there.
namespace FuzzEntries
{
// The bytes as a host's saved state: setStateInformation on a fresh processor.
std::string state (const std::uint8_t* data, std::size_t size);

// The bytes as a preset file in the preset folder, loaded the way the presets page loads one.
std::string preset (const std::uint8_t* data, std::size_t size);

// The bytes as the settings file, read and then saved over.
std::string settings (const std::uint8_t* data, std::size_t size);

// The bytes as quorvel-render's command line (see splitArguments).
std::string renderArguments (const std::uint8_t* data, std::size_t size);

// The bytes as quorvel-snapshot's command line (see splitArguments).
std::string snapshotArguments (const std::uint8_t* data, std::size_t size);

// A command line from bytes: every NUL ends an argument, and text after the last NUL is one more.
std::vector<std::string> splitArguments (const std::uint8_t* data, std::size_t size);

// Entries by target name ("fuzz-state" …), for the regression tests and the seed writer.
using Entry = std::string (*) (const std::uint8_t*, std::size_t);
struct Target
{
    const char* name;
    Entry entry;
};
const std::vector<Target>& targets();
} // namespace FuzzEntries
