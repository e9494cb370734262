/*
 * Gathers a parameter's slots with each enabled LFO's depth and preview value, then lets
 * ModulationRule work out the modulated value.
 */
#include "editor/ModulationDisplay.h"

#include "modulation/LfoPreview.h"
#include "modulation/ModulationRule.h"
#include "vocabulary/ParamIDs.h"

namespace ModulationDisplay
{
float modulated01 (juce::AudioProcessorValueTreeState& apvts, const ModMatrix& matrix,
                   const juce::String& paramId, float base01)
{
    ModulationRule::Slots slots;
    ModulationRule::LfoOutputs values {}, depths {};

    for (int n = 1; n <= ModMatrix::numSlots; ++n)
    {
        const auto k = (size_t) (n - 1);
        slots[k] = matrix.getSlot (paramId, n);
        // Values and depths start at zero and stay so for a disabled slot, which spares reading
        // its LFO.
        if (! slots[k].enabled)
            continue;

        const auto* lfoDepth = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Depth"));
        depths[k] = lfoDepth != nullptr ? lfoDepth->load (std::memory_order_relaxed) : 0.0f;
        values[k] = LfoPreview::currentValue (apvts, n);
    }

    return ModulationRule::modulate (base01, slots, values, depths);
}
} // namespace ModulationDisplay
