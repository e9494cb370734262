/*
 * Builds the table of modulatable parameters on the first call and hands out the same one by
 * reference afterwards. The lookup walks that table too, so an index it returns fits the list as
 * it stands.
 */
#include "vocabulary/AssignableParams.h"

#include "vocabulary/ParamIDs.h"

namespace AssignableParams
{
const std::vector<Entry>& all()
{
    static const std::vector<Entry> entries = [] {
        // Placed by Row, so the enum and the list cannot disagree.
        std::vector<Entry> list ((size_t) count);
        // The list is sized before it is filled, so a Row with no put line here would keep an
        // empty id and label.
        const auto put = [&list] (Row row, const juce::String& id, const char* label) { list[(size_t) row] = { id, label }; };
        put (Row::size, ParamIDs::size, "size");
        put (Row::density, ParamIDs::density, "density");
        put (Row::spray, ParamIDs::spray, "spray");
        put (Row::regen, ParamIDs::regen, "regen");
        put (Row::blend, ParamIDs::blend, "blend");
        put (Row::reverse, ParamIDs::reverse, "reverse");
        put (Row::feedbackMode, ParamIDs::feedbackMode, "feedback");
        put (Row::damp, ParamIDs::damp, "damp");
        put (Row::drive, ParamIDs::drive, "drive");
        put (Row::fall, ParamIDs::fall, "fall");
        put (Row::contentionMode, ParamIDs::contentionMode, "clip");
        put (Row::level, ParamIDs::level, "level");
        return list;
    }();
    return entries;
}

// Compares ids one by one: "damp" gives 7, while "stfu", which has no row, gives -1.
int indexOf (const juce::String& paramID)
{
    const auto& entries = all();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == paramID)
            return (int) i;

    return -1;
}
} // namespace AssignableParams
