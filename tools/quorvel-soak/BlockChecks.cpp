/*
 * Turns one block's samples and the watch's counts into a finding, or into nothing when the block
 * passes. Both checks stop at the first problem and word it for the report.
 */
#include "BlockChecks.h"

#include <cmath>

namespace BlockChecks
{
std::optional<Finding> checkOutput (const juce::AudioBuffer<float>& block, int numOutputs, float& maxMagnitude)
{
    // A mono output in a wider block is checked on its first channel only.
    const auto channels = juce::jmin (numOutputs, block.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = block.getReadPointer (channel);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto x = samples[i];
            // A lambda, so the text is built only for a sample that fails and not for each one.
            const auto where = [&] {
                return "channel " + juce::String (channel) + ", sample " + juce::String (i) + " of "
                     + juce::String (block.getNumSamples());
            };

            // This must come before the range check: NaN compares false with everything and would
            // pass it.
            if (! std::isfinite (x))
                return Finding { "output", "output not finite: " + where() + " is " + (std::isnan (x) ? "NaN" : x > 0 ? "+infinity"
                                                                                                                      : "-infinity") };

            if (std::abs (x) > outputLimit)
                return Finding { "output", "output out of range: " + where() + " is " + juce::String (x, 6) + ", beyond +-0.99" };

            // Reached only by samples that passed, so a failing one never enters the maximum.
            maxMagnitude = juce::jmax (maxMagnitude, std::abs (x));
        }
    }

    return std::nullopt;
}

std::optional<Finding> checkWatch (const AudioThreadWatch::Counts& counts)
{
    if (counts.clean())
        return std::nullopt;

    const juce::String first = counts.firstCall != nullptr ? counts.firstCall : "?";

    // Heap use takes precedence: a block with 2 allocations and 3 locks is reported as
    // "allocation", with the locks in the text.
    if (counts.allocations > 0 || counts.releases > 0)
        return Finding { "allocation", "allocation on the audio thread: " + juce::String ((juce::int64) counts.allocations)
                                           + " allocations and " + juce::String ((juce::int64) counts.releases)
                                           + " releases inside processBlock (" + juce::String ((juce::int64) counts.locks)
                                           + " locks); the first was " + first };

    return Finding { "lock", "lock on the audio thread: " + juce::String ((juce::int64) counts.locks)
                                 + " lock calls inside processBlock; the first was " + first };
}
} // namespace BlockChecks
