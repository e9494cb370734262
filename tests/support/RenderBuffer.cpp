/*
 * Connects in-memory buffers to the offline driver with two callbacks: one copies input blocks
 * from the position the driver asks for, the other appends each output block after the last.
 */
#include "support/RenderBuffer.h"

#include "OfflineRender.h"

namespace TestRender
{
namespace
{
constexpr int outputChannels = 2;
}

juce::AudioBuffer<float> renderBuffer (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                       double sampleRate, int blockSize, int tailSamples)
{
    // Input beyond the second channel is ignored, while mono stays mono; the output has two
    // channels either way.
    const auto inputChannels = juce::jlimit (1, 2, input.getNumChannels());
    juce::AudioBuffer<float> output (outputChannels, input.getNumSamples() + tailSamples);
    output.clear();

    if (! OfflineRender::prepare (processor, inputChannels, sampleRate, blockSize))
        return {};

    OfflineRender::Job job;
    job.inputChannels = inputChannels;
    job.sampleRate = sampleRate;
    job.blockSize = blockSize;
    job.inputLength = input.getNumSamples();
    job.tailLength = tailSamples;

    job.readInput = [&input, inputChannels] (juce::AudioBuffer<float>& block, juce::int64 position, int n) {
        for (int ch = 0; ch < inputChannels; ++ch)
            block.copyFrom (ch, 0, input, ch, (int) position, n);
    };

    // Output blocks carry no position, so this keeps the running offset: after blocks of 512 and
    // 512 samples, the next lands at 1024.
    int written = 0;
    job.writeOutput = [&output, &written] (const juce::AudioBuffer<float>& block) {
        for (int ch = 0; ch < outputChannels; ++ch)
            output.copyFrom (ch, written, block, ch, 0, block.getNumSamples());
        written += block.getNumSamples();
        return true;
    };

    bool completed = false;
    OfflineRender::run (processor, job, completed);
    return output;
}
} // namespace TestRender
