#pragma once

#include "modulation/ModMatrix.h"

#include <array>
#include <atomic>

// The audio thread's copy of the modulation matrix. Each field is its own atomic word:
// a block that overlaps a refresh may mix old and new slots, but never reads a torn value.
class ModulationSnapshot
{
public:
    static constexpr int maxRows = 24;
    static constexpr int numSlots = ModMatrix::numSlots;

    ModulationSnapshot() = default;

    // Copies the slots of every assignable parameter. Not for the audio thread.
    void refreshFrom (const ModMatrix& matrix);

    ModMatrix::Slot getSlot (int row, int slotIndex) const noexcept;

    // Whether any slot of the row is on: the audio thread's cheap test before it reads them.
    bool anyEnabled (int row) const noexcept
    {
        if ((unsigned) row >= (unsigned) maxRows)
            return false;
        for (const auto& slot : rows[(size_t) row])
            if (slot.enabled.load (std::memory_order_relaxed))
                return true;
        return false;
    }

    // Adds the enabled slots' contributions to base01 and clamps to [0, 1];
    // row -1 (not assignable) returns base01 untouched.
    float modulate (int row,
                    float base01,
                    const std::array<float, numSlots>& lfoValues,
                    const std::array<float, numSlots>& lfoDepths) const noexcept;

private:
    struct AtomicSlot
    {
        std::atomic<bool> enabled { false };
        std::atomic<float> depth { 0.5f };
        std::atomic<int> dir { (int) ModDirection::up };
    };

    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<float>::is_always_lock_free
                   && std::atomic<int>::is_always_lock_free);

    std::array<std::array<AtomicSlot, numSlots>, maxRows> rows;

    JUCE_DECLARE_NON_COPYABLE (ModulationSnapshot)
};
