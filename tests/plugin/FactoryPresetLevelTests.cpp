// Every factory preset, loaded as a user loads it, through noise and the built-in phrase: its
// level stays in bounds, and the presets built on freeze and grain sync show them.
#include "DemoSource.h"
#include "modulation/ModulationTestSupport.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "state/StateTestSupport.h"
#include "vocabulary/ChoiceLists.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace
{
// Builds a Loaded for one preset name, which seeds, loads and prepares a processor, then drives it
// in blocks of 512 at 48 kHz. The level and freeze tests hand whole buffers to measure and judge
// the Level it returns. The sync test runs its own block loop, because it has to move the play
// head before a block and read the grains after it. The processor keeps its memory between measure
// calls, which is how the freeze test first fills it and then listens to it.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 10;

struct Level
{
    // Kept apart from peak, because std::max drops a NaN passed as its second argument and the
    // peak alone would look normal.
    bool finite = true;
    float peak = 0.0f;
    double rmsDb = -200.0;
};

// Runs input through the processor block by block and measures both output channels.
Level measure (QuorvelAudioProcessor& p, const juce::AudioBuffer<float>& input)
{
    Level level;
    double sumSquares = 0.0;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, input.getNumSamples() - start);
        // The last block may be shorter: 480000 samples make 937 full blocks and one of 256. The
        // storage is reused, not reallocated.
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto x = block.getSample (ch, i);
                level.finite = level.finite && std::isfinite (x);
                level.peak = std::max (level.peak, std::abs (x));
                sumSquares += (double) x * x;
            }
    }
    const auto rms = std::sqrt (sumSquares / (2.0 * input.getNumSamples()));
    // Silence has no finite logarithm, so it reads as -200 dB. A NaN sum fails the comparison too
    // and ends at the same floor, which the lower bound of -60 then rejects.
    level.rmsDb = rms > 0.0 ? 20.0 * std::log10 (rms) : -200.0;
    return level;
}

juce::AudioBuffer<float> whiteNoise (int numSamples)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    // The fixed seed gives the same noise on every run. The channels are filled one after the
    // other from one sequence, so left and right differ.
    juce::Random random (42);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f)); // -6 dBFS peaks, like the phrase
    return noise;
}

// A processor with the preset loaded through the preset manager, as the presets page loads it.
struct Loaded
{
    explicit Loaded (const juce::String& name)
    {
        // Seed and preset are both set before prepareToPlay, so preparation already finds them in
        // place.
        processor.setRandomSeed (3);
        loaded = processor.presetManager.loadByNameOrFile (name);
        processor.prepareToPlay (rate, blockSize);
    }

    float value (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // A new folder: the factory presets are written into it.
    StateTest::ScopedPresetDir dir { true, StateTest::ScopedPresetDir::Factory::fresh };
    // Declared after dir, so the preset folder is set up before the processor is constructed and
    // outlives it.
    QuorvelAudioProcessor processor;
    // A fatal gtest assertion can't stand in a constructor, so the result is stored for each test
    // to assert.
    bool loaded = false;
};
} // namespace

TEST (FactoryPresetLevels, every_preset_keeps_noise_and_the_phrase_finite_below_0_99_and_between_minus_60_and_minus_3_dbfs)
{
    const auto noise = whiteNoise ((int) rate * seconds);
    const auto phrase = DemoSource::make (rate, seconds, 1);
    const std::pair<const char*, const juce::AudioBuffer<float>*> sources[] { { "noise", &noise }, { "phrase", &phrase } };

    for (const auto& preset : FactoryPresets::all())
        for (const auto& [sourceName, source] : sources)
        {
            SCOPED_TRACE (preset.name + " on " + sourceName);
            // A new instance for each source, so no tail of the noise is measured with the phrase.
            Loaded l (preset.name);
            ASSERT_TRUE (l.loaded);
            const auto level = measure (l.processor, *source);
            EXPECT_TRUE (level.finite);
            EXPECT_LE (level.peak, 0.99f);
            EXPECT_GE (level.rmsDb, -60.0);
            EXPECT_LE (level.rmsDb, -3.0);
        }
}

TEST (FactoryPresetLevels, the_frozen_pad_holds_its_memory_once_frozen_and_keeps_sounding_from_it)
{
    Loaded l ("Frozen Pad");
    ASSERT_TRUE (l.loaded);
    const auto phrase = DemoSource::make (rate, 4.0, 1);
    measure (l.processor, phrase);

    auto* freeze = l.processor.apvts.getParameter (ParamIDs::freeze);
    freeze->setValueNotifyingHost (1.0f);
    measure (l.processor, DemoSource::make (rate, 0.1, 2)); // the write fades out over 20 ms

    const auto memoryNow = [&l] {
        const auto& m = l.processor.getPipeline().getGrains().getMemory();
        // A copy, since the memory lives on in the processor. Frames are two floats each, and the
        // one past the length is compared as well.
        return std::vector<float> (m.frames(), m.frames() + 2 * (m.getLength() + 1));
    };
    const auto held = memoryNow();
    const auto whileFrozen = measure (l.processor, DemoSource::make (rate, 5.0, 7));
    EXPECT_EQ (memoryNow(), held);
    EXPECT_GE (whileFrozen.rmsDb, -40.0); // the pad goes on from what it holds
    EXPECT_LE (whileFrozen.peak, 0.99f);
}

TEST (FactoryPresetLevels, presets_with_grain_sync_start_their_grains_on_the_grid_of_a_playing_transport)
{
    constexpr double bpm = 120.0;

    int synced = 0;
    for (const auto& preset : FactoryPresets::all())
    {
        Loaded l (preset.name);
        ASSERT_TRUE (l.loaded);
        if (l.value (ParamIDs::grainSync) < 0.5f)
            continue;
        SCOPED_TRACE (preset.name);
        ++synced;

        ModulationTestSupport::FakePlayHead host;
        l.processor.setPlayHead (&host);
        const auto division = (size_t) juce::roundToInt (l.value (ParamIDs::syncDiv));
        // Beats to samples: at 120 bpm a division of half a beat is 0.5 * 60 / 120 * 48000 = 12000
        // samples.
        const auto stepSamples = ChoiceLists::syncDivisions[division].beats * 60.0 / bpm * rate;

        const auto phrase = DemoSource::make (rate, 4.0, 1);
        std::set<juce::int64> starts;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start + blockSize <= phrase.getNumSamples(); start += blockSize)
        {
            host.position = ModulationTestSupport::FakePlayHead::playingAt (start / rate * bpm / 60.0, bpm);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, phrase, ch, start, blockSize);
            l.processor.processBlock (block, midi);
            const auto& grains = l.processor.getPipeline().getGrains();
            // A grain's start is the block's end minus its age. One that sounds over several
            // blocks gives the same start each time, and the set keeps it once.
            for (int g = 0; g < grains.getGrainCount(); ++g)
                starts.insert (start + blockSize - (juce::int64) std::llround (grains.getGrain (g).age));
        }
        // host is destroyed before l, so the processor has to let go of it here.
        l.processor.setPlayHead (nullptr);

        EXPECT_GE (starts.size(), (size_t) (phrase.getNumSamples() / stepSamples) - 1);
        for (const auto s : starts)
        {
            // The song begins at sample 0, so grid points are multiples of stepSamples. With
            // 12000, a start at 24001 is nearest to 24000 and lies 1 off.
            const auto offGrid = std::abs ((double) s - std::round ((double) s / stepSamples) * stepSamples);
            EXPECT_LE (offGrid, 1.0) << "a grain started at sample " << s;
        }
    }
    // Without this, the test would pass with no preset using grain sync.
    EXPECT_GE (synced, 1);
}
