// Compiled once per instruction set, like the grain kernels; see GrainKernels.cpp.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again under this name for the further instruction sets, so
// the path must resolve through the include directories.
#define HWY_TARGET_INCLUDE "engine/ShaperKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "engine/ContentionCurves.h"
#include "engine/Shaper4x.h"
#include "engine/ShaperKernels.h"
#include "engine/TargetSupport.h"

#ifndef QUORVEL_SHAPER_KERNEL_COMMON
    #define QUORVEL_SHAPER_KERNEL_COMMON
namespace ShaperKernels::detail
{
using Oversampling::Shaper4x;

// Shaper4x::symmetricFir over in[k - 15..k], newest first, with the same additions in the
// same order.
inline float fir (const float* in, int k) noexcept
{
    // Taps q and q + 4 each weigh a mirrored pair: for q = 0, in[k] with in[k - 15] and in[k - 4]
    // with in[k - 11]. At k = 0 this reads 15 samples of history in front of in.
    float partial[4];
    for (int q = 0; q < 4; ++q)
        partial[q] = Shaper4x::taps[(size_t) q] * (in[k - q] + in[k - 15 + q])
                   + Shaper4x::taps[(size_t) q + 4] * (in[k - q - 4] + in[k - 11 + q]);
    return (partial[0] + partial[2]) + (partial[1] + partial[3]);
}
} // namespace ShaperKernels::detail
#endif

HWY_BEFORE_NAMESPACE();
namespace ShaperKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using Oversampling::Shaper4x;

// Lane i of the result is the scalar fir at k + i, as each unaligned load covers consecutive
// values of k. Separate Mul and Add mirror the operations of the scalar sum.
template <class D>
HWY_INLINE hn::Vec<D> fir (D d, const float* in, int k)
{
    hn::Vec<D> partial[4];
    for (int q = 0; q < 4; ++q)
    {
        const auto outer = hn::Add (hn::LoadU (d, in + k - q), hn::LoadU (d, in + k - 15 + q));
        const auto inner = hn::Add (hn::LoadU (d, in + k - q - 4), hn::LoadU (d, in + k - 11 + q));
        partial[q] = hn::Add (hn::Mul (hn::Set (d, Shaper4x::taps[(size_t) q]), outer),
                              hn::Mul (hn::Set (d, Shaper4x::taps[(size_t) q + 4]), inner));
    }
    return hn::Add (hn::Add (partial[0], partial[2]), hn::Add (partial[1], partial[3]));
}

// Entry points are static: only this file's dispatch table takes their addresses, and the
// baseline target's copies go unused.
[[maybe_unused]] static void Interpolate (const float* in, int n, float* direct, float* interpolated)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    // There is no tail loop: with 8 lanes and n = 10 the second pass covers elements 8 to 15, so
    // inputs must be readable and outputs writable past n.
    for (int k = 0; k < n; k += lanes)
    {
        hn::StoreU (hn::LoadU (d, in + k - 8), d, direct + k);
        // The eight taps sum to about 0.25 and each weighs two samples, so the FIR passes a
        // constant at about 0.5; doubling levels it with the direct output, the input 8 samples
        // ago.
        hn::StoreU (hn::Mul (hn::Set (d, 2.0f), fir (d, in, k)), d, interpolated + k);
    }
}

// Needs 15 samples of history before even and 8 before odd. Each path passes a constant at about
// one half, so the sum is close to unity. out must not overlap the inputs, as later passes still
// read earlier samples.
[[maybe_unused]] static void Decimate (const float* even, const float* odd, int n, float* out)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    for (int k = 0; k < n; k += lanes)
        hn::StoreU (hn::Add (fir (d, even, k), hn::Mul (hn::Set (d, 0.5f), hn::LoadU (d, odd + k - 8))), d, out + k);
}

[[maybe_unused]] static void Limit (const float* x, const float* gain, const float* norm, float* out, int n)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    for (int k = 0; k < n; k += lanes)
    {
        const auto v = hn::LoadU (d, x + k);
        // For gain >= 0 this is at least 1, so the division is defined. x = -1, gain = 3 and norm
        // = 4 give -1 / 4 * 4 = -1.
        const auto denominator = hn::Add (hn::Mul (hn::Abs (v), hn::LoadU (d, gain + k)), hn::Set (d, 1.0f));
        hn::StoreU (hn::Mul (hn::Div (v, denominator), hn::LoadU (d, norm + k)), d, out + k);
    }
}

// fastTanh lane by lane: the series near zero, one exp elsewhere.
[[maybe_unused]] static void Saturate (const float* x, const float* gain, const float* norm, float* out, int n)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const auto one = hn::Set (d, 1.0f);
    const auto two = hn::Set (d, 2.0f);
    for (int k = 0; k < n; k += lanes)
    {
        const auto v = hn::Mul (hn::LoadU (d, x + k), hn::LoadU (d, gain + k));
        const auto magnitude = hn::Abs (v);
        const auto v2 = hn::Mul (v, v);
        // The Taylor series of tanh up to v^9, nested from the highest term. Near zero the
        // exponential form would subtract nearly equal numbers and lose precision.
        auto series = hn::Add (hn::Set (d, 2.0f / 15.0f), hn::Mul (v2, hn::Add (hn::Set (d, -17.0f / 315.0f), hn::Mul (v2, hn::Set (d, 62.0f / 2835.0f)))));
        series = hn::Add (v, hn::Mul (hn::Mul (v, v2), hn::Add (hn::Set (d, -1.0f / 3.0f), hn::Mul (v2, series))));
        // Large magnitudes make exp infinite, and 2 / infinity is 0: the curve ends at +-1.
        const auto exponential = hn::Exp (d, hn::Min (hn::Set (d, 88.0f), hn::Mul (two, magnitude)));
        // tanh |v| = 1 - 2 / (e^(2|v|) + 1), with the sign of v put back: |v| = 1 gives 1 - 2 /
        // 8.389 = 0.762.
        const auto far = hn::CopySign (hn::Sub (one, hn::Div (two, hn::Add (exponential, one))), v);
        const auto y = hn::IfThenElse (hn::Lt (magnitude, hn::Set (d, 0.25f)), series, far);
        hn::StoreU (hn::Mul (y, hn::LoadU (d, norm + k)), d, out + k);
    }
}

// A pass that starts within [-1, 1] changes nothing, so running on while any lane is outside
// gives each lane exactly the scalar loop's result.
[[maybe_unused]] static void Fold (const float* x, const float* gain, const float* norm, float* out, int n)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const auto one = hn::Set (d, 1.0f);
    const auto minusOne = hn::Set (d, -1.0f);
    for (int k = 0; k < n; k += lanes)
    {
        auto v = hn::Mul (hn::LoadU (d, x + k), hn::LoadU (d, gain + k));
        for (int pass = 0; pass < 4; ++pass)
        {
            const auto above = hn::Lt (one, v);
            if (hn::AllFalse (d, hn::Or (above, hn::Lt (v, minusOne))))
                break;
            v = hn::IfThenElse (above, hn::Sub (hn::Set (d, 2.0f), v), v);
            // Tests the value the line above may just have reflected, so one pass can fold at both
            // ends: 3.5 becomes -1.5, then -0.5.
            v = hn::IfThenElse (hn::Lt (v, minusOne), hn::Sub (hn::Set (d, -2.0f), v), v);
        }
        // Four passes do not bring in every value: 20 goes through 16, 12, 8 and 4, and the clamp
        // then makes it 1.
        v = hn::Min (hn::Max (v, minusOne), one);
        hn::StoreU (hn::Mul (v, hn::LoadU (d, norm + k)), d, out + k);
    }
}

[[maybe_unused]] static void Interleave (const float* a, const float* b, int n, float* out)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    // Each pass writes two vectors, so out can be overrun by up to 2 * (lanes - 1) floats past 2n.
    for (int k = 0; k < n; k += lanes)
        hn::StoreInterleaved2 (hn::LoadU (d, a + k), hn::LoadU (d, b + k), d, out + 2 * k);
}

[[maybe_unused]] static void Deinterleave (const float* in, int n, float* even, float* odd)
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    for (int k = 0; k < n; k += lanes)
    {
        hn::Vec<decltype (d)> e, o;
        hn::LoadInterleaved2 (d, in + 2 * k, e, o);
        hn::StoreU (e, d, even + k);
        hn::StoreU (o, d, odd + k);
    }
}
} // namespace ShaperKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ShaperKernels
{
namespace
{
void interpolateScalar (const float* in, int n, float* direct, float* interpolated)
{
    for (int k = 0; k < n; ++k)
    {
        direct[k] = in[k - 8];
        interpolated[k] = 2.0f * detail::fir (in, k);
    }
}

void interleaveScalar (const float* a, const float* b, int n, float* out)
{
    for (int k = 0; k < n; ++k)
    {
        out[2 * k] = a[k];
        out[2 * k + 1] = b[k];
    }
}

void deinterleaveScalar (const float* in, int n, float* even, float* odd)
{
    for (int k = 0; k < n; ++k)
    {
        even[k] = in[2 * k];
        odd[k] = in[2 * k + 1];
    }
}

void decimateScalar (const float* even, const float* odd, int n, float* out)
{
    for (int k = 0; k < n; ++k)
        out[k] = detail::fir (even, k) + 0.5f * odd[k - 8];
}

// With the curve as a template argument, each instance has the block signature the table needs,
// and the compiler can inline the curve instead of calling a pointer per sample.
template <float (*curve) (float, float, float) noexcept>
void curveScalar (const float* x, const float* gain, const float* norm, float* out, int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = curve (x[k], gain[k], norm[k]);
}

// The order is the preference, as best() takes the front. A target must be compiled in, or its
// namespace would not exist, and must also run on this CPU. The scalar set is added
// unconditionally, so the list is never empty.
std::vector<Kernels> findKernels()
{
    std::vector<Kernels> kernels;
    // Fields are filled by position. Limit, Saturate and Fold share one signature, so swapping
    // them would still compile but select the wrong curve.
    #define QUORVEL_ADD_SHAPER_KERNELS(TARGET, NS)                                                                     \
        if (TargetSupport::canRun (TARGET))                                                                            \
            kernels.push_back ({ hwy::TargetName (TARGET), &NS::Interpolate, &NS::Decimate, &NS::Limit, &NS::Saturate, \
                                 &NS::Fold, &NS::Interleave, &NS::Deinterleave });
    #if HWY_TARGETS & HWY_AVX3
    QUORVEL_ADD_SHAPER_KERNELS (HWY_AVX3, N_AVX3)
    #endif
    #if HWY_TARGETS & HWY_AVX2
    QUORVEL_ADD_SHAPER_KERNELS (HWY_AVX2, N_AVX2)
    #endif
    #if HWY_TARGETS & HWY_SSE4
    QUORVEL_ADD_SHAPER_KERNELS (HWY_SSE4, N_SSE4)
    #endif
    #if HWY_TARGETS & HWY_NEON
    QUORVEL_ADD_SHAPER_KERNELS (HWY_NEON, N_NEON)
    #endif
    #undef QUORVEL_ADD_SHAPER_KERNELS
    kernels.push_back (scalar());
    return kernels;
}
} // namespace

const Kernels& scalar()
{
    static const Kernels kernels { "scalar",
                                   &interpolateScalar,
                                   &decimateScalar,
                                   &curveScalar<ContentionCurves::limit>,
                                   &curveScalar<ContentionCurves::saturate>,
                                   &curveScalar<ContentionCurves::fold>,
                                   &interleaveScalar,
                                   &deinterleaveScalar };
    return kernels;
}

// The list is built on the first call and never changes afterwards, so the reference best()
// returns into it stays valid.
const std::vector<Kernels>& available()
{
    static const std::vector<Kernels> kernels = findKernels();
    return kernels;
}

const Kernels& best()
{
    return available().front();
}
} // namespace ShaperKernels
#endif
