/*
 * Pushes a job's input and silent tail through a processor in blocks and measures the output.
 * prepare must succeed before run is called, since run goes straight to processBlock. For each
 * block, run applies the changes that are due, cuts the block short at the next change, reads
 * input, processes, measures, and hands the result to writeOutput. One storage buffer backs all
 * the blocks, so a callback that wants to keep samples must copy them.
 */
#include "OfflineRender.h"

#include "RenderPlayHead.h"

#include <algorithm>
#include <cmath>

namespace OfflineRender
{
namespace
{
constexpr int outputChannels = 2;
// Far below a sample, far above the double rounding of a time times a rate.
constexpr double sampleRounding = 1.0e-6;
} // namespace

juce::int64 sampleAt (double seconds, double sampleRate) noexcept
{
    // The margin lifts only products that fall within a millionth below a whole sample:
    // 30869.999999999996 becomes 30870, while 100.5 still gives 100.
    return (juce::int64) std::floor (seconds * sampleRate + sampleRounding);
}

bool prepare (juce::AudioProcessor& processor, int inputChannels, double sampleRate, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    // The layout is settled before prepareToPlay, so the processor prepares for the channels it
    // will get; on refusal nothing further is touched.
    if (! processor.setBusesLayout (layout))
        return false;

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return true;
}

Stats run (juce::AudioProcessor& processor, const Job& job, bool& completed)
{
    Stats stats;
    stats.sampleRate = job.sampleRate;
    stats.channels = outputChannels;
    completed = true;

    const auto bufferChannels = juce::jmax (outputChannels, job.inputChannels);
    juce::AudioBuffer<float> storage (bufferChannels, juce::jmax (1, job.blockSize));
    juce::MidiBuffer midi;
    double sumOfSquares = 0.0;

    std::vector<const Change*> changes;
    for (const auto& change : job.changes)
        changes.push_back (&change);
    // A stable sort keeps changes on the same sample in their listed order. The pointers refer
    // into job.changes, which must stay unmodified during the run.
    std::stable_sort (changes.begin(), changes.end(), [] (const Change* a, const Change* b) { return a->sample < b->sample; });
    auto nextChange = changes.begin();

    std::optional<RenderPlayHead> playHead;
    // Remembered so it can be put back at the end: playHead is local, and the processor must not
    // keep a pointer to it after run returns.
    auto* const hostPlayHead = processor.getPlayHead();
    if (job.tempo)
        processor.setPlayHead (&playHead.emplace (*job.tempo, job.sampleRate));

    const auto total = job.inputLength + job.tailLength;
    for (juce::int64 position = 0; position < total;)
    {
        for (; nextChange != changes.end() && (*nextChange)->sample <= position; ++nextChange)
            if ((*nextChange)->apply)
                (*nextChange)->apply();

        // Changes up to position are already applied, so the next one lies ahead. With blocks of
        // 512 and a change at 700, the blocks are 0 to 512, 512 to 700 and 700 to 1212.
        auto blockEnd = juce::jmin (position + job.blockSize, total);
        if (nextChange != changes.end())
            blockEnd = juce::jmin (blockEnd, (*nextChange)->sample);
        const auto n = (int) (blockEnd - position);

        if (playHead)
            playHead->moveTo (position);
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), bufferChannels, n);
        // The storage still holds the previous block's output, which would otherwise be fed back
        // in as tail input.
        block.clear();

        // With 1000 input samples and blocks of 512, the second block reads 488 and its remaining
        // samples stay silent.
        if (position < job.inputLength && job.readInput)
            job.readInput (block, position, (int) juce::jmin ((juce::int64) n, job.inputLength - position));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        processor.processBlock (block, midi);
        stats.processSeconds += (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
        // Drops any events the processor wrote, so they do not come back as input to the next
        // block.
        midi.clear();

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            const auto* data = block.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
            {
                const auto magnitude = std::abs (data[i]);
                // NaN fails every comparison, so count it as a full-scale peak rather than hide it.
                if (! (magnitude <= stats.peak))
                    stats.peak = std::isfinite (magnitude) ? magnitude : std::numeric_limits<float>::infinity();
                sumOfSquares += (double) data[i] * (double) data[i];
            }
        }
        // Counted before writing, so a block that writeOutput refuses is still part of the
        // statistics.
        stats.samples += n;

        juce::AudioBuffer<float> outputs (storage.getArrayOfWritePointers(), outputChannels, n);
        if (job.writeOutput && ! job.writeOutput (outputs))
        {
            completed = false;
            break;
        }

        position += n;
        if (job.progress)
            job.progress ((double) position / (double) total);
    }

    if (playHead)
        processor.setPlayHead (hostPlayHead);

    if (stats.samples > 0)
        stats.rms = std::sqrt (sumOfSquares / (double) (stats.samples * outputChannels));
    return stats;
}
} // namespace OfflineRender
