#pragma once

#include "modulation/RandomSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The editor's view of the LFOs, recomputed on the message thread from the parameters,
// the phases the audio thread published and the random-step tables. lfo is 1..4.
namespace LfoPreview
{
// A published phase older than this is stale: the host has stopped processing.
constexpr double staleAfterMs = 250.0;

// Phase in [0, 1): the last block's phase while audio runs, otherwise free-running.
float currentPhase01 (juce::AudioProcessorValueTreeState& apvts, int lfo);

// The LFO's output now, without its depth.
float currentValue (juce::AudioProcessorValueTreeState& apvts, int lfo);

RandomSteps::Table readRandomSteps (juce::AudioProcessorValueTreeState& apvts, int lfo);

// The preview's millisecond clock: the clock of the processor's phase bridge, so a published
// phase's age is measured against the clock that stamped it; the wall clock without a bridge.
double nowMs (juce::AudioProcessorValueTreeState& apvts);

// The same, at a given reading of the millisecond clock.
float currentPhase01At (juce::AudioProcessorValueTreeState& apvts, int lfo, double nowMs);
float currentValueAt (juce::AudioProcessorValueTreeState& apvts, int lfo, double nowMs);

// Phase from the parameters alone: offset plus rate times the clock.
float freeRunningPhase01 (float phaseDegrees, double rateHz, double nowMs) noexcept;
} // namespace LfoPreview
