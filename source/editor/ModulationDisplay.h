#pragma once

#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the editor's rows show of a modulated parameter: the modulation rule the audio thread
// evaluates, fed with the editor's own LFO preview. Message thread only.
namespace ModulationDisplay
{
// base01 plus the contributions of the parameter's enabled slots now, clamped to [0, 1].
float modulated01 (juce::AudioProcessorValueTreeState& apvts, const ModMatrix& matrix,
                   const juce::String& paramId, float base01);
} // namespace ModulationDisplay
