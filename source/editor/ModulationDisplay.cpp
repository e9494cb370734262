#include "editor/ModulationDisplay.h"

#include "core/ParamIDs.h"
#include "modulation/LfoPreview.h"

namespace ModulationDisplay
{
float shaped (float lfoValue, ModDirection dir) noexcept
{
    switch (dir)
    {
        case ModDirection::up:
            return (lfoValue + 1.0f) * 0.5f;
        case ModDirection::down:
            return -(lfoValue + 1.0f) * 0.5f;
        case ModDirection::bipolar:
        default:
            return lfoValue;
    }
}

float modulated01 (juce::AudioProcessorValueTreeState& apvts, const ModMatrix& matrix,
                   const juce::String& paramId, float base01)
{
    auto p = base01;

    for (int n = 1; n <= ModMatrix::numSlots; ++n)
    {
        const auto slot = matrix.getSlot (paramId, n);
        if (! slot.enabled)
            continue;

        const auto* lfoDepth = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Depth"));
        const auto depth = lfoDepth != nullptr ? lfoDepth->load (std::memory_order_relaxed) : 0.0f;
        p += slot.depth * depth * shaped (LfoPreview::currentValue (apvts, n), slot.dir);
    }

    return juce::jlimit (0.0f, 1.0f, p);
}
} // namespace ModulationDisplay
