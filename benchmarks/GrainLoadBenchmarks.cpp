// Cost against the number of grains alive, through the whole block pipeline, so a cliff (the
// memory falling out of cache, the pool's bookkeeping) shows as a jump between rows.
#include "LoopedSource.h"
#include "RealTimeCounters.h"

#include "engine/BlockPipeline.h"
#include "plugin/EngineControls.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double warmUpSeconds = 6.0; // fills the five-second memory and the grain pool
constexpr double sourceSeconds = 8.0;
constexpr float grainSeconds = 1.0f;

// args: grains alive on average, fall. With one-second grains the density equals that number;
// spray 1 scatters their reads over the memory (at fall 0; at fall 1 a grain must start four
// seconds back, which leaves spray no room). Everything else stays at the parameters' defaults.
void grainLoad (benchmark::State& state)
{
    BlockParameters parameters = blockParametersFrom (QuorvelAudioProcessor().apvts);
    parameters.sizeMs = grainSeconds * 1000.0f;
    parameters.density = (float) state.range (0) / grainSeconds;
    parameters.spray = 1.0f;
    parameters.fall = (float) state.range (1);

    BlockPipeline pipeline;
    pipeline.setRandomSeed (1);
    pipeline.prepare (sampleRate, 2);

    LoopedSource source (sampleRate, sourceSeconds, blockSize);

    auto nextBlock = [&] {
        auto& block = source.next();
        pipeline.process (parameters, block.getArrayOfWritePointers(), 2, blockSize);
    };

    for (int i = 0; i < (int) (warmUpSeconds * sampleRate) / blockSize; ++i)
        nextBlock();

    double grainsActive = 0.0;
    for (auto _ : state)
    {
        nextBlock();
        grainsActive += pipeline.getGrains().getGrainCount();
        benchmark::DoNotOptimize (source.current().getReadPointer (0));
        benchmark::ClobberMemory();
    }

    RealTimeCounters::report (state, blockSize / sampleRate);
    state.counters["grains"] = benchmark::Counter (grainsActive, benchmark::Counter::kAvgIterations);
    // CPU seconds per second of one grain: flat across rows when the cost is linear in grains.
    state.counters["cpuPerGrainSecond"] = benchmark::Counter (grainsActive * blockSize / sampleRate,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (GrainKernels::available().front().name);
}
} // namespace

BENCHMARK (grainLoad)->ArgsProduct ({ { 1, 8, 32, 128, 300, 512 }, { 0, 1 } })->ArgNames ({ "grains", "fall" })->Unit (benchmark::kMicrosecond);
