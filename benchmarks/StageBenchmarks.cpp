// The two hot stages on their own: grain rendering per grain-sample and the feedback loop per sample.
#include "RealTimeCounters.h"

#include "engine/BlockPipeline.h"
#include "engine/FeedbackLoop.h"
#include "engine/GrainEngine.h"
#include "engine/LinearSmoother.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Every grain plays the last block of a one-second grain and is started again, so reads stay
// where they were placed: within one lap behind a write head they never catch up with.
constexpr int grainLength = blockSize;
constexpr double grainSeconds = 1.0;
constexpr int maxStretch = 512; // BlockPipeline's

void fillMemory (GrainEngine& engine)
{
    juce::Random noise (7);
    const auto length = engine.getMemory().getLength();
    for (int i = 0; i < length; ++i)
    {
        engine.record (0, noise.nextFloat() * 2.0f - 1.0f, 0.0f);
        engine.record (1, noise.nextFloat() * 2.0f - 1.0f, 0.0f);
        engine.advanceWriteHead();
    }
}

// Grain rendering as the pipeline runs it: blockLength and renderBlock over stretches of up to
// 128 samples, with the best kernel, reads scattered over the five-second memory, half of the
// grains reversed. args: active grains; step in thousandths (1000 unpitched, 4000 two
// octaves up, 1498 a fifth up).
void grainRendering (benchmark::State& state)
{
    const auto numGrains = (int) state.range (0);
    const double step = (double) state.range (1) / 1000.0;

    GrainEngine engine;
    engine.setRandomSeed (1);
    engine.prepare (sampleRate, (int) std::ceil (5.0 * sampleRate), 2);
    fillMemory (engine);

    // Schedules as the pipeline does, but no grain of its own is due for seconds; the one it
    // starts now lasts two samples.
    GrainSettings idle;
    idle.sizeMs = 0.0f;
    idle.density = 0.5f;

    juce::Random random (3);
    const double writeHead = (double) engine.getMemory().getWriteHead();
    const double length = (double) engine.getMemory().getLength();
    const double margin = step * grainLength + 8.0;
    std::vector<Grain> grains ((size_t) numGrains);
    for (auto& grain : grains)
    {
        grain.increment = step;
        grain.reversed = random.nextBool();
        grain.position = writeHead - margin - random.nextDouble() * (length - 2.0 * margin);
        if (grain.reversed)
            grain.position += step * grainLength;
        grain.length = grainSeconds * sampleRate;
        grain.age = grain.length - grainLength;
        grain.gainL = random.nextFloat();
        grain.gainR = 1.0f - grain.gainL;
    }

    std::vector<float> left (maxStretch + GrainKernels::padding), right (maxStretch + GrainKernels::padding);
    int64_t stretches = 0;
    for (auto _ : state)
    {
        for (const auto& grain : grains)
            engine.addGrain (grain);

        float sum = 0.0f;
        for (int i = 0; i < blockSize;)
        {
            engine.schedule (idle, 2);
            const int n = engine.blockLength (std::min (maxStretch, blockSize - i));
            engine.renderBlock (n, left.data(), right.data());
            sum += left[0] + right[(size_t) n - 1];
            i += n;
            ++stretches;
        }
        benchmark::DoNotOptimize (sum);
    }

    const auto grainSamples = (double) state.iterations() * blockSize * numGrains;
    // CPU time per grain-sample, shown in ns.
    state.counters["perGrainSample"] = benchmark::Counter (grainSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["stretch"] = benchmark::Counter ((double) state.iterations() * blockSize / (double) stretches);
    RealTimeCounters::report (state, blockSize / sampleRate);
    state.SetLabel (GrainKernels::available().front().name);
}

// One channel at a time, as a mono pipeline runs it. arg: contention mode index.
void feedbackLoop (benchmark::State& state)
{
    const auto mode = (ContentionMode) state.range (0);
    FeedbackLoop loop;
    loop.prepare (sampleRate);
    loop.reset();

    juce::Random noise (5);
    std::vector<float> input (blockSize);
    for (auto& x : input)
        x = noise.nextFloat() * 2.0f - 1.0f;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            sum += loop.processSample (0, input[(size_t) i], -0.42f, 0.8f, mode);
            sum += loop.processSample (1, input[(size_t) (blockSize - 1 - i)], -0.42f, 0.8f, mode);
        }
        benchmark::DoNotOptimize (sum);
    }

    // Two channels per stereo sample: xRealTime is stereo audio seconds per CPU second.
    RealTimeCounters::report (state, blockSize / sampleRate);
    state.counters["nsPerSample"] = benchmark::Counter ((double) state.iterations() * blockSize * 2,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The loop as a stereo pipeline runs it: both channels through processBlock in stretches of
// the pipeline's length, damp and drive taken from smoothers like the pipeline's. Held controls keep the coefficients; moving ones get
// a new target every block, as under LFO routings, so the coefficients change on every sample.
// args: contention mode index, 1 for moving controls.
void feedbackLoopStereo (benchmark::State& state)
{
    const auto mode = (ContentionMode) state.range (0);
    const bool moving = state.range (1) != 0;

    FeedbackLoop loop;
    loop.prepare (sampleRate);
    loop.reset();

    // The default damp and full drive, where fold needs the most passes.
    LinearSmoother damp (-0.42f), drive (1.0f);
    const auto rampLength = (int) std::floor (BlockPipeline::smoothingSeconds * sampleRate);
    damp.setRampLength (rampLength);
    drive.setRampLength (rampLength);

    juce::Random noise (5);
    std::vector<float> inputL (blockSize), inputR (blockSize);
    for (size_t i = 0; i < inputL.size(); ++i)
    {
        inputL[i] = noise.nextFloat() * 2.0f - 1.0f;
        inputR[i] = noise.nextFloat() * 2.0f - 1.0f;
    }

    std::vector<float> left (FeedbackLoop::maxBlock), right (FeedbackLoop::maxBlock), dampValues (FeedbackLoop::maxBlock),
        driveValues (FeedbackLoop::maxBlock);
    juce::Random targets (9);
    for (auto _ : state)
    {
        if (moving)
        {
            damp.setTarget (targets.nextFloat() * 2.0f - 1.0f);
            drive.setTarget (targets.nextFloat());
        }

        float sum = 0.0f;
        for (size_t at = 0; at < inputL.size(); at += (size_t) FeedbackLoop::maxBlock)
        {
            const int n = (int) std::min ((size_t) FeedbackLoop::maxBlock, inputL.size() - at);
            for (int k = 0; k < n; ++k)
            {
                left[(size_t) k] = inputL[at + (size_t) k];
                right[(size_t) k] = inputR[at + (size_t) k];
                dampValues[(size_t) k] = damp.getNext();
                driveValues[(size_t) k] = drive.getNext();
            }
            loop.processBlock (left.data(), right.data(), n, dampValues.data(), driveValues.data(), mode);
            sum += left[0] + right[(size_t) n - 1];
        }
        benchmark::DoNotOptimize (sum);
    }

    RealTimeCounters::report (state, blockSize / sampleRate);
}
} // namespace

BENCHMARK (grainRendering)->ArgsProduct ({ { 16, 300 }, { 1000, 250, 707, 1498, 2000, 3000, 4000 } })->ArgNames ({ "grains", "step" })->Unit (benchmark::kMicrosecond);
BENCHMARK (feedbackLoop)->DenseRange (0, 2)->ArgName ("mode")->Unit (benchmark::kMicrosecond);
BENCHMARK (feedbackLoopStereo)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->ArgNames ({ "mode", "moving" })->Unit (benchmark::kMicrosecond);
