#include "modulation/LfoDivisions.h"

#include <algorithm>

namespace LfoDivisions
{
float beatsForIndex (float rawDivision) noexcept
{
    // Compared as floats first so that huge or NaN values never reach the integer cast.
    const auto clamped = rawDivision >= 0.0f ? std::min (rawDivision, (float) (numDivisions - 1)) : 0.0f;
    return ChoiceLists::lfoDivisions[(size_t) (int) clamped].beats;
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
