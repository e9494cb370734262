#pragma once

#include "engine/Shaper4x.h"

#if defined(__SSE2__) || defined(_M_X64)
    #define QUORVEL_STEREO_SHAPER 1
    #include <emmintrin.h>
#else
    #define QUORVEL_STEREO_SHAPER 0
#endif

#if QUORVEL_STEREO_SHAPER
namespace Oversampling
{
// Two Shaper4x side by side in lanes 0 (left) and 1 (right) of SSE registers: the same
// operations in the same order as Shaper4x, so each lane gives exactly what a Shaper4x fed
// that channel gives. Lines hold (left, right) pairs, pushed and read 8 bytes at a time so
// every read is forwarded from the store that wrote it.
class StereoShaper4x
{
public:
    void reset() noexcept
    {
        up1.clear();
        up2.clear();
        down1Even.clear();
        down1Odd.clear();
        down2Even.clear();
        down2Odd.clear();
    }

    // Takes over the histories of two mono shapers, or hands them back.
    void load (const Shaper4x& left, const Shaper4x& right) noexcept
    {
        up1.load (left.up1, right.up1);
        up2.load (left.up2, right.up2);
        down1Even.load (left.down1Even, right.down1Even);
        down1Odd.load (left.down1Odd, right.down1Odd);
        down2Even.load (left.down2Even, right.down2Even);
        down2Odd.load (left.down2Odd, right.down2Odd);
    }

    void store (Shaper4x& left, Shaper4x& right) const noexcept
    {
        up1.store (left.up1, right.up1);
        up2.store (left.up2, right.up2);
        down1Even.store (left.down1Even, right.down1Even);
        down1Odd.store (left.down1Odd, right.down1Odd);
        down2Even.store (left.down2Even, right.down2Even);
        down2Odd.store (left.down2Odd, right.down2Odd);
    }

    // x holds (left, right) in lanes 0 and 1; curve maps such a register lane by lane and is
    // called four times in high-rate time order. Returns the outputs in lanes 0 and 1.
    template <typename Curve>
    __m128 process (__m128 x, Curve&& curve) noexcept
    {
        __m128 a0, a1, b0, b1, b2, b3;
        interpolate (up1, x, a0, a1);
        interpolate (up2, a0, b0, b1);
        interpolate (up2, a1, b2, b3);

        const __m128 c0 = curve (b0);
        const __m128 c1 = curve (b1);
        const __m128 c2 = curve (b2);
        const __m128 c3 = curve (b3);

        const __m128 e0 = decimate (down1Even, down1Odd, c0, c1);
        const __m128 e1 = decimate (down1Even, down1Odd, c2, c3);
        return decimate (down2Even, down2Odd, e0, e1);
    }

private:
    static constexpr int tapCount = Shaper4x::tapCount;

    template <int N>
    struct Line
    {
        alignas (16) std::array<float, (std::size_t) (4 * N)> data {}; // pairs, every pair stored twice; 8-byte pair access
        int newest = 0;

        void clear() noexcept
        {
            data.fill (0.0f);
            newest = 0;
        }

        void push (__m128 s) noexcept
        {
            newest = (newest == 0 ? N : newest) - 1;
            _mm_store_sd (reinterpret_cast<double*> (data.data() + 2 * newest), _mm_castps_pd (s));
            _mm_store_sd (reinterpret_cast<double*> (data.data() + 2 * (newest + N)), _mm_castps_pd (s));
        }

        // Pair k of the window: the (left, right) samples k steps back.
        __m128 at (int k) const noexcept
        {
            return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (data.data() + 2 * (newest + k))));
        }

        void load (const Shaper4x::Line<N>& left, const Shaper4x::Line<N>& right) noexcept
        {
            newest = 0;
            for (int k = 0; k < N; ++k)
            {
                const auto i = (std::size_t) (2 * k);
                data[i] = data[i + 2 * N] = left.window()[k];
                data[i + 1] = data[i + 1 + 2 * N] = right.window()[k];
            }
        }

        void store (Shaper4x::Line<N>& left, Shaper4x::Line<N>& right) const noexcept
        {
            float l[(std::size_t) N], r[(std::size_t) N];
            for (int k = 0; k < N; ++k)
            {
                l[k] = data[(std::size_t) (2 * (newest + k))];
                r[k] = data[(std::size_t) (2 * (newest + k) + 1)];
            }
            left.assign (l);
            right.assign (r);
        }
    };

    // Shaper4x::symmetricFir, lane by lane.
    static __m128 symmetricFir (const Line<tapCount>& line) noexcept
    {
        __m128 partial[4];
        for (int k = 0; k < 4; ++k)
        {
            const __m128 outerTap = _mm_set1_ps (Shaper4x::taps[(std::size_t) k]);
            const __m128 innerTap = _mm_set1_ps (Shaper4x::taps[(std::size_t) k + 4]);
            partial[k] = _mm_add_ps (_mm_mul_ps (outerTap, _mm_add_ps (line.at (k), line.at (tapCount - 1 - k))),
                                     _mm_mul_ps (innerTap, _mm_add_ps (line.at (k + 4), line.at (tapCount - 5 - k))));
        }
        return _mm_add_ps (_mm_add_ps (partial[0], partial[2]), _mm_add_ps (partial[1], partial[3]));
    }

    static void interpolate (Line<tapCount>& line, __m128 s, __m128& direct, __m128& interpolated) noexcept
    {
        line.push (s);
        direct = line.at (8);
        interpolated = _mm_mul_ps (_mm_set1_ps (2.0f), symmetricFir (line));
    }

    static __m128 decimate (Line<tapCount>& even, Line<9>& odd, __m128 w0, __m128 w1) noexcept
    {
        even.push (w0);
        odd.push (w1);
        return _mm_add_ps (symmetricFir (even), _mm_mul_ps (_mm_set1_ps (0.5f), odd.at (8)));
    }

    Line<tapCount> up1, up2, down1Even, down2Even;
    Line<9> down1Odd, down2Odd;
};
} // namespace Oversampling
#endif
