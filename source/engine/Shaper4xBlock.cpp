#include "engine/Shaper4x.h"

#include <algorithm>

namespace Oversampling
{
namespace
{
// A line's newest samples, newest first, into the history slots in front of a stream.
void history (const float* window, float* streamStart, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        streamStart[-1 - i] = window[i];
}

// The last N samples of a stream, newest first, back into a line.
template <int N, typename Line>
void keep (Line& line, const float* stream, int length) noexcept
{
    float newestFirst[(std::size_t) N];
    for (int i = 0; i < N; ++i)
        newestFirst[i] = stream[length - 1 - i];
    line.assign (newestFirst);
}
} // namespace

void Shaper4x::processBlock (const float* x, int n, float* out, const ShaperKernels::Kernels& kernels, ShaperKernels::Curve curve,
                             const float* gain2x, const float* norm2x, ShaperBlockScratch& s) noexcept
{
    // First interpolator: x with up1's 15 previous inputs in front.
    float* input = s.input.data() + 15;
    history (up1.window(), input, 15);
    std::copy (x, x + n, input);
    kernels.interpolate (input, n, s.up1Direct.data(), s.up1Interpolated.data());

    // Second interpolator on the 2x stream (direct, interpolated, direct, ...).
    float* twice = s.twice.data() + 15;
    history (up2.window(), twice, 15);
    kernels.interleave (s.up1Direct.data(), s.up1Interpolated.data(), n, twice);
    kernels.interpolate (twice, 2 * n, s.up2Direct.data(), s.up2Interpolated.data());

    // The curve on the 4x samples: direct ones feed the first decimator's even line,
    // interpolated ones its odd line.
    float* even1 = s.down1Even.data() + 15;
    float* odd1 = s.down1Odd.data() + 8;
    history (down1Even.window(), even1, 15);
    history (down1Odd.window(), odd1, 8);
    curve (s.up2Direct.data(), gain2x, norm2x, even1, 2 * n);
    curve (s.up2Interpolated.data(), gain2x, norm2x, odd1, 2 * n);
    kernels.decimate (even1, odd1, 2 * n, s.down1Out.data());

    float* even2 = s.down2Even.data() + 15;
    float* odd2 = s.down2Odd.data() + 8;
    history (down2Even.window(), even2, 15);
    history (down2Odd.window(), odd2, 8);
    kernels.deinterleave (s.down1Out.data(), n, even2, odd2);
    kernels.decimate (even2, odd2, n, out);

    keep<tapCount> (up1, input, n);
    keep<tapCount> (up2, twice, 2 * n);
    keep<tapCount> (down1Even, even1, 2 * n);
    keep<9> (down1Odd, odd1, 2 * n);
    keep<tapCount> (down2Even, even2, n);
    keep<9> (down2Odd, odd2, n);
}
} // namespace Oversampling
