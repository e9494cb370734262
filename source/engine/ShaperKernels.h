#pragma once

#include <vector>

// The oversampled shaper's stages over whole blocks: each output of a stage depends only on
// that stage's inputs, so a block of them is computed side by side. Streams are arrays with
// their history in front: in[k - i] for i up to 15 (8 for odd decimator lines) must be readable.
// Vector kernels process whole vectors: outputs need ShaperKernels::padding writable floats
// after n, and inputs as many readable ones.
namespace ShaperKernels
{
constexpr int padding = 64;

// direct[k] = in[k - 8]; interpolated[k] = 2 x the folded 16-tap half-band sum over in[k - 15..k].
using Interpolate = void (*) (const float* in, int n, float* direct, float* interpolated);

// out[k] = the folded 16-tap sum over even[k - 15..k] + 0.5 x odd[k - 8].
using Decimate = void (*) (const float* even, const float* odd, int n, float* out);

// out[k] = curve (x[k]) with drive gain gain[k] and output gain norm[k].
using Curve = void (*) (const float* x, const float* gain, const float* norm, float* out, int n);

// out[2k] = a[k] and out[2k + 1] = b[k], for k below n.
using Interleave = void (*) (const float* a, const float* b, int n, float* out);

// even[k] = in[2k] and odd[k] = in[2k + 1], for k below n.
using Deinterleave = void (*) (const float* in, int n, float* even, float* odd);

struct Kernels
{
    const char* name;
    Interpolate interpolate;
    Decimate decimate;
    Curve limit, saturate, fold;
    Interleave interleave;
    Deinterleave deinterleave;
};

// The portable reference; the vector kernels match it exactly, except saturate, whose exp
// may differ by a few float steps (fused multiply-adds where the processor has them).
const Kernels& scalar();

// The kernels this processor can run, best first; the last is the scalar reference.
const std::vector<Kernels>& available();

const Kernels& best();
} // namespace ShaperKernels
