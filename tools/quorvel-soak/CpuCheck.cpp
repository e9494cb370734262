#include "CpuCheck.h"

#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <time.h>

namespace CpuCheck
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double loudSeconds = 1.0;
// Overwrite mode without regen replaces the whole five-second memory in one pass; after that
// grains read silence and every filter and envelope decays towards zero.
constexpr double decaySeconds = 6.0;
constexpr int repetitions = 63;
constexpr int attempts = 3;
constexpr int plantedExtraBlocks = 3;

double threadCpuNanoseconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e9 + (double) now.tv_nsec;
}

double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

void setNormalised (QuorvelAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (value);
}

// Settings that let everything decay. Few grains: the feedback loop's filters and oversampler are
// where decaying signals linger, so they must not be drowned by the cost of many grains reading
// silence (without flushing denormals to zero these blocks cost about twice a fresh instance's).
std::unique_ptr<QuorvelAudioProcessor> makeInstance (std::uint32_t seed)
{
    auto processor = std::make_unique<QuorvelAudioProcessor>();
    processor->setRandomSeed ((juce::int64) seed);

    setNormalised (*processor, "feedbackMode", 0.0f); // overwrite
    setNormalised (*processor, "regen", 0.0f);
    setNormalised (*processor, "drive", 1.0f);
    setNormalised (*processor, "density", 0.0f);
    setNormalised (*processor, "blend", 1.0f);

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    processor->setBusesLayout (stereo);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

struct Feeder
{
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
    juce::Random random;

    void loud (QuorvelAudioProcessor& processor)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, random.nextBool() ? 1.0f : -1.0f);
        processor.processBlock (block, midi);
    }

    void silent (QuorvelAudioProcessor& processor)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    // CPU time of one silent block, in nanoseconds.
    double timedSilent (QuorvelAudioProcessor& processor, int extraBlocks = 0)
    {
        block.clear();
        const auto start = threadCpuNanoseconds();
        processor.processBlock (block, midi);
        for (int i = 0; i < extraBlocks; ++i)
            processor.processBlock (block, midi);
        return threadCpuNanoseconds() - start;
    }
};

int blocksFor (double seconds) { return (int) std::ceil (seconds * sampleRate / blockSize); }

struct Comparison
{
    double ratio = 0.0;
    double freshMedian = 0.0;
    double decayedMedian = 0.0;
};

Comparison compare (Feeder& feeder, QuorvelAudioProcessor& fresh, QuorvelAudioProcessor& decayed, bool plantSlowdown)
{
    std::vector<double> freshCosts, decayedCosts;

    // Turn by turn, so anything that slows the machine down meanwhile slows both.
    for (int i = 0; i < repetitions; ++i)
    {
        freshCosts.push_back (feeder.timedSilent (fresh));
        decayedCosts.push_back (feeder.timedSilent (decayed, plantSlowdown ? plantedExtraBlocks : 0));
    }

    Comparison c;
    c.freshMedian = median (freshCosts);
    c.decayedMedian = median (decayedCosts);
    c.ratio = c.decayedMedian / juce::jmax (1.0, c.freshMedian);
    return c;
}

juce::String microseconds (double nanoseconds) { return juce::String (nanoseconds / 1000.0, 1) + " us"; }
} // namespace

Result run (std::uint32_t seed, bool plantSlowdown)
{
    auto fresh = makeInstance (seed);
    auto decayed = makeInstance (seed);
    Feeder feeder;
    feeder.random.setSeed ((juce::int64) seed);

    // The fresh instance has had a block too, so neither pays for a first block.
    feeder.silent (*fresh);
    for (int i = 0; i < blocksFor (loudSeconds); ++i)
        feeder.loud (*decayed);

    Result result;
    struct Stage
    {
        const char* name;
        double silenceBefore; // more silence before this stage
    };
    const Stage stages[] { { "just after the loud passage", 0.0 },
                           { "a second after the loud passage", 1.0 },
                           { "after the loud passage decayed", decaySeconds - 1.0 } };

    for (const auto& stage : stages)
    {
        for (int i = 0; i < blocksFor (stage.silenceBefore); ++i)
            feeder.silent (*decayed);

        auto lowest = Comparison { std::numeric_limits<double>::max(), 0.0, 0.0 };
        for (int attempt = 0; attempt < attempts && lowest.ratio > maxRatio; ++attempt)
        {
            const auto c = compare (feeder, *fresh, *decayed, plantSlowdown);
            if (c.ratio < lowest.ratio)
                lowest = c;
        }

        if (lowest.ratio > maxRatio)
        {
            result.passed = false;
            result.worstRatio = lowest.ratio;
            result.detail = "a silent block " + juce::String (stage.name) + " (" + juce::String (loudSeconds, 1)
                          + " s of full-scale noise) costs " + juce::String (lowest.ratio, 2)
                          + "x a fresh instance's, above " + juce::String (maxRatio, 1) + "x in all "
                          + juce::String (attempts) + " attempts: median " + microseconds (lowest.decayedMedian)
                          + " against " + microseconds (lowest.freshMedian) + " over " + juce::String (repetitions)
                          + " blocks of " + juce::String (blockSize) + " at 48 kHz";
            return result;
        }

        result.worstRatio = juce::jmax (result.worstRatio, lowest.ratio);
    }

    result.detail = "a silent block after a loud passage costs at most " + juce::String (result.worstRatio, 2)
                  + "x a fresh instance's";
    return result;
}
} // namespace CpuCheck
