#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter values as the state stores them. JUCE keeps a parameter's value in its own units as
// the float it gets back from the normalised value, and on a skewed range that round trip is
// not always idempotent: a restored value could come back a float step or a few away, and move
// again on every later save and restore. Stored values are therefore settled: moved to the value
// the round trip leaves as it is, which is then exactly what a restore gives back.
namespace SettledValues
{
// The value in param's own units, reached from value by repeating the round trip through the
// normalised value until it no longer changes it. Non-finite values are returned as they are.
float settle (const juce::RangedAudioParameter& param, float value);

// Settles the "value" of every "PARAM" child of state that names a parameter of apvts. A value
// already settled keeps its text, so a state that needs no change is left exactly as it is.
void settleParameterValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts);
} // namespace SettledValues
