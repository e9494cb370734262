// The processor's controls after a prepare, and how far its sound depends on the host's
// block size.
#include "DemoSource.h"
#include "OfflineRender.h"
#include "engine/DefaultControls.h"
#include "modulation/ModMatrix.h"
#include "modulation/ModulationTestSupport.h"
#include "plugin/EngineControls.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using ModulationTestSupport::setRaw;

float gainOf (float db)
{
    return std::pow (10.0f, 0.05f * db);
}

// Prepares at fs with blocks of blockSize and runs one block of a 0.5 sine; returns it.
std::vector<float> firstBlockAfterPrepare (QuorvelAudioProcessor& processor, double fs, int blockSize)
{
    processor.prepareToPlay (fs, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize };
}
} // namespace

TEST (ControlRate, the_first_block_after_every_prepare_follows_the_parameters_from_its_first_sample)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 480;
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (3);

    struct Setting
    {
        float levelDb, blend, sizeMs;
    };
    // A fresh instance, then a host preparing again mid-session with other values.
    for (const Setting s : { Setting { -24.0f, 0.2f, 500.0f }, Setting { -6.0f, 0.7f, 90.0f } })
    {
        SCOPED_TRACE (s.levelDb);
        setRaw (processor.apvts, ParamIDs::level, s.levelDb);
        setRaw (processor.apvts, ParamIDs::blend, s.blend);
        setRaw (processor.apvts, ParamIDs::size, s.sizeMs);

        // The memory is empty after a prepare, so the output is the dry part alone.
        const auto out = firstBlockAfterPrepare (processor, fs, blockSize);
        const auto& grains = processor.getPipeline().getGrains();
        ASSERT_GT (grains.getGrainCount(), 0);
        EXPECT_NEAR (grains.getGrain (0).length, s.sizeMs * 0.001 * fs, 1.0);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (out[(size_t) i], gainOf (s.levelDb) * (1.0f - s.blend) * 0.5f * std::sin (0.05f * (float) i), 1.0e-6f)
                << "sample " << i;

        // Something else runs between the two prepares, so nothing is left over by chance.
        setRaw (processor.apvts, ParamIDs::level, 0.0f);
        setRaw (processor.apvts, ParamIDs::blend, 0.5f);
        firstBlockAfterPrepare (processor, fs, blockSize);
        firstBlockAfterPrepare (processor, fs, blockSize);
    }
}

TEST (ControlRate, the_engine_tests_defaults_are_the_parameter_layouts)
{
    QuorvelAudioProcessor processor;
    const auto fromLayout = blockParametersFrom (processor.apvts);
    const auto pinned = defaultControls();
    // Stored values are settled on what the normalised round trip keeps, an ulp or so away.
    EXPECT_FLOAT_EQ (fromLayout.sizeMs, pinned.sizeMs);
    EXPECT_FLOAT_EQ (fromLayout.density, pinned.density);
    EXPECT_FLOAT_EQ (fromLayout.spray, pinned.spray);
    EXPECT_FLOAT_EQ (fromLayout.regen, pinned.regen);
    EXPECT_FLOAT_EQ (fromLayout.blend, pinned.blend);
    EXPECT_FLOAT_EQ (fromLayout.levelDb, pinned.levelDb);
    EXPECT_FLOAT_EQ (fromLayout.damp, pinned.damp);
    EXPECT_FLOAT_EQ (fromLayout.drive, pinned.drive);
    EXPECT_FLOAT_EQ (fromLayout.fall, pinned.fall);
    EXPECT_FLOAT_EQ (fromLayout.reverse, pinned.reverse);
    EXPECT_EQ (fromLayout.contention, pinned.contention);
    EXPECT_EQ (fromLayout.blendFeedback, pinned.blendFeedback);
    EXPECT_EQ (fromLayout.freeze, pinned.freeze);
    EXPECT_EQ (fromLayout.grainSync, pinned.grainSync);
    EXPECT_EQ (fromLayout.syncBeats, pinned.syncBeats);
    EXPECT_EQ (fromLayout.pitchSpread, pinned.pitchSpread);
    EXPECT_EQ (fromLayout.scaleNotes, pinned.scaleNotes);
}

namespace
{
constexpr double renderRate = 44100.0;

// The built-in phrase through a fresh processor in blocks of blockSize, seeded, the left and
// right outputs one after the other.
std::vector<float> renderPhrase (int blockSize, bool modulated)
{
    auto processor = std::make_unique<QuorvelAudioProcessor>();
    processor->setRandomSeed (21);
    setRaw (processor->apvts, ParamIDs::regen, 0.8f);
    setRaw (processor->apvts, ParamIDs::blend, 0.6f);
    if (modulated)
    {
        // Two LFOs fast enough that a host block of thousands of samples would step them
        // audibly, on four parameters.
        setRaw (processor->apvts, ParamIDs::lfoParam (1, "Rate"), 6.0f);
        setRaw (processor->apvts, ParamIDs::lfoParam (2, "Rate"), 2.3f);
        setRaw (processor->apvts, ParamIDs::lfoParam (2, "Shape"), 1.0f);
        auto& state = processor->apvts.state;
        ModMatrix::setSlot (state, ParamIDs::size, 1, { true, 0.8f, ModDirection::bipolar }, nullptr);
        ModMatrix::setSlot (state, ParamIDs::fall, 1, { true, 0.3f, ModDirection::up }, nullptr);
        ModMatrix::setSlot (state, ParamIDs::spray, 2, { true, 1.0f, ModDirection::bipolar }, nullptr);
        ModMatrix::setSlot (state, ParamIDs::level, 2, { true, 0.4f, ModDirection::down }, nullptr);
    }

    const auto phrase = DemoSource::make (renderRate, 3.0, 1);
    OfflineRender::Job job;
    job.sampleRate = renderRate;
    job.blockSize = blockSize;
    job.inputLength = phrase.getNumSamples();
    job.tailLength = (juce::int64) renderRate;
    job.readInput = [&phrase] (juce::AudioBuffer<float>& block, juce::int64 position, int n) {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, phrase, ch, (int) position, n);
    };
    std::vector<float> left, right;
    job.writeOutput = [&] (const juce::AudioBuffer<float>& block) {
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        right.insert (right.end(), block.getReadPointer (1), block.getReadPointer (1) + block.getNumSamples());
        return true;
    };

    EXPECT_TRUE (OfflineRender::prepare (*processor, 2, renderRate, blockSize));
    bool completed = false;
    OfflineRender::run (*processor, job, completed);
    EXPECT_TRUE (completed);
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (ControlRate, a_render_sounds_the_same_at_every_host_block_size)
{
    for (const bool modulated : { false, true })
    {
        SCOPED_TRACE (modulated ? "two LFOs on four parameters" : "no modulation");
        const auto reference = renderPhrase (32, modulated);
        double energy = 0.0;
        for (const float x : reference)
            energy += (double) x * x;
        ASSERT_GT (energy, 1.0) << "the render is not silent";

        for (const int blockSize : { 1, 511, 4096, 65536 })
        {
            SCOPED_TRACE (blockSize);
            const auto other = renderPhrase (blockSize, modulated);
            ASSERT_EQ (other.size(), reference.size());
            float worst = 0.0f;
            for (size_t i = 0; i < other.size(); ++i)
                worst = std::max (worst, std::abs (other[i] - reference[i]));
            // Unmodulated, every sample is computed the same way however the blocks cut the
            // stretches. With the LFOs on the same grid, only a pitched grain's read position,
            // accumulated in double from the stretches' starts, can round apart.
            if (modulated)
                EXPECT_LE (worst, 1.0e-6f);
            else
                EXPECT_EQ (worst, 0.0f);
        }
    }
}
