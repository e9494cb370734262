#include "modulation/ModulationSnapshot.h"

#include "modulation/AssignableParams.h"

void ModulationSnapshot::refreshFrom (const ModMatrix& matrix)
{
    const auto& params = AssignableParams::all();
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

    auto x = base01;

    for (size_t k = 0; k < (size_t) numSlots; ++k)
    {
        const auto& slot = rows[(size_t) row][k];
        if (! slot.enabled.load (std::memory_order_relaxed))
            continue;

        const auto v = lfoValues[k];
        float shaped;
        switch (slot.dir.load (std::memory_order_relaxed))
        {
            case (int) ModDirection::up:   shaped = (v + 1.0f) * 0.5f; break;
            case (int) ModDirection::down: shaped = -(v + 1.0f) * 0.5f; break;
            default:                       shaped = v; break;
        }

        x += lfoDepths[k] * slot.depth.load (std::memory_order_relaxed) * shaped;
    }

    // Written as comparisons so that NaN passes through rather than turning into a bound.
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}
