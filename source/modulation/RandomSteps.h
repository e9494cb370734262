#pragma once

#include "vocabulary/ParamIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The 16-step tables that the LFOs' random shape plays, kept as properties of the
// "RANDOMSTEPS" child of the state tree.
namespace RandomSteps
{
using Table = std::array<float, ParamIDs::numRandomSteps>;

// Table of LFO lfo (1..4) from the root state tree; missing child or steps read as 0.
Table readTable (const juce::ValueTree& state, int lfo);

// Replaces the table of one LFO with fresh values in [-1, 1), each step undoable.
void regenerate (juce::AudioProcessorValueTreeState& apvts,
                 int lfo,
                 juce::Random& random = juce::Random::getSystemRandom());

// Sets every step of one LFO to 0, each step undoable.
void reset (juce::AudioProcessorValueTreeState& apvts, int lfo);
} // namespace RandomSteps

// The audio thread's copy of the four tables. Entries are individually atomic, so a
// block overlapping a refresh may see a row half old, half new, but no torn value.
class RandomStepsSnapshot
{
public:
    static constexpr int numRows = ParamIDs::numLfos;
    static constexpr int numSteps = ParamIDs::numRandomSteps;

    RandomStepsSnapshot() = default;

    // Fills all rows from the root state tree. Not for the audio thread.
    void refreshFrom (const juce::ValueTree& state);

    // Copies row (0..3, the steps of LFO row + 1); an unknown row yields zeros.
    void copyRow (int row, RandomSteps::Table& destination) const noexcept;

private:
    static_assert (std::atomic<float>::is_always_lock_free);

    std::array<std::array<std::atomic<float>, numSteps>, numRows> steps {};

    JUCE_DECLARE_NON_COPYABLE (RandomStepsSnapshot)
};
