/*
 * Carries the slots from the state tree to the audio thread through relaxed atomics. refreshFrom
 * writes them, and modulate rebuilds plain slots from them for ModulationRule. A row is a
 * parameter's position in AssignableParams::all(), so both sides must count rows in that order.
 */
#include "modulation/ModulationSnapshot.h"

#include "modulation/ModulationRule.h"
#include "vocabulary/AssignableParams.h"

void ModulationSnapshot::refreshFrom (const ModMatrix& matrix)
{
    const auto& params = AssignableParams::all();
    // Parameters past maxRows are not copied, which keeps the writes inside the fixed array.
    const auto numRows = juce::jmin ((int) params.size(), maxRows);

    for (int row = 0; row < numRows; ++row)
    {
        for (int slot = 1; slot <= numSlots; ++slot)
        {
            const auto value = matrix.getSlot (params[(size_t) row].id, slot);
            auto& target = rows[(size_t) row][(size_t) (slot - 1)];
            target.enabled.store (value.enabled, std::memory_order_relaxed);
            target.depth.store (value.depth, std::memory_order_relaxed);
            target.dir.store ((int) value.dir, std::memory_order_relaxed);
        }
    }
}

ModMatrix::Slot ModulationSnapshot::getSlot (int row, int slotIndex) const noexcept
{
    // The unsigned cast turns -1 into a huge number, so one comparison rejects both ends.
    if ((unsigned) row >= (unsigned) maxRows || (unsigned) slotIndex >= (unsigned) numSlots)
        return {};

    const auto& source = rows[(size_t) row][(size_t) slotIndex];
    return { source.enabled.load (std::memory_order_relaxed),
             source.depth.load (std::memory_order_relaxed),
             static_cast<ModDirection> (source.dir.load (std::memory_order_relaxed)) };
}

float ModulationSnapshot::modulate (int row,
                                    float base01,
                                    const std::array<float, numSlots>& lfoValues,
                                    const std::array<float, numSlots>& lfoDepths) const noexcept
{
    if (row < 0 || row >= maxRows)
        return base01;

    ModulationRule::Slots slots;
    for (int k = 0; k < numSlots; ++k)
        slots[(size_t) k] = getSlot (row, k);

    // With base01 0.5, LFO value 0, LFO depth 1 and a single enabled up slot of depth 0.5, the
    // result is 0.5 + 0.5 * 0.5 = 0.75.
    return ModulationRule::modulate (base01, slots, lfoValues, lfoDepths);
}
