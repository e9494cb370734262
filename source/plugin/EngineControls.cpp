#include "plugin/EngineControls.h"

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
    const auto& entries = AssignableParams::all();
    for (size_t row = 0; row < values.size(); ++row)
        if (const auto* raw = apvts.getRawParameterValue (entries[row].id))
            values[row] = raw->load();
    return toBlockParameters (values);
}
