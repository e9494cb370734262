/*
 * Turns damp and drive controls into filter and curve coefficients, and runs one or two channels
 * of the wet signal through damping, the oversampled curve, the DC blocker and the fade. Blocks go
 * through in separate passes: coefficients are first spread into per-sample arrays, then each
 * stage processes the whole block before the next starts. Filter and DC states carry over between
 * calls, so blocks must arrive in signal order. Preparing comes first, because the coefficients
 * depend on the sample rate.
 */
#include "engine/FeedbackLoop.h"

#include <algorithm>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Beyond this damp amount the corner keeps moving while the loop fades out.
constexpr double fadeStart = 0.85;

// Corner frequencies in Hz. The sweep heads from start towards mid but leaves that curve at
// fadeStart, then runs to end at full damp, so mid itself is not reached: the low-pass turns off
// at about 308 Hz, not 150.
struct Corners
{
    double start, mid, end;
};

constexpr Corners lowpassCorners { 18000.0, 150.0, 10.0 };
constexpr Corners highpassCorners { 20.0, 4000.0, 16000.0 };

float clampDrive (float drive) noexcept
{
    return std::clamp (drive, 0.0f, 1.0f);
}
} // namespace

void FeedbackLoop::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // 20 Hz corner: exp (-2 pi 20 / fs).
    dcCoeff = (float) std::exp (-125.66371 / sampleRate);
    // Besides clearing the states, this invalidates lastDamp, so the damping coefficient is
    // recomputed for the new rate even if damp stays the same.
    reset();
}

void FeedbackLoop::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel.lowpassState = channel.highpassState = 0.0f;
        channel.dcIn = channel.dcOut = 0.0f;
        channel.shaper.reset();
    }

    // NaN equals nothing, so the next updateCoefficients recomputes both sets. lastMode needs no
    // reset, as the drive comparison alone forces the update.
    lastDamp = std::numeric_limits<float>::quiet_NaN();
    lastDrive = std::numeric_limits<float>::quiet_NaN();
    dampGain = 1.0f;
}

void FeedbackLoop::updateDamping (float damp) noexcept
{
    lastDamp = damp;
    dampIsHighpass = damp > 0.0f;
    const double amount = std::abs ((double) damp);
    const auto& corners = dampIsHighpass ? highpassCorners : lowpassCorners;

    double corner;
    if (amount <= fadeStart)
    {
        // Equal steps of damp give equal frequency ratios: damp -0.5 puts the low-pass at sqrt
        // (18000 * 150), about 1643 Hz.
        corner = corners.start * std::pow (corners.mid / corners.start, amount);
        dampGain = 1.0f;
    }
    else
    {
        // t runs from 0 at fadeStart to 1 at full damp. Starting from the corner the first branch
        // reaches there keeps the sweep continuous. At damp -0.925, t is 0.5: the gain is 0.5 and
        // the corner about 55 Hz.
        const double t = (amount - fadeStart) / (1.0 - fadeStart);
        const double fadeCorner = corners.start * std::pow (corners.mid / corners.start, fadeStart);
        corner = fadeCorner * std::pow (corners.end / fadeCorner, t);
        dampGain = (float) (1.0 - t);
    }

    dampCoeff = (float) (1.0 - std::exp (-twoPi * corner / sampleRate));
}

void FeedbackLoop::updateDrive (float drive, ContentionMode mode) noexcept
{
    // The unclamped value is stored, since updateCoefficients compares it with the caller's raw
    // drive.
    lastDrive = drive;
    lastMode = mode;
    const float d = clampDrive (drive);

    switch (mode)
    {
        case ContentionMode::limit: driveGain = 1.0f + d * 6.0f; break;
        case ContentionMode::fold: driveGain = 1.0f + d * 8.0f; break;
        case ContentionMode::saturate:
        default: driveGain = 1.0f + d * 5.0f; break;
    }

    // Measure the small-signal slope and normalise it to 1.
    constexpr float probe = 0.001f;
    // contentionCurve multiplies by curveNorm, so it must be 1 while probing; lastMode and
    // driveGain must already be the new ones. Fold at full drive has gain 9, measures a slope of 9
    // and gets a norm of 1/9.
    curveNorm = 1.0f;
    const float slope = contentionCurve (probe) / probe;
    curveNorm = slope > 1.0e-6f ? 1.0f / slope : 1.0f;
}

void FeedbackLoop::processBlock (float* left, float* right, int numSamples, const float* damp, const float* drive,
                                 ContentionMode mode) noexcept
{
    // Samples past maxBlock are left unprocessed, so callers must split longer blocks.
    const int n = std::min (numSamples, maxBlock);
    for (int k = 0; k < n;)
    {
        updateCoefficients (damp[k], drive[k], mode);
        // Held controls, the usual case, keep the coefficients: they are filled a run at a time.
        int end = k + 1;
        // A NaN control never equals itself, so its run ends after one sample.
        while (end < n && damp[end] == damp[k] && drive[end] == drive[k])
            ++end;
        const auto from = (std::ptrdiff_t) k, to = (std::ptrdiff_t) end;
        std::fill (block.dampCoeff.begin() + from, block.dampCoeff.begin() + to, dampCoeff);
        std::fill (block.dampGain.begin() + from, block.dampGain.begin() + to, dampGain);
        std::fill (block.highpass.begin() + from, block.highpass.begin() + to, dampIsHighpass);
        // The curve's inputs hold two entries per input sample: sample k fills 2k and 2k + 1.
        std::fill (block.driveGain2x.begin() + 2 * from, block.driveGain2x.begin() + 2 * to, driveGain);
        std::fill (block.curveNorm2x.begin() + 2 * from, block.curveNorm2x.begin() + 2 * to, curveNorm);
        k = end;
    }

    ShaperKernels::Curve curve;
    switch (lastMode)
    {
        case ContentionMode::limit: curve = shaperKernels->limit; break;
        case ContentionMode::fold: curve = shaperKernels->fold; break;
        case ContentionMode::saturate:
        default: curve = shaperKernels->saturate; break;
    }

    // The filters are recursive, one chain per channel: both channels go through each pass
    // together so the two chains overlap, with their states in locals.
    const int channelCount = right != nullptr ? 2 : 1;
    float* io[2] = { left, right };
    float* dampedOut[2] = { block.damped.data(), block.damped.data() + maxBlock };
    {
        Channel& l = channels[0];
        Channel& r = channels[1];
        float lowL = l.lowpassState, highL = l.highpassState, lowR = r.lowpassState, highR = r.highpassState;
        for (int k = 0; k < n; ++k)
        {
            const auto i = (size_t) k;
            const float coeff = block.dampCoeff[i];
            const float xL = left[k];
            const float xR = right != nullptr ? right[k] : 0.0f;
            // Only the selected filter's state moves; the other holds its value until damp changes
            // sign.
            if (block.highpass[i])
            {
                highL += coeff * (xL - highL);
                highR += coeff * (xR - highR);
                dampedOut[0][k] = xL - highL;
                dampedOut[1][k] = xR - highR;
            }
            else
            {
                lowL += coeff * (xL - lowL);
                lowR += coeff * (xR - lowR);
                dampedOut[0][k] = lowL;
                dampedOut[1][k] = lowR;
            }
        }
        l.lowpassState = lowL;
        l.highpassState = highL;
        // In mono the right chain ran on zeros, so its result is dropped and the right channel's
        // states stay as they were.
        if (channelCount == 2)
        {
            r.lowpassState = lowR;
            r.highpassState = highR;
        }
    }

    for (int c = 0; c < channelCount; ++c)
        channels[(size_t) c].shaper.processBlock (dampedOut[c], n, block.shaped[(size_t) c].data(), *shaperKernels, curve,
                                                  block.driveGain2x.data(), block.curveNorm2x.data(), shaperScratch);

    {
        Channel& l = channels[0];
        Channel& r = channels[1];
        float inL = l.dcIn, outL = l.dcOut, inR = r.dcIn, outR = r.dcOut;
        const float* zL = block.shaped[0].data();
        const float* zR = block.shaped[1].data();
        // Locals: the stores into the signal could alias the members as far as the compiler knows.
        const float coefficient = dcCoeff;
        const float* gains = block.dampGain.data();
        for (int k = 0; k < n; ++k)
        {
            const auto i = (size_t) k;
            const float oL = zL[i] - inL + coefficient * outL;
            const float oR = zR[i] - inR + coefficient * outR;
            inL = zL[i];
            outL = oL;
            inR = zR[i];
            outR = oR;
            // The fade is applied after outL and outR are taken, so it stays out of the DC
            // blocker's recursion.
            const float gain = gains[i];
            io[0][k] = oL * gain;
            if (channelCount == 2)
                io[1][k] = oR * gain;
        }
        l.dcIn = inL;
        l.dcOut = outL;
        if (channelCount == 2)
        {
            r.dcIn = inR;
            r.dcOut = outR;
        }
    }
}

float regenCompensation (bool blendFeedback, ContentionMode mode, float drive) noexcept
{
    // The clamp also keeps pow defined: a negative base with a fractional exponent would give NaN.
    const float d = clampDrive (drive);

    if (blendFeedback)
    {
        switch (mode)
        {
            // At drive 0.5 this gives 1.087 + 0.2595, about 1.35.
            case ContentionMode::limit: return 1.087f + 0.519f * d;
            case ContentionMode::fold: return 0.991f + 0.145f * std::pow (d, 5.0f);
            case ContentionMode::saturate:
            default: return 0.99f + 0.133f * std::pow (d, 1.5f);
        }
    }

    switch (mode)
    {
        case ContentionMode::limit: return 1.083f + 0.197f * std::pow (d, 0.55f);
        case ContentionMode::fold: return 1.0f;
        case ContentionMode::saturate:
        default: return 1.0f + 0.087f * std::pow (d, 1.5f);
    }
}
