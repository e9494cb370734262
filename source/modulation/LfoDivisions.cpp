#include "modulation/LfoDivisions.h"

#include <algorithm>

namespace LfoDivisions
{
const std::array<Division, numDivisions>& all()
{
    // The labels must match the choices of the "Div" parameters entry for entry.
    static constexpr std::array<Division, numDivisions> divisions { {
        { "1/64", 0.0625f },
        { "1/32", 0.125f },
        { "1/16", 0.25f },
        { "1/8", 0.5f },
        { "1/4", 1.0f },
        { "1/2", 2.0f },
        { "1", 4.0f },
        { "2", 8.0f },
        { "4", 16.0f },
        { "8", 32.0f },
        { "16", 64.0f },
        { "32", 128.0f },
    } };
    return divisions;
}

float beatsForIndex (float rawDivision) noexcept
{
    // Compared as floats first so that huge or NaN values never reach the integer cast.
    const auto clamped = rawDivision >= 0.0f ? std::min (rawDivision, (float) (numDivisions - 1)) : 0.0f;
    return all()[(size_t) (int) clamped].beats;
}
} // namespace LfoDivisions

namespace HostTempo
{
std::atomic<double>& value() noexcept
{
    static_assert (std::atomic<double>::is_always_lock_free);
    static std::atomic<double> tempo { 120.0 };
    return tempo;
}
} // namespace HostTempo
