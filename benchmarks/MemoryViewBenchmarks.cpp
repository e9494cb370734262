// What the memory view costs: the audio thread's publishing (processBlock with a view open
// against without) and one frame painted at 100 %.
#include "LoopedSource.h"
#include "OfflineRender.h"
#include "RealTimeCounters.h"

#include "editor/MemoryView.h"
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
BENCHMARK (paintFrame)->Unit (benchmark::kMicrosecond);
