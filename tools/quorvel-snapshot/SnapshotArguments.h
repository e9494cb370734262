#pragma once

#include "RenderArguments.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Command line of quorvel-snapshot, parsed without touching the processor or the editor.
namespace SnapshotArguments
{
inline const juce::StringArray pages { "fx", "modulation", "presets", "settings" };
constexpr int minScale = 50; // percent
constexpr int maxScale = 300;

struct Arguments
{
    juce::String page;
    juce::File presets;
    juce::File output;
    int scale = 100;
    std::vector<RenderArguments::Setting> settings;
    std::vector<RenderArguments::Modulation> modulations;
    juce::String popup;         // a parameter whose assignment popup is shown; fx page only
    int lfo = 0;                // the modulation page's tab, 1..ParamIDs::numLfos; 0 leaves it as it opens
    double renderSeconds = 0.0; // the built-in phrase played first, so the memory view has a memory to show
};

constexpr double maxRenderSeconds = 60.0;

struct Result
{
    Arguments arguments;
    juce::String error; // one line; empty when the arguments are usable
    bool help = false;  // -h or --help was given (and nothing else was wrong)

    bool ok() const noexcept { return error.isEmpty(); }
};

// args excludes the program name. Relative paths resolve against workingDirectory.
Result parse (const std::vector<std::string>& args, const juce::File& workingDirectory);

juce::String usage();
} // namespace SnapshotArguments
