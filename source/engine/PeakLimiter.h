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
        const float k = peak > envelope ? attack : release;
        envelope = k * envelope + (1.0f - k) * peak;

        const float gain = envelope > threshold ? threshold / envelope : 1.0f;
        left = std::clamp (left * gain, -ceiling, ceiling);
        right = std::clamp (right * gain, -ceiling, ceiling);
    }

    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
};
