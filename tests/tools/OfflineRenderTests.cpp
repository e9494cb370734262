/*
 * Runs the offline renderer on a processor that records each block it is given, then checks the
 * record against what the job asked for. The helpers prepare the probe and build a job of 10000
 * samples; the test adds parameter changes or a tempo and calls run. Because the probe stores
 * start, length, value and transport for each block, the tests can prove that changes cut blocks
 * exactly at their sample and that musical time follows the sample count. The transport and the
 * conversion from seconds to samples are also tested on their own.
 */
#include "OfflineRender.h"
#include "RenderPlayHead.h"
#include "support/StubProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// Records what the processor sees of each block: where it starts, its length, the value of its
// one parameter and the transport.
class ProbeProcessor : public StubProcessor
{
public:
    struct Block
    {
        juce::int64 start = 0;
        int length = 0;
        float value = 0.0f;
        // Stays empty when the processor has no play head.
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    };

    // Stereo on both sides, to match the two channels that probeJob prepares.
    ProbeProcessor()
        : StubProcessor (BusesProperties()
                             .withInput ("in", juce::AudioChannelSet::stereo())
                             .withOutput ("out", juce::AudioChannelSet::stereo()))
    {
        // The processor takes ownership of the parameter; the raw pointer is valid for as long as
        // the probe lives.
        addParameter (value = new juce::AudioParameterFloat (juce::ParameterID { "value", 1 }, "value", 0.0f, 100.0f, 0.0f));
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The count is read before this block is added to it, so it gives the block's first
        // sample. The value is read once, and a change can therefore take effect only at a block's
        // start.
        Block block { processed, buffer.getNumSamples(), value->get(), {} };
        if (auto* head = getPlayHead())
            block.position = head->getPosition();
        blocks.push_back (block);
        processed += buffer.getNumSamples();
    }
    using StubProcessor::processBlock;

    // The host call expects a value from 0 to 1, so with this range 20 is passed on as 0.2.
    void setValue (float plain) { value->setValueNotifyingHost (value->convertTo0to1 (plain)); }

    std::vector<Block> blocks;

    const juce::String getName() const override { return "probe"; }

private:
    juce::AudioParameterFloat* value = nullptr;
    juce::int64 processed = 0;
};

OfflineRender::Job probeJob (ProbeProcessor& probe, int blockSize, double sampleRate = 48000.0)
{
    OfflineRender::Job job;
    job.sampleRate = sampleRate;
    job.blockSize = blockSize;
    // Together with the tail this makes a render of 10000 samples, numbered 0 to 9999.
    job.inputLength = 6000;
    job.tailLength = 4000;
    // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. The job
    // is returned even if preparing fails.
    EXPECT_TRUE (OfflineRender::prepare (probe, 2, sampleRate, blockSize));
    return job;
}

OfflineRender::Change set (ProbeProcessor& probe, juce::int64 sample, float value)
{
    // The change holds a reference to the probe, which must outlive the job; the value is copied.
    return { sample, [&probe, value] { probe.setValue (value); } };
}
} // namespace

TEST (OfflineRender, changes_land_on_their_sample_in_the_order_given_at_any_block_size)
{
    // What the parameter holds from each change's sample on; the one at the render's end never applies.
    const auto expected = [] (juce::int64 sample) {
        return sample < 1234 ? 5.0f : sample < 4096 ? 20.0f
                                : sample < 9999     ? 30.0f
                                                    : 40.0f;
    };

    // The sizes run from single samples to more than the whole render. At 65536 only the changes
    // can force the cuts at 1234, 4096 and 9999, the last of which leaves a block of one sample.
    for (const auto blockSize : { 1, 7, 512, 4096, 65536 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        ProbeProcessor probe;
        auto job = probeJob (probe, blockSize);
        // Listed out of time order; the two at 1234 apply as listed.
        job.changes = { set (probe, 4096, 30.0f), set (probe, 1234, 10.0f), set (probe, 0, 5.0f),
                        set (probe, 1234, 20.0f), set (probe, 9999, 40.0f), set (probe, 10000, 99.0f) };

        // Starts as false so that only run can make the check below pass.
        bool completed = false;
        const auto stats = OfflineRender::run (probe, job, completed);
        EXPECT_TRUE (completed);
        EXPECT_EQ (stats.samples, 10000);

        juce::int64 next = 0;
        for (const auto& block : probe.blocks)
        {
            // Blocks must follow each other with no gap or overlap.
            ASSERT_EQ (block.start, next);
            ASSERT_GE (block.length, 1);
            ASSERT_LE (block.length, blockSize);
            next += block.length;
            // Every sample of a block has the value its first one has.
            ASSERT_EQ (block.value, expected (block.start)) << "block at " << block.start;
            // Comparing the two ends is enough: the expected value only ever rises, so equal ends
            // mean that no change lies between them.
            ASSERT_EQ (expected (block.start), expected (next - 1)) << "block at " << block.start << " crosses a change";
            EXPECT_FALSE (block.position.hasValue());
        }
        EXPECT_EQ (next, 10000);
    }
}

TEST (OfflineRender, with_a_tempo_the_processor_plays_to_a_transport_that_advances_with_the_samples)
{
    constexpr double rate = 44100.0;
    constexpr double bpm = 137.0;

    for (const auto blockSize : { 1, 100, 4096 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        ProbeProcessor probe;
        auto job = probeJob (probe, blockSize, rate);
        job.tempo = bpm;
        job.changes = { set (probe, 333, 1.0f) }; // a cut that no block size gives

        bool completed = false;
        OfflineRender::run (probe, job, completed);
        // The job's transport exists only during the render, so the processor must not be left
        // pointing at it.
        EXPECT_EQ (probe.getPlayHead(), nullptr) << "the render's transport outlived it";

        std::optional<double> previousPpq;
        int previousLength = 0;
        for (const auto& block : probe.blocks)
        {
            // An ASSERT, because the position is dereferenced on the next line.
            ASSERT_TRUE (block.position.hasValue());
            const auto& position = *block.position;
            EXPECT_TRUE (position.getIsPlaying());
            EXPECT_FALSE (position.getIsRecording());
            EXPECT_EQ (position.getBpm().orFallback (0.0), bpm);
            const auto signature = position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature {});
            EXPECT_EQ (signature.numerator, 4);
            EXPECT_EQ (signature.denominator, 4);
            // The fallback of -1 matches no block start, so a missing time fails instead of
            // passing unnoticed.
            EXPECT_EQ (position.getTimeInSamples().orFallback (-1), block.start);
            EXPECT_DOUBLE_EQ (position.getTimeInSeconds().orFallback (-1.0), (double) block.start / rate);

            const auto ppq = position.getPpqPosition().orFallback (-1.0);
            // Beats advance by samples * bpm / 60 / rate: 100 samples at 137 bpm and 44100 Hz are
            // about 0.00518 of a beat. The length of the previous block is used, not blockSize,
            // because the cut at 333 makes lengths differ. The tolerance covers the rounding in
            // the difference of two doubles.
            if (previousPpq)
                ASSERT_NEAR (ppq - *previousPpq, previousLength * bpm / 60.0 / rate, 1.0e-9) << "block at " << block.start;
            else
                EXPECT_EQ (ppq, 0.0);
            previousPpq = ppq;
            previousLength = block.length;
        }
    }
}

TEST (RenderPlayHead, counts_bars_of_four_beats_from_the_start)
{
    struct Case
    {
        double bpm, rate;
        juce::int64 sample;
        double ppq, lastBarStart;
        juce::int64 bars;
    };
    // Positions count quarter notes from 0, and the bar is the whole part of a quarter of that.
    // The last row is 9.5 s at 60 bpm, so 9.5 beats: two full bars, the latest of which started at
    // beat 8.
    const Case cases[] = {
        { 120.0, 48000.0, 0, 0.0, 0.0, 0 },
        { 120.0, 48000.0, 72000, 3.0, 0.0, 0 },   // 1.5 s: the fourth beat of the first bar
        { 120.0, 48000.0, 96000, 4.0, 4.0, 1 },   // 2 s: the second bar starts
        { 90.0, 44100.0, 441000, 15.0, 12.0, 3 }, // 10 s
        { 60.0, 96000.0, 96000 * 9 + 48000, 9.5, 8.0, 2 },
    };

    for (const auto& c : cases)
    {
        RenderPlayHead head (c.bpm, c.rate);
        head.moveTo (c.sample);
        const auto position = head.getPosition();
        ASSERT_TRUE (position.hasValue());
        EXPECT_DOUBLE_EQ (*position->getPpqPosition(), c.ppq) << c.sample;
        EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), c.lastBarStart) << c.sample;
        EXPECT_EQ (*position->getBarCount(), c.bars) << c.sample;
    }
}

TEST (OfflineRender, a_time_names_the_sample_it_reaches_even_a_rounding_error_short_of_it)
{
    struct Case
    {
        double seconds, rate;
        juce::int64 sample;
    };
    // Times are cut down to a whole sample, not rounded to the nearest: 0.333333 s at 48000 Hz is
    // sample 15999.984 and gives 15999. The allowance that lifts 0.7 s to 30870 must therefore
    // stay well below 0.016 of a sample.
    const Case cases[] = {
        { 0.0, 48000.0, 0 },
        { 0.7, 44100.0, 30870 }, // 0.7 * 44100 is 30869.999999999996 in doubles
        { 0.3013, 48000.0, 14462 },
        { 0.333333, 48000.0, 15999 },
        { 2.5, 96000.0, 240000 },
        { 1.0 / 48000.0, 48000.0, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OfflineRender::sampleAt (c.seconds, c.rate), c.sample) << c.seconds << " s at " << c.rate;
}
