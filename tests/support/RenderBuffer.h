#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace TestRender
{
// Prepares, then renders a whole buffer plus tailSamples of silence through the offline driver;
// returns the two output channels (empty when the processor refuses the layout).
juce::AudioBuffer<float> renderBuffer (juce::AudioProcessor&, const juce::AudioBuffer<float>& input,
                                       double sampleRate, int blockSize, int tailSamples = 0);
} // namespace TestRender
