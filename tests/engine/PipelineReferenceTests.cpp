#include "engine/BlockPipeline.h"

#include "ChannelBuffer.h"
#include "DefaultControls.h"
#include "PipelineReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The engine and the model differ only in float rounding: the engine sums grains in four
// stripes and interpolates left + right once, the model sums in pool order per channel; the
// engine's tanh is within 1e-7 of std::tanh, its FIR sums run as a tree; pan and level gain
// are computed in float there and in double here. Each is a relative error near 1e-7, and the
// loop's curves all have slope at most 1, so after seconds of feedback the outputs (at most
// 0.99) still agree to about 1e-6. 1e-5 leaves that margin while every fault in the loop,
// the mix or the grains moves samples by 1e-3 or more. Memory cells can exceed 1, so there
// the tolerance scales with the cell.
constexpr double tolerance = 1.0e-5;

using Move = void (*) (BlockParameters&, int block);

struct Case
{
    const char* name;
    BlockParameters params;
    double rate = 48000.0;
    int preparedChannels = 2;
    int bufferChannels = 2;
    int blockSize = 512;
    double seconds = 2.5;
    Move move = nullptr;
    double secondRate = 0.0; // when above 0, prepare again at this rate and run on
    float rightGain = 1.0f;  // input level of the right channel against the left
    float inputGain = 1.0f;
    bool expectLimiting = false;           // the case is meant to drive the output limiter
    const char* engineDisagrees = nullptr; // set to skip a case, saying why
    double tempo = 0.0;                    // above 0: the host plays at this tempo from 0
};

Case playing (Case c, double tempo)
{
    c.tempo = tempo;
    return c;
}

// A host transport for both: playing at tempo from the first sample, or stopped (NaN).
struct HostClock
{
    double tempo = 0.0, rate = 48000.0;
    int64_t blockStart = 0;

    SongPosition at (int offset) const
    {
        SongPosition position;
        if (tempo > 0.0)
        {
            position.bpm = tempo;
            position.ppq = (double) (blockStart + offset) / rate * tempo / 60.0;
        }
        return position;
    }
};

struct ClockedControls final : ControlSource
{
    const BlockParameters& p;
    const HostClock& clock;
    ClockedControls (const BlockParameters& params, const HostClock& hostClock) : p (params), clock (hostClock) {}
    BlockParameters controlsAt (int) noexcept override { return p; }
    SongPosition positionAt (int offset) noexcept override { return clock.at (offset); }
};

// Freeze on and off every few blocks while pitch, spread and scale move.
void freezeAndSpread (BlockParameters& p, int block)
{
    p.freeze = (block / 9) % 2 == 1;
    p.pitchSpread = (float) ((block / 4) % 3) * 6.0f;
    const unsigned scales[] { 0u, 0xFFFu, 0xAB5u, 0x5ADu, 0x295u, 0x81u };
    p.scaleNotes = scales[(block / 5) % 6];
    p.fall = 0.3f * std::sin (0.05f * (float) block);
}

// Grain sync on and off, its step changing, a straight and a triplet one.
void syncSteps (BlockParameters& p, int block)
{
    const double steps[] { 0.25, 0.25 * 2.0 / 3.0, 0.0625, 0.5, 1.0 };
    p.grainSync = (block / 13) % 4 != 3;
    p.syncBeats = steps[(block / 6) % 5];
    p.spray = 0.5f + 0.5f * std::sin (0.2f * (float) block);
    p.freeze = (block / 17) % 3 == 2;
}

BlockParameters with (ContentionMode contention, bool blendFeedback, float drive, float damp, float regen)
{
    BlockParameters p = defaultControls();
    p.contention = contention;
    p.blendFeedback = blendFeedback;
    p.drive = drive;
    p.damp = damp;
    p.regen = regen;
    return p;
}

BlockParameters manyGrains()
{
    BlockParameters p = defaultControls();
    p.sizeMs = 1000.0f;
    p.density = 300.0f;
    p.regen = 0.8f;
    return p;
}

// Reversed one-second grains two octaves up end within a cell of a lap back, beside the cells
// being recorded: stretches run on to their last sample.
BlockParameters reversedEndingALapBack()
{
    BlockParameters p = defaultControls();
    p.sizeMs = 1000.0f;
    p.density = 100.0f;
    p.fall = 1.0f;
    p.reverse = 1.0f;
    p.regen = 0.9f;
    return p;
}

// The mix and the loop ramp all the time, so every sample takes controls of its own.
void rampTheMix (BlockParameters& p, int block)
{
    const float t = (float) block;
    p.blend = 0.5f + 0.4f * std::sin (0.7f * t);
    p.levelDb = -6.0f + 5.0f * std::sin (0.45f * t);
    p.drive = 0.5f + 0.5f * std::sin (0.3f * t);
}

// Short grains two octaves down start close behind the write head, some closer than a
// stretch: those cannot join the stretch they come due in.
BlockParameters slowGrainsCloseBehind()
{
    BlockParameters p = defaultControls();
    p.sizeMs = 25.0f;
    p.density = 250.0f;
    p.spray = 0.0f;
    p.fall = -1.0f;
    p.reverse = 0.0f;
    p.regen = 0.9f;
    return p;
}

BlockParameters hot()
{
    BlockParameters p = defaultControls();
    p.levelDb = 12.0f;
    p.blend = 0.5f;
    p.regen = 0.7f;
    return p;
}

BlockParameters shortGrains()
{
    BlockParameters p = with (ContentionMode::saturate, true, 0.6f, -0.2f, 0.9f);
    p.sizeMs = 40.0f;
    p.density = 120.0f;
    p.spray = 0.1f;
    p.fall = 0.25f;
    p.reverse = 0.5f;
    return p;
}

// Every control moves every block, the modes switch every few blocks.
void moveEverything (BlockParameters& p, int block)
{
    const float t = (float) block;
    p.sizeMs = 20.0f + 580.0f * (0.5f + 0.5f * std::sin (0.13f * t));
    p.density = 5.0f + 195.0f * (0.5f + 0.5f * std::sin (0.071f * t + 1.0f));
    p.spray = 0.5f + 0.5f * std::sin (0.29f * t);
    p.regen = 0.5f + 0.5f * std::sin (0.05f * t + 2.0f);
    p.blend = 0.5f + 0.5f * std::sin (0.17f * t);
    p.levelDb = -12.0f + 18.0f * (0.5f + 0.5f * std::sin (0.11f * t));
    p.damp = std::sin (0.037f * t);
    p.drive = 0.5f + 0.5f * std::sin (0.09f * t + 0.5f);
    p.fall = std::sin (0.023f * t);
    p.reverse = 0.5f + 0.5f * std::sin (0.31f * t);
    p.contention = (ContentionMode) ((block / 7) % 3);
    p.blendFeedback = (block / 11) % 2 == 1;
}

const Case cases[] {
    { "defaults", defaultControls() },
    { "limit_overwrite_driven", with (ContentionMode::limit, false, 0.8f, -0.3f, 0.9f) },
    { "saturate_overwrite", with (ContentionMode::saturate, false, 0.7f, -0.1f, 0.9f) },
    { "fold_overwrite", with (ContentionMode::fold, false, 0.9f, -0.2f, 0.9f) },
    { "limit_blend", with (ContentionMode::limit, true, 0.5f, -0.4f, 0.8f) },
    { "saturate_blend", with (ContentionMode::saturate, true, 0.3f, 0.2f, 0.8f) },
    { "fold_blend", with (ContentionMode::fold, true, 1.0f, -0.5f, 0.85f) },
    { "damp_minus_1_drive_1", with (ContentionMode::fold, false, 1.0f, -1.0f, 1.0f) },
    { "damp_plus_1_drive_0", with (ContentionMode::limit, true, 0.0f, 1.0f, 1.0f) },
    { "damp_minus_0_95_drive_1", with (ContentionMode::saturate, false, 1.0f, -0.95f, 1.0f) },
    { "damp_plus_0_9_drive_1", with (ContentionMode::limit, true, 1.0f, 0.9f, 1.0f) },
    { "damp_0_drive_0", with (ContentionMode::fold, false, 0.0f, 0.0f, 0.9f) },
    { "short_reversed_grains", shortGrains() },
    { "parameters_moving_every_block", defaultControls(), 44100.0, 2, 2, 173, 3.0, moveEverything },
    { "mono", with (ContentionMode::saturate, false, 0.5f, -0.3f, 0.9f), 44100.0, 1, 1 },
    { "one_channel_of_two_prepared", with (ContentionMode::fold, true, 0.7f, -0.3f, 0.9f), 44100.0, 2, 1 },
    { "300_grains", manyGrains(), 44100.0, 2, 2, 1024, 2.0 },
    { "reversed_grains_ending_a_lap_back", reversedEndingALapBack(), 44100.0, 2, 2, 512, 2.5 },
    // These grains start just behind the write head: they wait for the stretch to be recorded
    // up to their start, or, when even that is not enough, end the stretch there, and the next
    // starts with the controls already taken.
    { "reversed_grains_waiting_while_the_mix_ramps", reversedEndingALapBack(), 48000.0, 2, 2, 512, 2.0, rampTheMix },
    { "slow_grains_starting_stretches_while_the_mix_ramps", slowGrainsCloseBehind(), 48000.0, 2, 2, 512, 2.0, rampTheMix },
    { "sample_rate_change", with (ContentionMode::fold, true, 0.6f, 0.3f, 0.9f), 44100.0, 2, 2, 256, 1.5, nullptr, 96000.0 },
    { "hot_output_unbalanced", hot(), 48000.0, 2, 2, 480, 2.5, nullptr, 0.0, 0.3f, 1.6f, true },
    { "freeze_and_pitch_spread_on_scales", defaultControls(), 44100.0, 2, 2, 173, 3.0, freezeAndSpread },
    { "grain_sync_on_its_own_clock", defaultControls(), 44100.0, 2, 2, 300, 3.0, syncSteps },
    playing ({ "grain_sync_on_the_hosts_song_position", defaultControls(), 48000.0, 2, 2, 250, 3.0, syncSteps }, 137.0),
};

// Noise and two tones per channel; after the first second the input is gated (200 ms on,
// 300 ms off), so between bursts the output is the memory alone.
struct Input
{
    juce::Random noise { 1234 };
    double phase = 0.0;
    int64_t sample = 0;

    void fill (ChannelBuffer& buffer, int channels, int n, double rate, float rightGain, float gain)
    {
        for (int i = 0; i < n; ++i, ++sample)
        {
            const double t = (double) sample / rate;
            const bool open = t < 1.0 || std::fmod (t - 1.0, 0.5) < 0.2;
            phase += 1.0 / rate;
            const float toneL = 0.3f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * phase);
            const float toneR = 0.2f * (float) std::sin (2.0 * 3.141592653589793 * 331.0 * phase + 1.0);
            const float left = open ? gain * (toneL + 0.25f * (2.0f * noise.nextFloat() - 1.0f)) : 0.0f;
            const float right = open ? gain * rightGain * (toneR + 0.25f * (2.0f * noise.nextFloat() - 1.0f)) : 0.0f;
            buffer.setSample (0, i, left);
            if (channels > 1)
                buffer.setSample (1, i, right);
        }
    }
};

struct Mismatch
{
    double worst = 0.0;
    std::string first;

    void check (double engine, double model, double allowed, const std::string& where)
    {
        const double diff = std::abs (engine - model);
        worst = std::max (worst, diff);
        if (! (diff <= allowed) && first.empty())
        {
            std::ostringstream s;
            s << where << ": engine " << engine << ", model " << model << ", difference " << diff;
            first = s.str();
        }
    }
};

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

struct BlockPipelineAgainstModel : ::testing::TestWithParam<Case>
{
};
} // namespace

void expectEngineMatchesModel (const Case& c)
{
    auto engine = std::make_unique<BlockPipeline>();
    auto model = std::make_unique<PipelineReference>();
    constexpr int64_t seed = 20240611;
    engine->setRandomSeed (seed);
    model->grains.random.setSeed (seed);

    Mismatch output, memory;
    Input input;
    BlockParameters params = c.params;
    int block = 0;
    int64_t done = 0;
    int largestPool = 0;
    float largestEnvelope = 0.0f;

    auto runAt = [&] (double rate, double seconds) {
        engine->prepare (rate, c.preparedChannels);
        model->prepare (rate, c.preparedChannels);

        ChannelBuffer toEngine (c.bufferChannels, c.blockSize), toModel (c.bufferChannels, c.blockSize);
        const auto total = (int64_t) std::ceil (seconds * rate);
        for (int64_t at = 0; at < total; at += c.blockSize, ++block)
        {
            const int n = (int) std::min<int64_t> (c.blockSize, total - at);
            if (c.move != nullptr)
                c.move (params, block);

            input.fill (toEngine, c.bufferChannels, n, rate, c.rightGain, c.inputGain);
            for (int ch = 0; ch < c.bufferChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    toModel.setSample (ch, i, toEngine.getSample (ch, i));

            HostClock clock { c.tempo, rate, done };
            ClockedControls controls { params, clock };
            engine->process (controls, toEngine.getArrayOfWritePointers(), c.bufferChannels, n);
            model->processWith ([&params] (int) { return params; }, [&clock] (int offset) { return clock.at (offset); },
                                toModel.getArrayOfWritePointers(), c.bufferChannels, n);

            for (int ch = 0; ch < c.bufferChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    output.check (toEngine.getSample (ch, i), toModel.getSample (ch, i), tolerance,
                                  "sample " + std::to_string (done + i) + ", channel " + std::to_string (ch));

            ASSERT_EQ (engine->getGrains().getGrainCount(), (int) model->grains.grains.size()) << "after sample " << done + n;
            largestPool = std::max (largestPool, engine->getGrains().getGrainCount());
            largestEnvelope = std::max (largestEnvelope, model->limiterEnvelope);
            done += n;
        }

        const auto& m = engine->getGrains().getMemory();
        ASSERT_EQ (m.getLength(), model->grains.memoryLength);
        ASSERT_EQ (m.getWriteHead(), model->grains.writeHead);
        for (int ch = 0; ch < std::min (2, c.preparedChannels); ++ch)
            for (int cell = 0; cell < m.getLength(); ++cell)
            {
                const double expected = model->grains.cell (ch, cell);
                memory.check (m.sample (ch, cell), expected, tolerance * std::max (1.0, std::abs (expected)),
                              "cell " + std::to_string (cell) + ", channel " + std::to_string (ch));
            }
    };

    runAt (c.rate, c.seconds);
    if (c.secondRate > 0.0)
        runAt (c.secondRate, c.seconds);

    EXPECT_TRUE (output.first.empty()) << output.first << " (worst " << output.worst << ")";
    EXPECT_TRUE (memory.first.empty()) << memory.first << " (worst " << memory.worst << ")";
    if (c.expectLimiting)
    {
        EXPECT_GT (largestEnvelope, 0.95f) << "the limiter never engaged";
    }
    ::testing::Test::RecordProperty ("worstOutput", std::to_string (output.worst));
    ::testing::Test::RecordProperty ("worstMemory", std::to_string (memory.worst));
    std::printf ("    %s at %g Hz in blocks of %d: worst output %.3g, memory %.3g, up to %d grains, limiter envelope up to %.3g\n",
                 c.name, c.rate, c.blockSize, output.worst, memory.worst, largestPool, (double) largestEnvelope);
}

TEST_P (BlockPipelineAgainstModel, output_and_memory_match_sample_by_sample)
{
    const Case& c = GetParam();
    if (c.engineDisagrees != nullptr)
        GTEST_SKIP() << c.engineDisagrees;
    expectEngineMatchesModel (c);
}

INSTANTIATE_TEST_SUITE_P (PipelineReference, BlockPipelineAgainstModel, ::testing::ValuesIn (cases), caseName);

// The engine renders grains a stretch at a time; stretches end at block ends, at the sample a
// grain is due and wherever a grain would read what the stretch records. Blocks of one sample
// and odd sizes move all of those boundaries, and the rate moves every grain's length.
namespace
{
const Case acrossRatesCases[] {
    { "defaults", defaultControls(), 0.0, 2, 2, 0, 1.2 },
    { "short_reversed_grains", shortGrains(), 0.0, 2, 2, 0, 1.2 },
    { "parameters_moving", defaultControls(), 0.0, 2, 2, 0, 1.2, moveEverything },
    { "300_grains", manyGrains(), 0.0, 2, 2, 0, 0.5 },
    { "hot_output_unbalanced", hot(), 0.0, 2, 2, 0, 1.2, nullptr, 0.0, 0.3f, 1.6f },
    { "freeze_and_pitch_spread_on_scales", defaultControls(), 0.0, 2, 2, 0, 1.2, freezeAndSpread },
    playing ({ "grain_sync_on_the_hosts_song_position", defaultControls(), 0.0, 2, 2, 0, 1.2, syncSteps }, 137.0),
};

using RateAndBlock = std::tuple<int, double, int>;

struct AcrossRatesAndBlockSizes : ::testing::TestWithParam<RateAndBlock>
{
};

std::string rateAndBlockName (const ::testing::TestParamInfo<RateAndBlock>& info)
{
    const auto [index, rate, blockSize] = info.param;
    return std::string (acrossRatesCases[index].name) + "_" + std::to_string ((int) rate) + "_Hz_blocks_of_"
         + std::to_string (blockSize);
}
} // namespace

TEST_P (AcrossRatesAndBlockSizes, output_and_memory_match_sample_by_sample)
{
    const auto [index, rate, blockSize] = GetParam();
    Case c = acrossRatesCases[index];
    c.rate = rate;
    c.blockSize = blockSize;
    expectEngineMatchesModel (c);
}

INSTANTIATE_TEST_SUITE_P (PipelineReference, AcrossRatesAndBlockSizes,
                          ::testing::Combine (::testing::Range (0, (int) std::size (acrossRatesCases)),
                                              ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0),
                                              ::testing::Values (1, 7, 511, 4096)),
                          rateAndBlockName);

// The model is only worth holding the engine to if it has the design's own numbers.
TEST (PipelineReferenceModel, shaper_model_has_the_documented_impulse_and_step_responses)
{
    auto identity = [] (float x) { return x; };
    ShaperReference impulse, step;
    std::vector<float> response, stepResponse;
    for (int i = 0; i < 64; ++i)
    {
        response.push_back (impulse.process (i == 0 ? 1.0f : 0.0f, identity));
        stepResponse.push_back (step.process (1.0f, identity));
    }

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (response[(size_t) i], 0.0f) << i;
    EXPECT_EQ (std::max_element (response.begin(), response.end()) - response.begin(), 23);
    EXPECT_NEAR (response[23], 0.859f, 1.0e-3f);
    EXPECT_NEAR (response[24], 0.331f, 1.0e-3f);
    EXPECT_NEAR (std::accumulate (response.begin(), response.end(), 0.0), 0.9998, 1.0e-4);

    EXPECT_EQ (std::max_element (stepResponse.begin(), stepResponse.end()) - stepResponse.begin(), 24);
    EXPECT_NEAR (stepResponse[24], 1.093f, 1.0e-3f);
    for (size_t i = 36; i < stepResponse.size(); ++i)
        EXPECT_NEAR (stepResponse[i], 0.9998f, 1.0e-4f) << i;
}

TEST (PipelineReferenceModel, loop_model_has_the_documented_corners_and_curve_gains)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        float damp;
        bool highpass;
        double corner; // Hz
        float gain;
    };
    const Case corners[] {
        { 0.0f, false, 18000.0, 1.0f },
        { 1.0e-6f, true, 20.0, 1.0f },
        { -0.85f, false, 308.0, 1.0f },
        { 0.85f, true, 1800.0, 1.0f },
        { -0.9f, false, 98.0, 2.0f / 3.0f },
        { 0.9f, true, 3700.0, 2.0f / 3.0f },
        { -1.0f, false, 10.0, 0.0f },
        { 1.0f, true, 16000.0, 0.0f },
    };
    for (const auto& c : corners)
    {
        SCOPED_TRACE (c.damp);
        FeedbackReference loop;
        loop.prepare (rate);
        loop.updateCoefficients (c.damp, 0.0f, ContentionMode::limit);
        const double corner = -std::log (1.0 - (double) loop.dampCoeff) * rate / (2.0 * 3.141592653589793);
        EXPECT_EQ (loop.dampIsHighpass, c.highpass);
        EXPECT_NEAR (corner, c.corner, 0.02 * c.corner);
        EXPECT_NEAR (loop.dampGain, c.gain, 1.0e-5f);
    }

    FeedbackReference fold;
    fold.updateCoefficients (0.0f, 1.0f, ContentionMode::fold);
    EXPECT_NEAR (fold.contentionCurve (1.0f), 1.0f / 9.0f, 1.0e-6f);

    FeedbackReference limit;
    limit.updateCoefficients (0.0f, 1.0f, ContentionMode::limit);
    EXPECT_NEAR (limit.curveNorm, 1.007f, 1.0e-6f);
    // A mode change alone recomputes the curve's gain.
    limit.updateCoefficients (0.0f, 1.0f, ContentionMode::fold);
    EXPECT_FLOAT_EQ (limit.driveGain, 9.0f);
}
