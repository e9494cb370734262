/*
 * Runs each sample through a damping filter, a drive curve at four times the rate, a DC blocker
 * and a fade gain, in that order. processSample refreshes the coefficients, which both channels
 * share, before it touches the channel's own filter and delay-line state. Call prepare first,
 * because the filter corners depend on the sample rate. The regen compensation is a separate,
 * stateless function of mode and drive.
 */
#pragma once

// A literal, unoptimised model of the feedback loop and its 4x shaper: delay lines shifted
// element by element, the full 16-tap sums written out, std::tanh, coefficients recomputed
// with pow and exp. The pipeline model feeds the wet signal through it on its way back into
// the memory.

#include "engine/FeedbackLoop.h" // ContentionMode

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

struct ShaperReference
{
    // Half of the symmetric half-band filter, outermost tap first.
    static constexpr std::array<float, 8> h { -0.00054928707f, 0.0021724424f, -0.005781667f, 0.01268236f,
                                              -0.02497573f, 0.047232497f, -0.09545007f, 0.31464425f };

    std::array<float, 16> up1 {}, up2 {}, down1Even {}, down2Even {};
    std::array<float, 9> down1Odd {}, down2Odd {};

    template <std::size_t N>
    static void push (std::array<float, N>& line, float s)
    {
        for (std::size_t k = N - 1; k > 0; --k)
            line[k] = line[k - 1];
        line[0] = s;
    }

    static float fir (const std::array<float, 16>& line)
    {
        // The eight taps sum to about 0.25 and each is used twice, so a constant 1 gives 0.5. That
        // is why interpolate doubles the result and decimate adds half of the odd sample.
        float sum = 0.0f;
        for (std::size_t k = 0; k < 8; ++k)
            sum += h[k] * (line[k] + line[15 - k]);
        return sum;
    }

    static void interpolate (std::array<float, 16>& line, float s, float& direct, float& between)
    {
        push (line, s);
        // Index 0 is the newest input, so this is the one from 8 pushes ago. The symmetric sum is
        // centred at 7.5, half a step later, which makes the pair run forward in time.
        direct = line[8];
        between = 2.0f * fir (line);
    }

    static float decimate (std::array<float, 16>& even, std::array<float, 9>& odd, float w0, float w1)
    {
        push (even, w0);
        push (odd, w1);
        // The even sum is centred 7.5 pairs back, which is exactly where the second sample of the
        // pair 8 steps back lies. Hence the odd line needs nine cells.
        return fir (even) + 0.5f * odd[8];
    }

    template <typename Curve>
    float process (float x, Curve&& curve)
    {
        float a0, a1, b0, b1, b2, b3;
        interpolate (up1, x, a0, a1);
        // up2 and down1 run twice per input and keep state, so the earlier half must go through
        // first.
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
};

struct FeedbackReference
{
    struct Channel
    {
        float lowpassState = 0.0f, highpassState = 0.0f, dcIn = 0.0f, dcOut = 0.0f;
        ShaperReference shaper;
    };

    std::array<Channel, 2> channels {};
    double sampleRate = 44100.0;
    float lastDamp = std::numeric_limits<float>::quiet_NaN();
    float lastDrive = std::numeric_limits<float>::quiet_NaN();
    ContentionMode lastMode = ContentionMode::saturate;
    bool dampIsHighpass = false;
    float dampCoeff = 0.0f;
    float dcCoeff = 0.9971f;
    float dampGain = 1.0f;
    float driveGain = 1.0f;
    float curveNorm = 1.0f;

    void prepare (double rate)
    {
        sampleRate = rate;
        // 20 Hz corner
        dcCoeff = (float) std::exp (-2.0 * 3.141592653589793 * 20.0 / rate);
        reset();
    }

    void reset()
    {
        channels = {};
        // NaN equals nothing, so the next updateCoefficients recomputes both groups whatever the
        // controls are.
        lastDamp = lastDrive = std::numeric_limits<float>::quiet_NaN();
        dampGain = 1.0f;
    }

    void updateCoefficients (float damp, float drive, ContentionMode mode)
    {
        if (! (damp == lastDamp))
        {
            lastDamp = damp;
            dampIsHighpass = damp > 0.0f;
            const double a = std::abs ((double) damp);
            const double start = dampIsHighpass ? 20.0 : 18000.0;
            const double mid = dampIsHighpass ? 4000.0 : 150.0;
            const double end = dampIsHighpass ? 16000.0 : 10.0;
            double fc;
            if (a <= 0.85)
            {
                fc = start * std::pow (mid / start, a);
                dampGain = 1.0f;
            }
            else
            {
                // Past 0.85 the corner heads for its end value while the gain fades. Damp -0.9
                // gives t = 1/3, a corner falling from 307.6 to 98.17 Hz and a gain of 2/3.
                const double t = (a - 0.85) / 0.15;
                const double f1 = start * std::pow (mid / start, 0.85);
                fc = f1 * std::pow (end / f1, t);
                dampGain = (float) (1.0 - t);
            }
            dampCoeff = (float) (1.0 - std::exp (-2.0 * 3.141592653589793 * fc / sampleRate));
        }

        if (! (drive == lastDrive) || mode != lastMode)
        {
            lastDrive = drive;
            lastMode = mode;
            const float d = std::clamp (drive, 0.0f, 1.0f);
            driveGain = 1.0f + d * (mode == ContentionMode::limit ? 6.0f : mode == ContentionMode::saturate ? 5.0f
                                                                                                            : 8.0f);
            // contentionCurve multiplies by curveNorm and reads driveGain and lastMode, so those
            // two are set and the old norm neutralised before the probe. Fold at drive 1 probes a
            // slope of 9 and gets the norm 1/9.
            curveNorm = 1.0f;
            const float c = contentionCurve (0.001f) / 0.001f;
            curveNorm = c > 1.0e-6f ? 1.0f / c : 1.0f;
        }
    }

    float contentionCurve (float x) const
    {
        const float k = driveGain;
        // Here drive lowers the ceiling and leaves the small-signal slope alone: at gain 7 the
        // output stays below 1.007 / 7, about 0.144.
        if (lastMode == ContentionMode::limit)
            return x / (std::abs (x) * k + 1.0f) * curveNorm;
        if (lastMode == ContentionMode::saturate)
            return std::tanh (x * k) * curveNorm;

        float v = x * k;
        for (int pass = 0; pass < 4 && (v > 1.0f || v < -1.0f); ++pass)
        {
            // One pass can reflect at both bounds, taking 4 off a large positive value: 16.5
            // becomes -14.5, then 12.5, and ends at 0.5 after four passes.
            if (v > 1.0f)
                v = 2.0f - v;
            if (v < -1.0f)
                v = -2.0f - v;
        }
        return std::clamp (v, -1.0f, 1.0f) * curveNorm;
    }

    float processSample (int channel, float input, float damp, float drive, ContentionMode mode)
    {
        updateCoefficients (damp, drive, mode);
        auto& s = channels[(std::size_t) channel];

        float y;
        if (dampIsHighpass)
        {
            s.highpassState += dampCoeff * (input - s.highpassState);
            y = input - s.highpassState;
        }
        else
        {
            s.lowpassState += dampCoeff * (input - s.lowpassState);
            y = s.lowpassState;
        }

        const float z = s.shaper.process (y, [this] (float x) { return contentionCurve (x); });
        const float o = z - s.dcIn + dcCoeff * s.dcOut;
        s.dcIn = z;
        // Stored before dampGain is applied, so the fade never enters the DC blocker's state.
        s.dcOut = o;
        return o * dampGain;
    }
};

// The loop gain the pipeline adds per feedback mode and curve, from the drive clamped to [0, 1].
inline float regenCompensationReference (bool blendFeedback, ContentionMode mode, float drive)
{
    // The clamp also keeps the fractional powers below away from negative bases, which would give
    // NaN.
    const float d = std::clamp (drive, 0.0f, 1.0f);
    if (blendFeedback)
    {
        if (mode == ContentionMode::limit)
            return 1.087f + 0.519f * d;
        if (mode == ContentionMode::saturate)
            return 0.99f + 0.133f * std::pow (d, 1.5f);
        return 0.991f + 0.145f * std::pow (d, 5.0f);
    }
    if (mode == ContentionMode::limit)
        return 1.083f + 0.197f * std::pow (d, 0.55f);
    if (mode == ContentionMode::saturate)
        return 1.0f + 0.087f * std::pow (d, 1.5f);
    return 1.0f;
}
