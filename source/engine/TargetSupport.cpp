/*
 * Decides at run time whether the processor can execute a given Highway target. On x86 with GCC or
 * Clang it queries CPU features in tiers, each including the one below, so AVX3 is refused
 * wherever AVX2 or SSE4 is. Elsewhere it compares the target with the build's own baseline.
 */
#include "engine/TargetSupport.h"

#include <hwy/highway.h>

#if HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__))
    #define QUORVEL_DETECT_X86_FEATURES 1
    #include <cpuid.h>
#else
    #define QUORVEL_DETECT_X86_FEATURES 0
#endif

namespace TargetSupport
{
#if QUORVEL_DETECT_X86_FEATURES
namespace
{
bool hasF16c() noexcept
{
    // F16C is read straight from ECX of CPUID leaf 1; if that leaf is unavailable, __get_cpuid
    // returns 0 and the answer is false.
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid (1, &a, &b, &c, &d) != 0 && (c & bit_F16C) != 0;
}
} // namespace

bool canRun (int64_t target) noexcept
{
    __builtin_cpu_init();
    const bool sse4 = __builtin_cpu_supports ("sse4.2") && __builtin_cpu_supports ("pclmul") && __builtin_cpu_supports ("aes");
    const bool avx2 = sse4 && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("bmi")
                   && __builtin_cpu_supports ("bmi2") && hasF16c();
    const bool avx3 = avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                   && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
    switch (target)
    {
        case HWY_AVX3: return avx3;
        case HWY_AVX2: return avx2;
        case HWY_SSE4: return sse4;
        case HWY_SSSE3: return __builtin_cpu_supports ("ssse3");
        default: return (target & HWY_STATIC_TARGET) != 0;
    }
}
#else
// Elsewhere only what the compiler already assumes (NEON on Apple Silicon and other arm64).
bool canRun (int64_t target) noexcept
{
    return (target & HWY_STATIC_TARGET) != 0;
}
#endif
} // namespace TargetSupport
