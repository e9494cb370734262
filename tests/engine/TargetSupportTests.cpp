#include "engine/TargetSupport.h"

#include <hwy/targets.h>

#include <gtest/gtest.h>

#include <cstdint>

// The engine looks at the processor's features itself, so the plug-in needs Highway's headers
// only; Highway's library, linked here alone, gives its own answer for every x86 and Arm
// target this binary compiles, and the two must agree. The SVE targets are left out: the
// engine carries no kernels for them.
TEST (TargetSupport, agrees_with_highway_on_every_target_this_binary_compiles)
{
    constexpr int64_t x86 = HWY_AVX3_DL | HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_SSSE3;
    constexpr int64_t compiled = HWY_TARGETS & (x86 | HWY_NEON);
    const int64_t supported = hwy::SupportedTargets();

    int checked = 0;
    for (int64_t target = 1; target > 0; target <<= 1)
    {
        if ((compiled & target) == 0)
            continue;
        EXPECT_EQ (TargetSupport::canRun (target), (supported & target) != 0) << hwy::TargetName (target);
        ++checked;
    }
    EXPECT_GT (checked, 0);
}
