#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short stereo phrase of plucked notes over a few drum hits, made on the spot so a demo
// or a test needs no audio file. The same seed gives the same samples.
namespace DemoSource
{
juce::AudioBuffer<float> make (double sampleRate, double seconds, juce::int64 seed = 1);
}
