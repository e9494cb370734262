#pragma once

#include <cstdint>

// Whether this processor runs a Highway target (HWY_AVX3, HWY_AVX2, ...). Highway's own answer
// lives in its shared library; the plug-in stays free of it, so the engine checks the features
// each target needs itself.
namespace TargetSupport
{
bool canRun (int64_t target) noexcept;
}
