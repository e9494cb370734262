#pragma once

#include "modulation/ModMatrix.h"

#include <array>

// How the LFOs move a parameter, in its normalised (skewed) domain. The audio path and the
// editor's display both evaluate it here, so what a row shows is what the engine plays.
namespace ModulationRule
{
using Slots = std::array<ModMatrix::Slot, ModMatrix::numSlots>;
using LfoOutputs = std::array<float, ModMatrix::numSlots>;

// The slot's LFO output shaped by its direction: 0..1 up, 0..-1 down, -1..1 bipolar.
inline float shaped (float lfoValue, ModDirection dir) noexcept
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

// base01 plus lfoDepth x slotDepth x shaped LFO for every enabled slot, clamped to [0, 1].
// Slot k is driven by LFO k + 1.
inline float modulate (float base01, const Slots& slots, const LfoOutputs& lfoValues, const LfoOutputs& lfoDepths) noexcept
{
    auto x = base01;

    for (size_t k = 0; k < slots.size(); ++k)
        if (slots[k].enabled)
            x += lfoDepths[k] * slots[k].depth * shaped (lfoValues[k], slots[k].dir);

    // Written as comparisons so that NaN passes through rather than turning into a bound.
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}
} // namespace ModulationRule
