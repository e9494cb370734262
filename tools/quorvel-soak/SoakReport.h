#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The lines quorvel-soak prints: progress, the summary and a violation.
namespace SoakReport
{
struct Totals
{
    double wallSeconds = 0.0;
    std::int64_t blocks = 0;
    double audioSeconds = 0.0;
    std::int64_t prepares = 0;
    std::int64_t automationChanges = 0;
    int parametersAutomated = 0;
    int numParameters = 0;
    std::int64_t parameterEdits = 0;
    std::int64_t slotEdits = 0;
    int slotsEdited = 0;
    int numSlots = 0;
    std::int64_t stepTableEdits = 0;
    std::int64_t undoSteps = 0;
    std::int64_t presetLoads = 0;
    std::int64_t presetSaves = 0;
    std::int64_t stateRoundTrips = 0;
    std::int64_t silenceRequests = 0;
    float maxMagnitude = 0.0f;
    int cpuRounds = 0;
    double cpuWorstRatio = 0.0;
};

juce::String progressLine (const Totals&);

juce::String summary (const Totals&, std::uint32_t seed, bool countsMalloc);

// check: which check failed; detail: what it saw; step: where; the command that repeats the run.
juce::String violation (const juce::String& check, const juce::String& detail, const juce::String& step,
                        const juce::String& lastMessageThreadAction, const Totals&, std::uint32_t seed);
} // namespace SoakReport
