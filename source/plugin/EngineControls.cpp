/*
 * Builds the engine's BlockParameters from two groups of values. toBlockParameters fills the
 * assignable ones from an array indexed by row, and FixedControls::addTo fills in the rest
 * straight from the parameters. blockParametersFrom runs both on raw values, with no modulation
 * applied. positionAt separately turns the modulation's transport at an offset into a song
 * position.
 */
#include "plugin/EngineControls.h"

#include "vocabulary/ChoiceLists.h"
#include "vocabulary/ParamIDs.h"

#include <cmath>

namespace
{
// A choice's index from its raw value, held to the table.
template <typename Table>
const auto& entryOf (const Table& table, float raw) noexcept
{
    const auto last = (int) table.size() - 1;
    // Non-finite input picks entry 0 before any rounding. In a table of five, 2.7 picks entry 3
    // and 9 is held to entry 4.
    const auto index = std::isfinite (raw) ? juce::jlimit (0, last, juce::roundToInt (raw)) : 0;
    return table[(size_t) index];
}
} // namespace

BlockParameters toBlockParameters (const BlockModulation::Values& values) noexcept
{
    const auto at = [&values] (AssignableParams::Row row) { return values[(size_t) row]; };
    using Row = AssignableParams::Row;

    BlockParameters p;
    p.sizeMs = at (Row::size);
    p.density = at (Row::density);
    p.spray = at (Row::spray);
    p.regen = at (Row::regen);
    p.blend = at (Row::blend);
    p.levelDb = at (Row::level);
    p.damp = at (Row::damp);
    p.drive = at (Row::drive);
    p.fall = at (Row::fall);
    p.reverse = at (Row::reverse);
    p.contention = (ContentionMode) (int) at (Row::contentionMode);
    p.blendFeedback = at (Row::feedbackMode) > 0.0f;
    return p;
}

BlockParameters blockParametersFrom (const juce::AudioProcessorValueTreeState& apvts)
{
    BlockModulation::Values values {};
    // The entries must stand in the order of AssignableParams::Row, since toBlockParameters reads
    // the same array by that enum. An ID without a parameter leaves its value at 0.
    const auto& entries = AssignableParams::all();
    for (size_t row = 0; row < values.size(); ++row)
        if (const auto* raw = apvts.getRawParameterValue (entries[row].id))
            values[row] = raw->load();
    auto p = toBlockParameters (values);
    FixedControls (apvts).addTo (p);
    return p;
}

// Looks each parameter up by ID once and keeps the pointer, so addTo only loads atomics. The
// pointers belong to apvts, which must outlive this object.
FixedControls::FixedControls (const juce::AudioProcessorValueTreeState& apvts)
    : freeze (apvts.getRawParameterValue (ParamIDs::freeze)),
      grainSync (apvts.getRawParameterValue (ParamIDs::grainSync)),
      syncDiv (apvts.getRawParameterValue (ParamIDs::syncDiv)),
      pitchSpread (apvts.getRawParameterValue (ParamIDs::pitchSpread)),
      scale (apvts.getRawParameterValue (ParamIDs::scale))
{
    // addTo dereferences these without a test, so all five IDs must exist in the layout.
    jassert (freeze != nullptr && grainSync != nullptr && syncDiv != nullptr && pitchSpread != nullptr && scale != nullptr);
}

void FixedControls::addTo (BlockParameters& p) const noexcept
{
    p.freeze = freeze->load (std::memory_order_relaxed) > 0.5f;
    p.grainSync = grainSync->load (std::memory_order_relaxed) > 0.5f;
    p.syncBeats = entryOf (ChoiceLists::syncDivisions, syncDiv->load (std::memory_order_relaxed)).beats;
    p.pitchSpread = pitchSpread->load (std::memory_order_relaxed);
    p.scaleNotes = entryOf (ChoiceLists::scales, scale->load (std::memory_order_relaxed)).notes;
}

SongPosition ModulatedControls::positionAt (int offset) noexcept
{
    const auto transport = modulation.transportAt (offset);
    SongPosition position;
    position.bpm = transport.bpm;
    // Without host lock, ppq keeps the default of SongPosition; only the tempo is passed on.
    if (transport.lockToHost)
        position.ppq = transport.ppq;
    return position;
}
