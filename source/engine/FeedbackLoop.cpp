#include "engine/FeedbackLoop.h"

#include <algorithm>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Beyond this damp amount the corner keeps moving while the loop fades out.
constexpr double fadeStart = 0.85;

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
#if QUORVEL_STEREO_SHAPER
    stereoShaper.reset();
    stereoShaping = false;
#endif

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
        corner = corners.start * std::pow (corners.mid / corners.start, amount);
        dampGain = 1.0f;
    }
    else
    {
        const double t = (amount - fadeStart) / (1.0 - fadeStart);
        const double fadeCorner = corners.start * std::pow (corners.mid / corners.start, fadeStart);
        corner = fadeCorner * std::pow (corners.end / fadeCorner, t);
        dampGain = (float) (1.0 - t);
    }

    dampCoeff = (float) (1.0 - std::exp (-twoPi * corner / sampleRate));
}

void FeedbackLoop::updateDrive (float drive, ContentionMode mode) noexcept
{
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
    curveNorm = 1.0f;
    const float slope = contentionCurve (probe) / probe;
    curveNorm = slope > 1.0e-6f ? 1.0f / slope : 1.0f;
}

float regenCompensation (bool blendFeedback, ContentionMode mode, float drive) noexcept
{
    const float d = clampDrive (drive);

    if (blendFeedback)
    {
        switch (mode)
        {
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
