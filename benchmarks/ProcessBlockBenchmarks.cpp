/*
 * Times the processor's whole processBlock on looped stereo music, with one registered row per
 * pairing of sample rate and settings. A single function serves every row: it applies the settings
 * to a fresh processor, seeds and prepares it, plays an untimed warm-up, then times one block per
 * iteration. Speed counters and the average grain count are attached after the timed loop.
 */
#include "LoopedSource.h"
#include "OfflineRender.h"
#include "ParameterSettings.h"
#include "RealTimeCounters.h"

#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;
constexpr double warmUpSeconds = 6.0; // fills the five-second memory and lets feedback build
constexpr double sourceSeconds = 8.0;

enum class Settings
{
    defaults,
    heaviest,
    heaviestScattered,
    synced // the defaults with grain sync on "1/32" and pitch spread 12 on "major"
};

// processBlock on stereo music, looped.
void processBlock (benchmark::State& state, double sampleRate, Settings settings)
{
    QuorvelAudioProcessor processor;
    if (settings == Settings::heaviest)
        ParameterSettings::applyHeaviest (processor, processor.apvts.state);
    else if (settings == Settings::heaviestScattered)
        ParameterSettings::applyHeaviestScattered (processor, processor.apvts.state);
    else if (settings == Settings::synced)
    {
        const std::pair<const char*, const char*> live[] { { "grainSync", "on" }, { "syncDiv", "1/32" }, { "pitchSpread", "12" }, { "scale", "major" } };
        for (const auto& [id, value] : live)
            ParameterSettings::apply (processor, id, value);
    }

    processor.setRandomSeed (1);
    // SkipWithError only marks the run as failed, so the return is needed to keep an unprepared
    // processor from being played.
    if (! OfflineRender::prepare (processor, 2, sampleRate, blockSize))
    {
        state.SkipWithError ("stereo layout refused");
        return;
    }

    LoopedSource source (sampleRate, sourceSeconds, blockSize);
    juce::MidiBuffer midi;

    auto nextBlock = [&] {
        auto& block = source.next();
        processor.processBlock (block, midi);
    };

    // Whole blocks only: at 48 kHz, 288000 / 512 gives 562 blocks, and at 96 kHz 1125. They run
    // before the state loop, so they are not timed.
    for (int i = 0; i < (int) (warmUpSeconds * sampleRate) / blockSize; ++i)
        nextBlock();

    double grainsActive = 0.0;
    for (auto _ : state)
    {
        nextBlock();
        grainsActive += processor.getPipeline().getGrains().getGrainCount();
        benchmark::DoNotOptimize (source.current().getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // One iteration is one block: 512 / 48000 is about 10.7 ms of audio.
    RealTimeCounters::report (state, blockSize / sampleRate);
    // Shows how much work the settings really ask for: grains alive at the end of a block.
    state.counters["grains"] = benchmark::Counter (grainsActive, benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK_CAPTURE (processBlock, defaults_48k, 48000.0, Settings::defaults)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, heaviest_fall1_48k, 48000.0, Settings::heaviest)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, heaviest_fall0_48k, 48000.0, Settings::heaviestScattered)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, synced_spread_48k, 48000.0, Settings::synced)->Unit (benchmark::kMicrosecond);
// At 96 kHz a block covers only about 5.3 ms, so compare these rows with the 48 kHz ones by
// xRealTime, not by time per block.
BENCHMARK_CAPTURE (processBlock, defaults_96k, 96000.0, Settings::defaults)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, heaviest_fall1_96k, 96000.0, Settings::heaviest)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, heaviest_fall0_96k, 96000.0, Settings::heaviestScattered)->Unit (benchmark::kMicrosecond);
