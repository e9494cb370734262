#pragma once

#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the editor's rows show of a modulated parameter: the audio thread's evaluation rule,
// fed with the editor's own LFO preview. Message thread only.
namespace ModulationDisplay
{
// The slot's LFO output shaped by its direction: 0..1 up, 0..-1 down, -1..1 bipolar.
float shaped (float lfoValue, ModDirection dir) noexcept;

// base01 plus the contributions of the parameter's enabled slots now, clamped to [0, 1].
float modulated01 (juce::AudioProcessorValueTreeState& apvts, const ModMatrix& matrix,
                   const juce::String& paramId, float base01);
} // namespace ModulationDisplay
