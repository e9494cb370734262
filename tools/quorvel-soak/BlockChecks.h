#pragma once

#include "AudioThreadWatch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// What every block must satisfy, seen from outside processBlock.
namespace BlockChecks
{
constexpr float outputLimit = 0.99f;

struct Finding
{
    juce::String check;  // "allocation", "lock", "output"
    juce::String detail; // what was seen, in words
};

// Output channels [0, numOutputs) of the block: finite and within +-0.99. Tracks the largest
// magnitude seen in maxMagnitude.
std::optional<Finding> checkOutput (const juce::AudioBuffer<float>& block, int numOutputs, float& maxMagnitude);

// What the audio thread did inside processBlock: no heap use, no lock.
std::optional<Finding> checkWatch (const AudioThreadWatch::Counts& counts);
} // namespace BlockChecks
