/*
 * Keeps the random-step tables in the state tree and mirrors them for the audio thread. Edits go
 * to the tree through the undo manager; the snapshot sees them only at its next refreshFrom, and
 * copyRow then reads the atomics without touching the tree. readChild serves both the editor's
 * readTable and the snapshot, so missing data reads as zeros in both.
 */
#include "modulation/RandomSteps.h"

#include "vocabulary/StateIds.h"

namespace
{
constexpr int numLfos = ParamIDs::numLfos;
constexpr int numSteps = ParamIDs::numRandomSteps;

// Identifiers are pooled strings; building the 64 names once keeps refreshes cheap.
const juce::Identifier& stepKey (int lfo, int step)
{
    static const auto keys = [] {
        std::array<std::array<juce::Identifier, numSteps>, numLfos> built;
        for (int l = 1; l <= numLfos; ++l)
            for (int s = 0; s < numSteps; ++s)
                built[(size_t) (l - 1)][(size_t) s] = StateIds::lfoStep (l, s);
        return built;
    }();
    return keys[(size_t) (lfo - 1)][(size_t) step];
}

bool isValidLfo (int lfo) { return lfo >= 1 && lfo <= numLfos; }

// Steps are written to the child that already exists; inserting it is not an undo step.
juce::ValueTree findOrAppendStepsTree (juce::ValueTree& state)
{
    // The null undo manager keeps the insertion out of the history, so undoing a regenerate
    // restores step values but leaves the child in place.
    return state.getOrCreateChildWithName (StateIds::randomSteps, nullptr);
}

RandomSteps::Table readChild (const juce::ValueTree& child, int lfo)
{
    RandomSteps::Table table {};
    if (! child.isValid())
        return table;

    for (int s = 0; s < numSteps; ++s)
        table[(size_t) s] = (float) (double) child.getProperty (stepKey (lfo, s), 0.0);

    return table;
}
} // namespace

namespace RandomSteps
{
Table readTable (const juce::ValueTree& state, int lfo)
{
    if (! isValidLfo (lfo))
        return {};

    return readChild (state.getChildWithName (StateIds::randomSteps), lfo);
}

void regenerate (juce::AudioProcessorValueTreeState& apvts, int lfo, juce::Random& random)
{
    if (! isValidLfo (lfo))
        return;

    auto child = findOrAppendStepsTree (apvts.state);
    // nextFloat lies in [0, 1), so 0.75 becomes 0.5 and 0 becomes -1; +1 is never reached.
    for (int s = 0; s < numSteps; ++s)
        child.setProperty (stepKey (lfo, s), 2.0 * (double) random.nextFloat() - 1.0, apvts.undoManager);
}

void reset (juce::AudioProcessorValueTreeState& apvts, int lfo)
{
    if (! isValidLfo (lfo))
        return;

    auto child = findOrAppendStepsTree (apvts.state);
    // Writes zeros rather than removing the properties; readTable gives the same result for both.
    for (int s = 0; s < numSteps; ++s)
        child.setProperty (stepKey (lfo, s), 0.0, apvts.undoManager);
}
} // namespace RandomSteps

void RandomStepsSnapshot::refreshFrom (const juce::ValueTree& state)
{
    const auto child = state.getChildWithName (StateIds::randomSteps);

    for (int lfo = 1; lfo <= numRows; ++lfo)
    {
        // An invalid child yields a zero table, so a refresh from a state without steps also
        // clears what the rows held before.
        const auto table = readChild (child, lfo);
        auto& row = steps[(size_t) (lfo - 1)];
        for (size_t s = 0; s < table.size(); ++s)
            row[s].store (table[s], std::memory_order_relaxed);
    }
}

void RandomStepsSnapshot::copyRow (int row, RandomSteps::Table& destination) const noexcept
{
    // A negative row becomes a huge unsigned value and fails the same test as one that is too
    // large.
    if ((unsigned) row >= (unsigned) numRows)
    {
        destination.fill (0.0f);
        return;
    }

    const auto& source = steps[(size_t) row];
    for (size_t s = 0; s < destination.size(); ++s)
        destination[s] = source[s].load (std::memory_order_relaxed);
}
