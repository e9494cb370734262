#pragma once

#include "DemoSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The demo phrase played round and round into stereo blocks, so a benchmark runs on music for
// as long as it likes without allocating after construction.
class LoopedSource
{
public:
    LoopedSource (double sampleRate, double seconds, int blockSize)
        : source (DemoSource::make (sampleRate, seconds, 1)), block (2, blockSize)
    {
    }

    // The next block of the phrase, wrapping to its start when too little is left.
    juce::AudioBuffer<float>& next()
    {
        const auto n = block.getNumSamples();
        if (position + n > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, source, ch, position, n);
        position += n;
        return block;
    }

    // The block next() last returned.
    const juce::AudioBuffer<float>& current() const noexcept { return block; }

private:
    juce::AudioBuffer<float> source;
    juce::AudioBuffer<float> block;
    int position = 0;
};
