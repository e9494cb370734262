/*
 * Holds the fixed, ordered table of assignable parameters and turns a parameter ID into its row by
 * linear search. BlockModulation indexes its caches and output values by the same row, so the
 * order here is shared and reordering entries moves every consumer's rows.
 */
#include "modulation/AssignableParams.h"

#include "core/ParamIDs.h"

namespace AssignableParams
{
const std::vector<Entry>& all()
{
    static const std::vector<Entry> entries {
        { ParamIDs::size, "size" },
        { ParamIDs::density, "density" },
        { ParamIDs::spray, "spray" },
        { ParamIDs::regen, "regen" },
        { ParamIDs::blend, "blend" },
        { ParamIDs::reverse, "reverse" },
        { ParamIDs::feedbackMode, "feedback" },
        { ParamIDs::damp, "damp" },
        { ParamIDs::drive, "drive" },
        { ParamIDs::fall, "fall" },
        { ParamIDs::contentionMode, "clip" },
        { ParamIDs::level, "level" },
    };
    return entries;
}

int indexOf (const juce::String& paramID)
{
    const auto& entries = all();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == paramID)
            return (int) i;

    return -1;
}
} // namespace AssignableParams
