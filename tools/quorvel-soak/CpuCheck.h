#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Whether a silent block costs more after a loud passage has decayed than in a fresh instance,
// as it would if denormal numbers reached the arithmetic. Cost is the thread's CPU time, so other
// processes on the machine do not count; the two instances take turns block by block and the
// medians of many blocks are compared, and a comparison that fails is repeated: only a slowdown
// seen in every attempt fails the check.
namespace CpuCheck
{
constexpr double maxRatio = 1.5;

struct Result
{
    bool passed = true;
    double worstRatio = 0.0; // of the stage that passed, or the lowest of a failing one
    juce::String detail;     // for a report
};

// Builds two processors with the same settings and grain seed: one is fed a loud passage that
// then decays in silence, one stays fresh. plantSlowdown makes the decayed one's blocks four
// times as costly (for the tool's own tests).
Result run (std::uint32_t seed, bool plantSlowdown);
} // namespace CpuCheck
