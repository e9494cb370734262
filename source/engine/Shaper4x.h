#pragma once

#include "engine/ShaperKernels.h"

#include <array>
#include <cstddef>

// GCC's straight-line vectoriser turns the tap sums into 16-byte loads of a line that was
// written a few cycles earlier; the loads then miss store forwarding and stall, which made
// the shaper slower than plain scalar code. The sums are short enough to leave scalar.
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC push_options
    #pragma GCC optimize("no-tree-vectorize")
    #define QUORVEL_SHAPER_OPTIONS_PUSHED 1
#endif

namespace Oversampling
{
// Working space for Shaper4x::processBlock: each stage's stream with its history in front.
// One is enough for any number of shapers run one after another.
struct ShaperBlockScratch
{
    static constexpr int maxBlock = 128;
    static constexpr int pad = ShaperKernels::padding;

    alignas (64) std::array<float, 16 + maxBlock + pad> input {};
    alignas (64) std::array<float, maxBlock + pad> up1Direct {};
    alignas (64) std::array<float, maxBlock + pad> up1Interpolated {};
    alignas (64) std::array<float, 16 + 2 * maxBlock + pad> twice {};
    alignas (64) std::array<float, 2 * maxBlock + pad> up2Direct {};
    alignas (64) std::array<float, 2 * maxBlock + pad> up2Interpolated {};
    alignas (64) std::array<float, 16 + 2 * maxBlock + pad> down1Even {};
    alignas (64) std::array<float, 16 + 2 * maxBlock + pad> down1Odd {};
    alignas (64) std::array<float, 2 * maxBlock + pad> down1Out {};
    alignas (64) std::array<float, 16 + maxBlock + pad> down2Even {};
    alignas (64) std::array<float, 16 + maxBlock + pad> down2Odd {};
};

// Applies a memoryless curve at four times the sample rate, one input sample at a time:
// two half-band interpolators up, the curve on each of the four high-rate samples, two
// half-band decimators down. The 23.25-sample group delay is deliberately not compensated.
class Shaper4x
{
public:
    static constexpr int tapCount = 16;

    // Half of a symmetric 16-tap half-band filter, outermost tap first.
    static constexpr std::array<float, tapCount / 2> taps {
        -0.00054928707f, 0.0021724424f, -0.005781667f, 0.01268236f,
        -0.02497573f, 0.047232497f, -0.09545007f, 0.31464425f
    };

    void reset() noexcept
    {
        up1.clear();
        up2.clear();
        down1Even.clear();
        down1Odd.clear();
        down2Even.clear();
        down2Odd.clear();
    }

    // The folded 16-tap FIR over line[0..15]: taps k and k + 4 share one of four partial sums,
    // which are then added pairwise, so the additions form a short tree instead of a chain.
    static float symmetricFir (const float* line) noexcept
    {
        float partial[4];
        for (int k = 0; k < 4; ++k)
            partial[k] = taps[(std::size_t) k] * (line[k] + line[tapCount - 1 - k])
                       + taps[(std::size_t) k + 4] * (line[k + 4] + line[tapCount - 5 - k]);
        return (partial[0] + partial[2]) + (partial[1] + partial[3]);
    }

    // Calls curve exactly four times, in high-rate time order.
    template <typename Curve>
    float process (float x, Curve&& curve) noexcept
    {
        float a0, a1, b0, b1, b2, b3;
        interpolate (up1, x, a0, a1);
        interpolate (up2, a0, b0, b1);
        interpolate (up2, a1, b2, b3);

        const float c0 = curve (b0);
        const float c1 = curve (b1);
        const float c2 = curve (b2);
        const float c3 = curve (b3);

        const float e0 = decimate (down1Even, down1Odd, c0, c1);
        const float e1 = decimate (down1Even, down1Odd, c2, c3);
        return decimate (down2Even, down2Odd, e0, e1);
    }

    // process() for each of x[0..n), n at most ShaperBlockScratch::maxBlock, with the same
    // arithmetic in the same order, stage by stage over the block. The curve at high-rate
    // sample m of the 2x stream (two per input sample) uses gain2x[m] and norm2x[m]; those
    // arrays need ShaperKernels::padding floats after 2n, out as many after n.
    void processBlock (const float* x, int n, float* out, const ShaperKernels::Kernels& kernels, ShaperKernels::Curve curve,
                       const float* gain2x, const float* norm2x, ShaperBlockScratch& scratch) noexcept;

private:
    // A delay line whose index 0 is the newest sample. Every sample is stored twice, half a
    // buffer apart, so the newest N samples are always contiguous and nothing is shifted.
    template <int N>
    struct Line
    {
        std::array<float, (std::size_t) (2 * N)> data {};
        int newest = 0;

        void clear() noexcept
        {
            data.fill (0.0f);
            newest = 0;
        }

        void push (float s) noexcept
        {
            newest = (newest == 0 ? N : newest) - 1;
            data[(std::size_t) newest] = s;
            data[(std::size_t) (newest + N)] = s;
        }

        const float* window() const noexcept { return data.data() + newest; }

        // Refills the line from values[0..N-1], newest first.
        void assign (const float* values) noexcept
        {
            newest = 0;
            for (int k = 0; k < N; ++k)
                data[(std::size_t) k] = data[(std::size_t) (k + N)] = values[k];
        }
    };

    static void interpolate (Line<tapCount>& line, float s, float& direct, float& interpolated) noexcept
    {
        line.push (s);
        const float* l = line.window();
        direct = l[8];
        interpolated = 2.0f * symmetricFir (l);
    }

    static float decimate (Line<tapCount>& even, Line<9>& odd, float w0, float w1) noexcept
    {
        even.push (w0);
        odd.push (w1);
        return symmetricFir (even.window()) + 0.5f * odd.window()[8];
    }

    Line<tapCount> up1, up2, down1Even, down2Even;
    Line<9> down1Odd, down2Odd;
};
} // namespace Oversampling

#ifdef QUORVEL_SHAPER_OPTIONS_PUSHED
    #pragma GCC pop_options
    #undef QUORVEL_SHAPER_OPTIONS_PUSHED
#endif
