/*
 * Runs the whole processor on seeded noise, block by block, and checks what comes out, what state
 * the engine is left in and whether the audio call allocates. The ProcessorAudio fixture carries
 * the common path: prepare sets layout, seed and sample rate and must come first, set changes a
 * parameter in plain units, and processNoise pushes blocks through. Much of the checking reads
 * engine state through getPipeline, with the memory's write head showing when the memory was
 * cleared. The last test checks the allocation counter that the no-allocation test depends on.
 */
#include "modulation/ModMatrix.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "vocabulary/AssignableParams.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// At this rate a block of 256 samples lasts about 11.6 ms, so two blocks already outlast a 20 ms
// parameter ramp.
constexpr double fs = 22050.0;
constexpr int blockSize = 256;

struct ProcessorAudio : ::testing::Test
{
    QuorvelAudioProcessor processor;
    juce::MidiBuffer midi;
    juce::Random noise { 17 };

    // The layout goes in before prepareToPlay, which has to see the final channel counts. The
    // fixed seed makes the processor's random choices the same on each run.
    void prepare (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.setRandomSeed (8);
        processor.prepareToPlay (fs, blockSize);
    }

    // Takes the value in the parameter's own units, such as -12 for level, and normalises it. The
    // id must exist, since getParameter returns null for an unknown one.
    void set (const juce::String& id, float value)
    {
        auto* param = processor.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Maps 0 to 1 onto -0.4 to 0.4. Channels from the given count upwards are left as they were.
    void fillNoise (juce::AudioBuffer<float>& buffer, int channels)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.4f * (2.0f * noise.nextFloat() - 1.0f));
    }

    // The buffer is reused, so with one channel the second still holds the previous block's output
    // when the next block goes in.
    void processNoise (int blocks, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            fillNoise (buffer, channels);
            processor.processBlock (buffer, midi);
        }
    }

    // Goes up by the block size with each block and starts again from 0 when the memory is
    // cleared.
    int64_t writeHead() const { return processor.getPipeline().getGrains().getMemory().getWriteHead(); }
};
} // namespace

TEST_F (ProcessorAudio, mono_input_reaches_both_outputs_of_a_stereo_layout)
{
    prepare (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    set (ParamIDs::blend, 0.0f);
    set (ParamIDs::level, -12.0f);
    // Lets the new blend and level settle; a ramp still running would break the sample-by-sample
    // comparison below.
    processNoise (4, 1);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer, 1);
    // processBlock overwrites its input, so a copy is taken to compare with. The second channel is
    // then cleared, so the right output can match only if the mono input was copied to it.
    juce::AudioBuffer<float> input (buffer);
    buffer.clear (1, 0, blockSize);
    processor.processBlock (buffer, midi);

    // -12 dB is 10^(-12 / 20) = 10^-0.6, about 0.25.
    const float gain = std::pow (10.0f, -0.6f);
    for (int i = 0; i < blockSize; ++i)
    {
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), gain * input.getSample (0, i));
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), gain * input.getSample (0, i));
    }
}

TEST_F (ProcessorAudio, mono_input_on_stereo_output_spreads_grains_across_both_channels)
{
    prepare (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    set (ParamIDs::blend, 1.0f);
    set (ParamIDs::density, 100.0f);
    // 200 blocks are about 2.3 s of input, so the grains have recorded material to read from.
    processNoise (200, 1);

    juce::AudioBuffer<float> buffer (2, blockSize);
    double difference = 0.0, energy = 0.0;
    for (int b = 0; b < 20; ++b)
    {
        fillNoise (buffer, 1);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            difference += std::abs (buffer.getSample (0, i) - buffer.getSample (1, i));
            energy += std::abs (buffer.getSample (1, i));
        }
    }
    // Rules out near silence first. Two equal channels would give a difference of 0, so the ratio
    // then shows a real spread.
    EXPECT_GT (energy, 1.0);
    EXPECT_GT (difference, 0.1 * energy);
}

TEST_F (ProcessorAudio, stfu_clears_the_memory_on_its_rising_edge_only)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    processNoise (4);
    ASSERT_EQ (writeHead(), 4 * blockSize);

    set (ParamIDs::stfu, 1.0f);
    processNoise (1);
    // One block and not 0: the memory is cleared before the block is written. With stfu held, the
    // next three blocks add up to four again, so the level alone does not clear.
    EXPECT_EQ (writeHead(), blockSize);
    processNoise (3);
    EXPECT_EQ (writeHead(), 4 * blockSize);

    set (ParamIDs::stfu, 0.0f);
    processNoise (1);
    EXPECT_EQ (writeHead(), 5 * blockSize);
    set (ParamIDs::stfu, 1.0f);
    processNoise (1);
    EXPECT_EQ (writeHead(), blockSize);
}

TEST_F (ProcessorAudio, a_silence_request_made_between_blocks_is_honoured_and_consumed_by_the_next_block)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    processNoise (4);

    processor.silenceRequest = true;
    processNoise (1);
    EXPECT_FALSE (processor.silenceRequest.load());
    EXPECT_EQ (writeHead(), blockSize);
    processNoise (1);
    EXPECT_EQ (writeHead(), 2 * blockSize);

    // Consumed even when stfu's rising edge clears in the same block.
    processor.silenceRequest = true;
    // Both triggers meet in one block. A request left pending here would clear the memory a second
    // time in the next block.
    set (ParamIDs::stfu, 1.0f);
    processNoise (1);
    EXPECT_FALSE (processor.silenceRequest.load());
    EXPECT_EQ (writeHead(), blockSize);
}

TEST_F (ProcessorAudio, choice_parameters_select_the_contention_and_feedback_modes)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    struct Case
    {
        float contention;
        float feedback;
        ContentionMode mode;
        float keep;
    };
    // The cases share one processor, so each also tests switching away from the one before. Blend
    // feedback, index 1, gives a keep of 0.6, and overwrite gives 0.
    for (const Case c : { Case { 2.0f, 1.0f, ContentionMode::fold, 0.6f }, Case { 1.0f, 0.0f, ContentionMode::saturate, 0.0f },
                          Case { 0.0f, 1.0f, ContentionMode::limit, 0.6f } })
    {
        set (ParamIDs::contentionMode, c.contention);
        set (ParamIDs::feedbackMode, c.feedback);
        processNoise (4);
        EXPECT_EQ (processor.getPipeline().getFeedbackLoop().lastMode, c.mode);
        EXPECT_FLOAT_EQ (processor.getPipeline().getKeep(), c.keep);
    }
}

TEST_F (ProcessorAudio, engine_parameters_reach_the_grains_in_their_own_units)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    set (ParamIDs::size, 500.0f);
    set (ParamIDs::fall, 0.5f);
    set (ParamIDs::reverse, 0.0f);
    set (ParamIDs::density, 300.0f);
    processNoise (8); // past the 20 ms ramps

    const auto& grains = processor.getPipeline().getGrains();
    const int before = grains.getGrainCount();
    processNoise (1);
    // At 300 grains per second a block should start three or four. The count must rise, so that
    // the last grain is one started after the ramps.
    ASSERT_GT (grains.getGrainCount(), before);
    const auto newest = grains.getGrain (grains.getGrainCount() - 1);
    // 500 ms at 22050 Hz is 11025 samples, and a fall of 0.5 reads the memory at twice the speed.
    EXPECT_NEAR (newest.length, 0.5 * fs, 0.5);
    EXPECT_NEAR (newest.increment, 2.0, 1.0e-5);
    EXPECT_FALSE (newest.reversed);
}

TEST_F (ProcessorAudio, a_seeded_processor_renders_reproducibly)
{
    // Builds its own processor for each call, so nothing carries over from the first render to the
    // second. The input noise always has seed 1, and blend is fully up so that the seeded grains
    // are what gets compared.
    const auto render = [] (juce::int64 seed) {
        QuorvelAudioProcessor p;
        p.setRandomSeed (seed);
        p.prepareToPlay (fs, blockSize);
        p.apvts.getParameter (ParamIDs::blend)->setValueNotifyingHost (1.0f);
        juce::Random in (1);
        juce::MidiBuffer m;
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<float> out;
        for (int b = 0; b < 40; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, in.nextFloat() - 0.5f);
            p.processBlock (buffer, m);
            out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        }
        return out;
    };
    EXPECT_EQ (render (3), render (3));
}

TEST_F (ProcessorAudio, process_block_allocates_nothing_across_parameter_changes_stfu_and_silence_requests)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    juce::AudioBuffer<float> buffer (2, blockSize);
    // An editor's memory view is open: every block publishes its frame.
    processor.getMemoryView().setViewShowing (true);

    // Only processBlock lies between start and stop; filling the buffer and changing parameters
    // may allocate.
    const auto processCounted = [&] {
        fillNoise (buffer, 2);
        AllocationCounter::start();
        processor.processBlock (buffer, midi);
        AllocationCounter::stop();
        return AllocationCounter::count();
    };

    // The densest, longest grains fill the pool's working set first.
    set (ParamIDs::size, 1000.0f);
    set (ParamIDs::density, 300.0f);

    // Every assignable parameter modulated by all four LFOs, one of them on random steps with chaos.
    for (const auto& entry : AssignableParams::all())
        for (int lfo = 1; lfo <= ModMatrix::numSlots; ++lfo)
            ModMatrix::setSlot (processor.apvts.state, entry.id, lfo, { true, 1.0f, ModDirection::bipolar }, nullptr);
    // Shape index 4 is "random".
    set (ParamIDs::lfoParam (2, "Shape"), 4.0f);
    set (ParamIDs::lfoParam (2, "Chaos"), 1.0f);
    set (ParamIDs::lfoParam (3, "Sync"), 1.0f);
    set (ParamIDs::lfoParam (4, "Lag"), -1.0f);

    // 100 blocks last about 1.16 s, longer than the 1000 ms grain size, so grains also end while
    // allocations are counted.
    for (int b = 0; b < 100; ++b)
        ASSERT_EQ (processCounted(), 0u) << "block " << b;

    // Applied in this order on top of each other, so stfu and freeze are each switched on and
    // later off again. The level of -30 lies below the range and ends up at its -24 minimum.
    const std::pair<juce::String, float> changes[] {
        { ParamIDs::regen, 1.0f },
        { ParamIDs::drive, 1.0f },
        { ParamIDs::contentionMode, 2.0f },
        { ParamIDs::feedbackMode, 1.0f },
        { ParamIDs::damp, 0.95f },
        { ParamIDs::fall, 1.0f },
        { ParamIDs::stfu, 1.0f },
        { ParamIDs::reverse, 1.0f },
        { ParamIDs::level, -30.0f },
        { ParamIDs::stfu, 0.0f },
        { ParamIDs::size, 25.0f },
        { ParamIDs::spray, 0.0f },
        { ParamIDs::freeze, 1.0f },
        { ParamIDs::grainSync, 1.0f },
        { ParamIDs::syncDiv, 1.0f },
        { ParamIDs::pitchSpread, 24.0f },
        { ParamIDs::scale, 4.0f },
        { ParamIDs::freeze, 0.0f },
    };
    for (const auto& [id, value] : changes)
    {
        set (id, value);
        // A slot edit between blocks refreshes the audio thread's snapshot.
        ModMatrix::setSlotProperty (processor.apvts.state, id, 1, ModMatrix::Field::depth, 0.25, nullptr);
        // True for the damp step alone, so a silence request is also served while allocations are
        // counted.
        processor.silenceRequest = id == ParamIDs::damp;
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ (processCounted(), 0u) << id;
    }

    // A block without samples must be accepted too, and without allocating.
    juce::AudioBuffer<float> empty (2, 0);
    AllocationCounter::start();
    processor.processBlock (empty, midi);
    AllocationCounter::stop();
    EXPECT_EQ (AllocationCounter::count(), 0u);
    // Shows that frame publishing really ran; otherwise the zero counts would say nothing about
    // it.
    EXPECT_TRUE (processor.getMemoryView().latestFrame().valid) << "no frame was published";
}

// A counter stuck at 0 would let the no-allocation test pass whatever the processor did, so it is
// shown here to count.
TEST (AllocationCounterSelfTest, counts_allocations_on_this_thread_between_start_and_stop)
{
    // A volatile pointer keeps the compiler from eliding the allocation.
    static int* volatile sink = nullptr;
    AllocationCounter::start();
    sink = new int (3);
    delete sink;
    AllocationCounter::stop();
    // One new and one delete give 1: freeing memory is not counted, and the count can still be
    // read after stop.
    EXPECT_EQ (AllocationCounter::count(), 1u);

    sink = new int (4); // after stop: not counted
    delete sink;
    EXPECT_EQ (AllocationCounter::count(), 1u);
}
