/*
 * Feeds synthetic audio through a BlockPipeline and checks its output, its grain memory and its
 * smoothed controls. The Pipeline fixture prepares it for two channels at 8 kHz, and run() then
 * pushes a signal through block by block and hands each output sample to a check. Pipeline state
 * carries over from one run() to the next within a test, so many tests first run noise to fill the
 * memory or let the controls settle. Controls are taken up at grid points 32 samples apart, and
 * changes then glide over 20 ms unless a prepare or memory reset makes them snap. Several expected
 * values below rest on that timing.
 */
#include "engine/BlockPipeline.h"

#include "ChannelBuffer.h"
#include "DefaultControls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A low rate keeps the five-second memory small and the tests quick.
constexpr double fs = 8000.0;
// One full glide of a smoothed control: 0.020 x 8000 = 160.
constexpr int rampSamples = 160; // 20 ms

struct Pipeline : ::testing::Test
{
    BlockPipeline pipeline;
    BlockParameters params = defaultControls();
    juce::Random noise { 42 };

    // The seed is set before prepare, as in the other tests that seed a pipeline, so that grains
    // repeat from run to run.
    void SetUp() override
    {
        pipeline.setRandomSeed (5);
        pipeline.prepare (fs, 2);
    }

    // Runs numSamples through the pipeline in blocks of blockSize; fill(channel, index) gives the input.
    template <typename Fill, typename Check>
    void run (int numSamples, Fill&& fill, Check&& check, int blockSize = 64, int channels = 2)
    {
        ChannelBuffer buffer (channels, blockSize);
        for (int done = 0; done < numSamples; done += blockSize)
        {
            // The last block may be shorter: 1000 samples in blocks of 64 make 15 full blocks and
            // one of 40.
            const int n = std::min (blockSize, numSamples - done);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, fill (ch, done + i));

            // Processing is in place, so the buffer that held the input holds the output when the
            // checks read it. The index given to fill and check restarts at 0 with each run(),
            // while the pipeline carries on.
            pipeline.process (params, buffer.getArrayOfWritePointers(), channels, n);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    check (ch, done + i, buffer.getSample (ch, i));
        }
    }

    // Noise between -amplitude and +amplitude with the output ignored. It serves to fill the
    // memory and to let glides finish.
    void runNoise (int numSamples, float amplitude = 0.5f)
    {
        run (
            numSamples, [&] (int, int) { return amplitude * (2.0f * noise.nextFloat() - 1.0f); }, [] (int, int, float) {});
    }

    // Reads channels 0 and 1, so the pipeline must be prepared for at least two. The loop includes
    // index getLength(), because the memory holds one frame more than its length.
    bool memoryIsFinite() const
    {
        const auto& m = pipeline.getGrains().getMemory();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i <= m.getLength(); ++i)
                if (! std::isfinite (m.sample (ch, i)))
                    return false;
        return true;
    }

    // An exact comparison with zero over the same cells, including the extra last frame, so even a
    // tiny remainder counts as sound.
    bool memoryIsSilent() const
    {
        const auto& m = pipeline.getGrains().getMemory();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i <= m.getLength(); ++i)
                if (m.sample (ch, i) != 0.0f)
                    return false;
        return true;
    }
};
} // namespace

TEST_F (Pipeline, prepare_sizes_five_seconds_of_memory_for_the_output_channels)
{
    struct Case
    {
        double rate;
        int channels;
        int length;
        int memoryChannels;
    };
    // The length is five times the rate, 44100 giving 220500, and never below 64: at 0.001 Hz five
    // seconds would be no samples at all. The memory has one or two channels, so 6 becomes 2 and 0
    // becomes 1.
    for (const Case c : { Case { 44100.0, 2, 220500, 2 }, Case { 48000.0, 1, 240000, 1 }, Case { 22050.0, 6, 110250, 2 },
                          Case { 0.001, 2, 64, 2 }, Case { 192000.0, 0, 960000, 1 },
                          // A rate that cannot size anything falls back to 44.1 kHz.
                          Case { 0.0, 2, 220500, 2 }, Case { -48000.0, 2, 220500, 2 }, Case { NAN, 2, 220500, 2 } })
    {
        SCOPED_TRACE (c.rate);
        pipeline.prepare (c.rate, c.channels);
        EXPECT_EQ (pipeline.getGrains().getMemory().getLength(), c.length);
        EXPECT_EQ (pipeline.getGrains().getMemory().getChannels(), c.memoryChannels);
        // The prepared count has no upper limit of two, so it stays 6 where the memory has 2
        // channels.
        EXPECT_EQ (pipeline.getPreparedChannels(), std::max (1, c.channels));
    }
}

TEST_F (Pipeline, blend_0_outputs_the_level_gain_times_the_input)
{
    params.blend = 0.0f;
    params.levelDb = -6.0f;
    // 320 samples are twice the glide, so level and blend have settled before the exact
    // comparison.
    runNoise (rampSamples * 2);

    // -6 dB is 10^(-6/20) = 10^-0.3, about 0.501. The peak is then about 0.4, well below where the
    // limiter acts.
    const float gain = std::pow (10.0f, -0.3f);
    std::vector<float> input;
    run (
        1000,
        [&] (int ch, int i) { return 0.8f * std::sin (0.01f * (float) i + (float) ch); },
        [&] (int ch, int i, float out) { ASSERT_FLOAT_EQ (out, gain * 0.8f * std::sin (0.01f * (float) i + (float) ch)) << ch << ":" << i; });
}

TEST_F (Pipeline, a_level_at_or_below_minus_100_db_mutes_the_output)
{
    params.levelDb = -100.0f;
    runNoise (rampSamples);
    // As a plain gain, -100 dB would still let 0.000005 through, so the exact zero shows that this
    // level is treated as a mute.
    run (
        500, [&] (int, int) { return 0.5f; }, [] (int, int, float out) { ASSERT_EQ (out, 0.0f); });
}

TEST_F (Pipeline, output_never_exceeds_0_99_whatever_the_input_and_gain)
{
    params.levelDb = 12.0f;
    params.blend = 0.7f;
    params.regen = 1.0f;
    params.drive = 1.0f;
    float loudest = 0.0f;
    // +12 dB is a gain of about 4 on top of input peaks near 20. Blocks of 97 do not line up with
    // the 32-sample control grid.
    run (
        (int) fs * 3, [&] (int, int) { return 20.0f * (2.0f * noise.nextFloat() - 1.0f); },
        [&] (int, int, float out) { loudest = std::max (loudest, std::abs (out)); }, 97);
    EXPECT_LE (loudest, 0.99f);
    // The lower bound shows that the peaks are held near the ceiling, not simply turned far down.
    EXPECT_GT (loudest, 0.9f);
}

TEST_F (Pipeline, a_held_peak_is_pulled_to_about_0_95_within_a_few_milliseconds)
{
    params.blend = 0.0f;
    runNoise (rampSamples * 2, 0.1f);

    // 40 samples at this rate. The output may still be settling before that, so it is not checked.
    const int fiveMs = (int) (0.005 * fs);
    run (
        800, [] (int ch, int) { return ch == 0 ? 2.0f : -1.5f; },
        [&] (int ch, int i, float out) {
            if (i >= fiveMs && ch == 0)
            {
                ASSERT_NEAR (out, 0.95f, 0.01f) << i;
            }
        });
}

TEST_F (Pipeline, non_finite_or_overflowing_input_never_reaches_the_output_the_memory_or_the_loop)
{
    params.blend = 0.5f;
    params.regen = 1.0f;
    params.blendFeedback = true; // a kept huge cell plus a huge input overflows
    // 3.0e38 is finite but close to the largest float, about 3.4e38, so the sum of two such values
    // overflows to infinity.
    const float hostile[] { NAN, INFINITY, -INFINITY, 3.0e38f, 3.0e38f, -3.0e38f, 0.5f };
    // Two passes of the write head; the pattern's period divides the memory length, so the same
    // cells receive huge values on both passes.
    ASSERT_EQ (pipeline.getGrains().getMemory().getLength() % 8, 0);
    // 80000 samples are two laps of the 40000-cell memory. The index runs 0 to 6 and then 0 again,
    // so the seven values repeat every 8 samples, shifted by one in the second channel.
    run (
        (int) fs * 10, [&] (int ch, int i) { return hostile[(size_t) ((i + ch) % 8 % 7)]; },
        [] (int, int, float out) { ASSERT_TRUE (std::isfinite (out)); ASSERT_LE (std::abs (out), 0.99f); }, 61);
    EXPECT_TRUE (memoryIsFinite());
    // These states feed back into themselves, so a single NaN or infinity would stay and spoil all
    // later output.
    for (const auto& channel : pipeline.getFeedbackLoop().channels)
    {
        EXPECT_TRUE (std::isfinite (channel.lowpassState));
        EXPECT_TRUE (std::isfinite (channel.highpassState));
        EXPECT_TRUE (std::isfinite (channel.dcOut));
    }

    // And the wet path still works afterwards.
    params.blend = 1.0f;
    // Drops the huge values left in the memory, so the loudness measured below comes from the new
    // noise alone.
    pipeline.resetMemory();
    float loudest = 0.0f;
    run (
        (int) fs, [&] (int, int) { return 0.3f * (2.0f * noise.nextFloat() - 1.0f); },
        [&] (int, int, float out) { ASSERT_TRUE (std::isfinite (out)); loudest = std::max (loudest, std::abs (out)); });
    EXPECT_GT (loudest, 0.01f);
}

TEST_F (Pipeline, non_finite_parameters_keep_the_previous_values)
{
    // Gives the controls valid values to fall back on before they all turn NaN.
    runNoise (rampSamples * 4);
    params.sizeMs = params.density = params.spray = params.regen = params.blend = NAN;
    params.levelDb = params.damp = params.drive = params.fall = params.reverse = NAN;
    run (
        (int) fs, [&] (int, int) { return 0.3f * (2.0f * noise.nextFloat() - 1.0f); },
        [] (int, int, float out) { ASSERT_TRUE (std::isfinite (out)); });
    // Grains must still be playing, which shows that a NaN density or size has not stopped them.
    EXPECT_GT (pipeline.getGrains().getGrainCount(), 0);
    EXPECT_TRUE (memoryIsFinite());
}

TEST_F (Pipeline, a_memory_reset_silences_the_wet_path_until_new_input_arrives)
{
    params.blend = 1.0f;
    params.regen = 0.9f;
    runNoise ((int) fs);
    ASSERT_GT (pipeline.getGrains().getGrainCount(), 0);

    pipeline.resetMemory();
    EXPECT_TRUE (memoryIsSilent());
    EXPECT_EQ (pipeline.getGrains().getGrainCount(), 0);
    // The limiter has to start afresh too, or it would go on turning down new input because of
    // sound that no longer exists.
    EXPECT_EQ (pipeline.getLimiter().envelope, 0.0f);
    // With blend at 1 and regen at 0.9, anything left in the memory or the loop would be heard and
    // fed back, so the output must be exactly zero.
    run ((int) fs, [] (int, int) { return 0.0f; }, [] (int, int, float out) { ASSERT_EQ (out, 0.0f); });
}

TEST_F (Pipeline, stfu_clears_the_memory_only_on_its_rising_edge)
{
    runNoise (640);
    const auto writeHead = [&] { return pipeline.getGrains().getMemory().getWriteHead(); };
    // 640 is far below the memory length of 40000, so the write head has not wrapped, and a later
    // 0 can only mean a reset.
    ASSERT_EQ (writeHead(), 640);

    struct Step
    {
        bool stfu;
        bool silence;
        bool clears;
    };
    // stfu clears when it goes from false to true and not while it stays true. silence clears on
    // each call in which it is set, as the sixth and seventh steps show.
    const Step steps[] { { true, false, true }, { true, false, false }, { true, false, false }, { false, false, false }, { true, false, true }, { true, true, true }, { false, true, true }, { false, false, false } };
    for (const auto& step : steps)
    {
        pipeline.handleResetRequests (step.stfu, step.silence);
        EXPECT_EQ (writeHead() == 0, step.clears) << "stfu " << step.stfu << " silence " << step.silence;
        // Moves the write head off 0, so the next step can tell a new reset from the last one.
        runNoise (64);
    }
}

TEST_F (Pipeline, with_regen_0_the_overwrite_mode_forgets_everything_after_one_pass)
{
    params.blend = 1.0f;
    params.regen = 0.0f;
    // Grains last 0.2 s here, so a lap of 5 s and the last grain need 5.2 s. The 5.3 s of silence
    // below leave a small margin.
    params.sizeMs = 200.0f;
    runNoise ((int) fs);

    // One pass of the write head plus the longest grain still playing.
    run ((int) (5.3 * fs), [] (int, int) { return 0.0f; }, [] (int, int, float) {}, 256);
    EXPECT_TRUE (memoryIsSilent());
    run ((int) fs, [] (int, int) { return 0.0f; }, [] (int, int, float out) { ASSERT_EQ (out, 0.0f); });
}

TEST_F (Pipeline, with_regen_0_the_blend_mode_keeps_six_tenths_per_pass)
{
    params.blendFeedback = true;
    params.regen = 0.0f;
    // 5 s are exactly one lap of 40000 samples, so the write head is back at the start.
    runNoise ((int) (5.0 * fs)); // fill the memory once

    const auto& m = pipeline.getGrains().getMemory();
    const float before = m.sample (0, 1234);
    // A second full lap of silence passes each cell once. With no input and no regen, the cell
    // read above keeps 0.6 of its value and gains nothing.
    run ((int) (5.0 * fs), [] (int, int) { return 0.0f; }, [] (int, int, float) {}, 250);
    EXPECT_NEAR (m.sample (0, 1234), 0.6f * before, 1.0e-6f);
}

TEST_F (Pipeline, every_smoother_snaps_after_prepare_or_reset_and_glides_otherwise)
{
    const auto silence = [] (int, int) { return 0.0f; };
    const auto ignore = [] (int, int, float) {};
    const int grid = BlockPipeline::controlInterval;

    params.blendFeedback = false;
    params.sizeMs = 500.0f;
    // The grid point at sample 0 uses up the snap, so one interval is enough for the exact values
    // below.
    run (grid, silence, ignore);
    EXPECT_EQ (pipeline.getKeep(), 0.0f);
    EXPECT_FLOAT_EQ (pipeline.getRegenScale(), 3.4933331f);
    EXPECT_FALSE (pipeline.willSnapSmoothers());

    // Later changes ramp over 20 ms from the grid point they fall on.
    params.blendFeedback = true;
    // 80 samples are half of the glide, which puts keep halfway from 0 to 0.6.
    run (rampSamples / 2, silence, ignore);
    EXPECT_NEAR (pipeline.getKeep(), 0.3f, 0.01f);
    run (rampSamples / 2, silence, ignore);
    EXPECT_FLOAT_EQ (pipeline.getKeep(), 0.6f);
    EXPECT_FLOAT_EQ (pipeline.getRegenScale(), 2.92f);

    pipeline.resetMemory();
    EXPECT_TRUE (pipeline.willSnapSmoothers());
    params.blendFeedback = false;
    params.levelDb = -24.0f;
    run (grid, silence, ignore);
    // The reset makes the new value jump. A glide would have covered 32 of 160 samples by now and
    // left keep near 0.48.
    EXPECT_EQ (pipeline.getKeep(), 0.0f);
    EXPECT_FALSE (pipeline.willSnapSmoothers());
}

TEST_F (Pipeline, controls_change_on_a_grid_that_does_not_move_with_the_block_size)
{
    // Level steps from 0 to -100 dB in the second host block; the mute starts at the first grid
    // point in or after that block, whatever the block size.
    params.blend = 0.0f;
    for (const int blockSize : { 1, 7, 32, 45, 100 })
    {
        SCOPED_TRACE (blockSize);
        // Preparing again restarts the grid at sample 0 and lets the 0 dB level snap, so the block
        // sizes do not affect each other.
        pipeline.prepare (fs, 2);
        params.levelDb = 0.0f;
        run (
            blockSize, [] (int, int) { return 0.5f; }, [] (int, int, float) {}, blockSize);
        params.levelDb = -100.0f;
        // Rounds up to a multiple of 32: block sizes 1, 7 and 32 give 32, 45 gives 64 and 100
        // gives 128.
        const int gridPoint = (blockSize + 31) / 32 * 32;
        // The length makes the last sample checked the one at gridPoint + 160, where the glide
        // ends in an exact zero. The sample at the grid point itself must already be below 0.5.
        run (
            gridPoint + rampSamples + 1 - blockSize, [] (int, int) { return 0.5f; },
            [&] (int, int i, float out) {
                // The index restarted with this run, so the samples of the first block are added
                // to get the position since prepare.
                const int at = blockSize + i;
                if (at < gridPoint)
                    ASSERT_FLOAT_EQ (out, 0.5f) << at;
                else if (at == gridPoint + rampSamples)
                    ASSERT_EQ (out, 0.0f) << at;
                else
                    ASSERT_LT (out, 0.5f) << at;
            },
            blockSize);
    }
}

TEST_F (Pipeline, a_block_without_audio_takes_the_controls_of_its_grid_points)
{
    ChannelBuffer empty (2, 0);
    params.blendFeedback = true;
    pipeline.process (params, empty.getArrayOfWritePointers(), 2, 0);
    EXPECT_TRUE (pipeline.willSnapSmoothers()) << "no grid point in an empty block";

    // No channels to process: the grid point at sample 0 is taken all the same.
    ChannelBuffer some (2, 40);
    // The write head stays put because nothing is written, but the 40 samples still count as time
    // and contain the grid points 0 and 32.
    pipeline.process (params, some.getArrayOfWritePointers(), 0, 40);
    EXPECT_EQ (pipeline.getGrains().getMemory().getWriteHead(), 0);
    EXPECT_FLOAT_EQ (pipeline.getKeep(), 0.6f);
    EXPECT_FALSE (pipeline.willSnapSmoothers());

    // The grid went on over those 40 samples: the next point is 24 samples in.
    params.blendFeedback = false;
    // Covers samples 40 to 63, just short of the grid point at 64, so keep has not moved yet. The
    // single sample after it starts the glide.
    run (
        24, [] (int, int) { return 0.0f; }, [] (int, int, float) {}, 24);
    EXPECT_FLOAT_EQ (pipeline.getKeep(), 0.6f);
    run (
        1, [] (int, int) { return 0.0f; }, [] (int, int, float) {}, 1);
    EXPECT_LT (pipeline.getKeep(), 0.6f);
}

TEST_F (Pipeline, one_prepared_channel_writes_only_channel_0)
{
    pipeline.prepare (fs, 1);
    params.blend = 1.0f;
    // 7.0 is far above the 0.99 ceiling, so the second channel can only come back as 7.0 if the
    // pipeline never touched it.
    run (
        (int) fs, [&] (int ch, int) { return ch == 0 ? 0.5f * (2.0f * noise.nextFloat() - 1.0f) : 7.0f; },
        [] (int ch, int, float out) { if (ch == 1) { ASSERT_EQ (out, 7.0f); } });
}

TEST_F (Pipeline, channels_beyond_the_second_are_left_alone)
{
    pipeline.prepare (fs, 4);
    // 3.0 would likewise be limited if channels 2 and 3 were processed, even though the pipeline
    // is prepared for four.
    run (
        1000, [&] (int ch, int) { return ch < 2 ? 0.1f : 3.0f; },
        [] (int ch, int, float out) { if (ch >= 2) { ASSERT_EQ (out, 3.0f); } }, 64, 4);
}

TEST_F (Pipeline, nothing_runs_before_the_first_prepare)
{
    // A separate pipeline is needed because SetUp has already prepared the fixture's own. Without
    // prepare, the input must come back unchanged.
    BlockPipeline fresh;
    ChannelBuffer buffer (2, 32);
    for (int i = 0; i < 32; ++i)
        buffer.setSample (0, i, 0.25f);
    fresh.process (params, buffer.getArrayOfWritePointers(), 2, 32);
    EXPECT_EQ (buffer.getSample (0, 31), 0.25f);
}

TEST_F (Pipeline, the_same_seed_renders_the_same_output)
{
    const auto render = [&] (int64_t seed) {
        BlockPipeline p;
        p.setRandomSeed (seed);
        p.prepare (fs, 2);
        BlockParameters blendOnly = defaultControls();
        blendOnly.blend = 1.0f;
        // The input has a fixed seed of its own, so the seed passed to render is the only
        // difference between two calls.
        juce::Random in (3);
        std::vector<float> out;
        ChannelBuffer buffer (2, 100);
        for (int block = 0; block < 100; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 100; ++i)
                    buffer.setSample (ch, i, in.nextFloat() - 0.5f);
            p.process (blendOnly, buffer.getArrayOfWritePointers(), 2, 100);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 100);
        }
        return out;
    };

    EXPECT_EQ (render (11), render (11));
    // Shows that the seed has an effect. Otherwise the equality above would also hold for a
    // pipeline that ignored it.
    EXPECT_NE (render (11), render (12));
}

// Blocks of one sample render one sample at a time; longer blocks render stretches of many.
// Where stretches end must not be heard: with unit and octave steps output and memory are
// bit-identical; other steps read in fixed point from where each run starts, within 1e-6.
TEST_F (Pipeline, stretches_render_what_single_samples_render)
{
    struct Case
    {
        const char* name;
        float sizeMs, density, fall, reverse, spray;
        double tolerance;
    };
    // A tolerance of 0 demands equal values. Only the last case, with a fall of -0.6, reads at
    // steps other than a unit or octave and is allowed 1e-6.
    const Case cases[] {
        // Reversed one-second grains two octaves up end within a cell of a lap back.
        { "reversed_ending_a_lap_back", 1000.0f, 100.0f, 1.0f, 1.0f, 0.0f, 0.0 },
        { "forward_two_octaves_up", 1000.0f, 100.0f, 1.0f, 0.0f, 1.0f, 0.0 },
        { "unpitched_half_reversed", 200.0f, 150.0f, 0.0f, 0.5f, 0.5f, 0.0 },
        { "short_reversed_grains_down", 30.0f, 200.0f, -0.6f, 0.7f, 0.3f, 1.0e-6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        params = defaultControls();
        params.sizeMs = c.sizeMs;
        params.density = c.density;
        params.fall = c.fall;
        params.reverse = c.reverse;
        params.spray = c.spray;
        params.regen = 0.9f;
        params.blend = 1.0f;

        const int length = (int) (3.0 * fs);
        std::vector<float> input (2 * (size_t) length);
        juce::Random in (9);
        for (auto& x : input)
            x = in.nextFloat() - 0.5f;

        // Starts the fixture's pipeline over with the same seed, so the two renderings differ in
        // block size alone. Input and output are interleaved, with channel ch of sample i at 2 * i
        // + ch.
        auto render = [&] (int blockSize, std::vector<float>& memory) {
            pipeline.setRandomSeed (7);
            pipeline.prepare (fs, 2);
            std::vector<float> out (input.size());
            run (
                length, [&] (int ch, int i) { return input[2 * (size_t) i + (size_t) ch]; },
                [&] (int ch, int i, float x) { out[2 * (size_t) i + (size_t) ch] = x; }, blockSize);
            const auto& m = pipeline.getGrains().getMemory();
            // Copies both channels of all length + 1 frames, since the next rendering prepares the
            // same pipeline again and overwrites them.
            memory.assign (m.frames(), m.frames() + 2 * (m.getLength() + 1));
            return out;
        };

        std::vector<float> memoryOne, memoryLong;
        const auto one = render (1, memoryOne);
        // 24000 samples in blocks of 512 end in a shorter block of 448, so an uneven last block is
        // covered too.
        const auto whole = render (512, memoryLong);
        auto largestDifference = [] (const std::vector<float>& a, const std::vector<float>& b) {
            double largest = 0.0;
            for (size_t i = 0; i < a.size(); ++i)
                largest = std::max (largest, (double) std::abs (a[i] - b[i]));
            return largest;
        };
        EXPECT_LE (largestDifference (one, whole), c.tolerance);
        // The memory is compared as well, because a difference there might not have reached the
        // output within these three seconds.
        EXPECT_LE (largestDifference (memoryOne, memoryLong), c.tolerance);
    }
}
