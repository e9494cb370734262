// What the memory view costs: the audio thread's publishing (processBlock with a view open
// against without) and one frame painted at 100 %.
#include "LoopedSource.h"
#include "OfflineRender.h"
#include "RealTimeCounters.h"

#include "editor/MemoryView.h"
#include "engine/MemoryPeaks.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void processBlockWithView (benchmark::State& state, bool viewOpen)
{
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (1);
    if (! OfflineRender::prepare (processor, 2, sampleRate, blockSize))
    {
        state.SkipWithError ("stereo layout refused");
        return;
    }
    processor.getMemoryView().setViewShowing (viewOpen);

    LoopedSource source (sampleRate, 8.0, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < (int) (6.0 * sampleRate) / blockSize; ++i)
        processor.processBlock (source.next(), midi);

    for (auto _ : state)
    {
        processor.processBlock (source.next(), midi);
        benchmark::DoNotOptimize (source.current().getReadPointer (0));
        benchmark::ClobberMemory();
    }
    RealTimeCounters::report (state, blockSize / sampleRate);
}

// The audio thread's whole share of the view, per block of the defaults: the outline kept as
// the block's samples are recorded (two channels), and one frame of the grains published.
// Compare with processBlock/defaults_48k's time per block.
void publishingPerBlock (benchmark::State& state)
{
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (1);
    OfflineRender::prepare (processor, 2, sampleRate, blockSize);
    LoopedSource source (sampleRate, 8.0, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < (int) (6.0 * sampleRate) / blockSize; ++i)
        processor.processBlock (source.next(), midi);

    auto& view = processor.getMemoryView();
    view.setViewShowing (true);

    // The outline's share: a block's cells taken in a stretch at a time, as the pipeline does.
    constexpr int length = 240000;
    MemoryPeaks peaks;
    peaks.prepare (length);
    std::vector<float> frames (2 * length);
    juce::Random noise (3);
    for (auto& x : frames)
        x = noise.nextFloat() - 0.5f;

    int cell = 0;
    for (auto _ : state)
    {
        for (int done = 0; done < (state.range (1) != 0 ? blockSize : 0); done += 128)
        {
            const int n = std::min (128, length - cell);
            peaks.addRecorded (frames.data(), cell, n);
            cell = (cell + n) % length;
        }
        if (state.range (0) != 0)
            view.publish();
        benchmark::ClobberMemory();
    }
}

// 300 grains spread over the memory at every age, both directions and pans, over a full outline.
void paintFrame (benchmark::State& state)
{
    MemoryViewFrame frame;
    frame.valid = true;
    frame.writePlace = 0.37f;
    frame.numGrains = 300;
    for (int i = 0; i < frame.numGrains; ++i)
    {
        auto& g = frame.grains[(size_t) i];
        g.place = std::fmod (0.618034f * (float) i, 1.0f);
        g.age = std::fmod (0.414214f * (float) i, 1.0f);
        g.right = std::fmod (0.732051f * (float) i, 1.0f);
        g.reversed = i % 2 == 1;
    }
    const auto peakOf = [] (int column) { return 0.5f + 0.5f * std::sin (0.05f * (float) column); };

    // The view's size on the FX page at 100 %.
    juce::Image image (juce::Image::ARGB, MemoryView::designWidth, MemoryView::designHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        MemoryView::paintFrame (g, image.getBounds().toFloat(), frame, peakOf);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK_CAPTURE (processBlockWithView, defaults_48k_view_closed, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockWithView, defaults_48k_view_open, true)->Unit (benchmark::kMicrosecond);
BENCHMARK (publishingPerBlock)->Args ({ 1, 1 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (paintFrame)->Unit (benchmark::kMicrosecond);
