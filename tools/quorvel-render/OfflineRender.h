#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Drives any audio processor offline, block by block: the render tool, the benchmarks and the
// tests all use it, so they feed a processor the same way.
namespace OfflineRender
{
struct Stats
{
    juce::int64 samples = 0; // per channel
    double sampleRate = 0.0;
    int channels = 0;
    float peak = 0.0f;           // largest magnitude, linear
    double rms = 0.0;            // over all channels, linear
    double processSeconds = 0.0; // wall-clock time spent in processBlock

    double seconds() const noexcept { return sampleRate > 0.0 ? (double) samples / sampleRate : 0.0; }
    double realTimeFactor() const noexcept { return processSeconds > 0.0 ? seconds() / processSeconds : 0.0; }
};

// Something done between two blocks, as a host's automation: a block starts at `sample` (of the
// whole render), and `apply` runs just before it is processed.
struct Change
{
    juce::int64 sample = 0;
    std::function<void()> apply;
};

struct Job
{
    int inputChannels = 2; // 1 or 2: a mono input feeds both outputs
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::int64 inputLength = 0; // samples read through readInput
    juce::int64 tailLength = 0;  // silent samples processed after the input

    // Blocks are cut so that each change lands on its sample, whatever blockSize is. Changes on
    // the same sample apply in the order listed; any before the render's end are applied.
    std::vector<Change> changes;

    // When set, the processor plays to a transport at this tempo (RenderPlayHead) from the render's start.
    std::optional<double> tempo;

    // Fills channels [0, inputChannels) of `block` with numSamples input samples from `position`.
    std::function<void (juce::AudioBuffer<float>& block, juce::int64 position, int numSamples)> readInput;

    // Takes each processed block (two output channels). Returning false stops the render.
    std::function<bool (const juce::AudioBuffer<float>& block)> writeOutput;

    // Fraction done, called after every block.
    std::function<void (double fraction)> progress;
};

// The sample a time of the render names: floor (seconds * sampleRate), except that a time a
// rounding error short of a whole sample (0.7 s at 44.1 kHz) names that sample.
juce::int64 sampleAt (double seconds, double sampleRate) noexcept;

// Asks for mono or stereo in, stereo out, sets the rate and block size, and prepares.
// False when the processor refuses the layout.
bool prepare (juce::AudioProcessor&, int inputChannels, double sampleRate, int blockSize);

// Runs a prepared processor over the whole job. `completed` is false when writeOutput stopped it.
Stats run (juce::AudioProcessor&, const Job&, bool& completed);

} // namespace OfflineRender
