#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Command line of quorvel-render, parsed without touching the processor or the disk.
namespace RenderArguments
{
// One --set ID=VALUE, applied in the order given.
struct Setting
{
    juce::String parameterID;
    juce::String value;
};

// One --at SECONDS ID=VALUE: a setting made at that time of the render, as a host's automation.
struct TimedSetting
{
    double seconds = 0.0; // from the render's start
    Setting setting;
};

// One --mod ID:LFO[:DEPTH[:DIR]], written as a modulation slot.
struct Modulation
{
    juce::String parameterID;
    int lfo = 1;
    float depth = 0.5f;
    int direction = 0; // 0 up, 1 down, 2 bipolar
};

struct Options
{
    juce::File input; // none: the built-in synthesised source
    juce::File output;
    juce::File png; // none: no picture
    std::vector<Setting> settings;
    std::vector<TimedSetting> changes; // in the order given
    std::vector<Modulation> modulations;
    std::optional<double> tempo; // beats per minute of a playing transport; none: no transport
    double tailSeconds = 5.0;
    int blockSize = 512;
    std::optional<juce::int64> seed;
    double sourceRate = 48000.0;
    double sourceSeconds = 8.0;
    int bitDepth = 24;
    bool quiet = false;
    bool listParameters = false;
    juce::String preset;   // a preset name or a ".quorvel" file; empty: none
    juce::File savePreset; // none: the settings are not saved
    bool listPresets = false;
    bool help = false;
};

struct Result
{
    Options options;
    juce::String error; // one line; empty when the arguments are usable

    bool ok() const noexcept { return error.isEmpty(); }
};

// args excludes the program name. Relative paths resolve against workingDirectory.
Result parse (const juce::StringArray& args, const juce::File& workingDirectory);

juce::String usage();

// Parses one ID:LFO[:DEPTH[:DIR]]; on failure sets error to one line and returns nullopt.
// The ID is not checked against the parameters.
std::optional<Modulation> parseModulation (const juce::String& text, juce::String& error);

// Parses a whole decimal number (no trailing text, finite); nullopt otherwise.
std::optional<double> parseNumber (const juce::String& text);
} // namespace RenderArguments
