#pragma once

#include "engine/FastTanh.h"

#include <cmath>

// The feedback loop's contention curves with their drive gain and output gain as arguments,
// shared by the per-sample loop and the block kernels' scalar reference.
namespace ContentionCurves
{
inline float limit (float x, float driveGain, float norm) noexcept
{
    return x / (std::abs (x) * driveGain + 1.0f) * norm;
}

inline float saturate (float x, float driveGain, float norm) noexcept
{
    return fastTanh (x * driveGain) * norm;
}

// Four passes fold inputs up to about +-17 exactly; anything larger ends clamped.
inline float fold (float x, float driveGain, float norm) noexcept
{
    float v = x * driveGain;
    for (int pass = 0; pass < 4 && (v > 1.0f || v < -1.0f); ++pass)
    {
        if (v > 1.0f)
            v = 2.0f - v;
        if (v < -1.0f)
            v = -2.0f - v;
    }
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return v * norm;
}
} // namespace ContentionCurves
