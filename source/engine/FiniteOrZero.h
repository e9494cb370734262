#pragma once

#include <cmath>
#include <limits>

// x, or 0 when it is infinite or NaN: what reaches the memory, the loop's filters and the
// output must stay finite. Written as a comparison of the magnitude, which the compiler turns
// into vector compares where std::isfinite would stop it vectorising a loop.
inline float finiteOrZero (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}
