#pragma once

#include <algorithm>
#include <cmath>

// Stereo-linked peak limiter (1 ms attack, 100 ms release envelope) followed by a hard clip,
// so the host never sees more than +-0.99.
class PeakLimiter
{
public:
    static constexpr float threshold = 0.95f;
    static constexpr float ceiling = 0.99f;

    void prepare (double sampleRate) noexcept
    {
        attack = (float) std::exp (-1.0 / (0.001 * sampleRate));
        release = (float) std::exp (-1.0 / (0.1 * sampleRate));
        reset();
    }

    void reset() noexcept { envelope = 0.0f; }

    void process (float& left, float& right) noexcept
    {
        const float peak = std::max (std::abs (left), std::abs (right));
        // envelope = k * envelope + (1 - k) * peak, k the attack or the release: both are
        // computed while the comparison is pending, as the envelope's recursion is the path
        // every sample waits on.
        const float rising = attack * envelope + (1.0f - attack) * peak;
        const float falling = release * envelope + (1.0f - release) * peak;
        envelope = peak > envelope ? rising : falling;

        const float gain = envelope > threshold ? threshold / envelope : 1.0f;
        // min and max rather than clamp: the same result, without branches.
        left = std::min (std::max (left * gain, -ceiling), ceiling);
        right = std::min (std::max (right * gain, -ceiling), ceiling);
    }

    // process() for each pair of left[0..count) and right[0..count), written to outLeft and
    // outRight (which may be left and right).
    void processBlock (const float* left, const float* right, float* outLeft, float* outRight, int count) noexcept
    {
        // The envelope stays in a register: the stores to the samples could alias it.
        PeakLimiter local = *this;
        for (int i = 0; i < count; ++i)
        {
            float l = left[i], r = right[i];
            local.process (l, r);
            outLeft[i] = l;
            outRight[i] = r;
        }
        envelope = local.envelope;
    }

    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
};
