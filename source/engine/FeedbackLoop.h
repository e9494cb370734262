#pragma once

#include "engine/FastTanh.h"
#include "engine/Shaper4x.h"

#include <array>
#include <cmath>
#include <limits>

// The curve the feedback loop drives its signal into; the numbers are the "clip mode" choices.
enum class ContentionMode
{
    limit = 0,
    saturate = 1,
    fold = 2
};

// Colours the wet signal on its way back into the memory: one-pole damping (low-pass for
// negative damp, high-pass for positive), a 4x oversampled contention curve, a 20 Hz DC
// blocker and a fade that silences the loop as damp approaches +-1. Coefficients are shared
// by both channels; filter, DC and shaper states are per channel.
class FeedbackLoop
{
public:
    struct Channel
    {
        float lowpassState = 0.0f;
        float highpassState = 0.0f;
        float dcIn = 0.0f;
        float dcOut = 0.0f;
        Oversampling::Shaper4x shaper;
    };

    static constexpr int maxChannels = 2;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    // Recomputes only what changed since the previous call; NaN always counts as a change.
    void updateCoefficients (float damp, float drive, ContentionMode mode) noexcept
    {
        // The comparisons stay inline: unchanged controls are the steady state.
        if (! (damp == lastDamp))
            updateDamping (damp);
        if (! (drive == lastDrive) || mode != lastMode)
            updateDrive (drive, mode);
    }

    float processSample (int channel, float input, float damp, float drive, ContentionMode mode) noexcept
    {
        updateCoefficients (damp, drive, mode);

        auto& state = channels[(size_t) channel];
        float y;
        if (dampIsHighpass)
        {
            state.highpassState += dampCoeff * (input - state.highpassState);
            y = input - state.highpassState;
        }
        else
        {
            state.lowpassState += dampCoeff * (input - state.lowpassState);
            y = state.lowpassState;
        }

        // One dispatch per sample, so the shaper inlines the curve it calls four times.
        float z;
        switch (lastMode)
        {
            case ContentionMode::limit: z = state.shaper.process (y, [this] (float x) noexcept { return limitCurve (x); }); break;
            case ContentionMode::fold: z = state.shaper.process (y, [this] (float x) noexcept { return foldCurve (x); }); break;
            case ContentionMode::saturate:
            default: z = state.shaper.process (y, [this] (float x) noexcept { return saturateCurve (x); }); break;
        }

        const float o = z - state.dcIn + dcCoeff * state.dcOut;
        state.dcIn = z;
        state.dcOut = o;
        return o * dampGain;
    }

    // The curve selected by lastMode, normalised to unit slope at small signals.
    float contentionCurve (float x) const noexcept
    {
        switch (lastMode)
        {
            case ContentionMode::limit: return limitCurve (x);
            case ContentionMode::fold: return foldCurve (x);
            case ContentionMode::saturate:
            default: return saturateCurve (x);
        }
    }

    float limitCurve (float x) const noexcept { return x / (std::abs (x) * driveGain + 1.0f) * curveNorm; }

    float saturateCurve (float x) const noexcept { return fastTanh (x * driveGain) * curveNorm; }

    float foldCurve (float x) const noexcept
    {
        float v = x * driveGain;
        // Four passes fold inputs up to about +-17 exactly; anything larger ends clamped.
        for (int pass = 0; pass < 4 && (v > 1.0f || v < -1.0f); ++pass)
        {
            if (v > 1.0f)
                v = 2.0f - v;
            if (v < -1.0f)
                v = -2.0f - v;
        }
        v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        return v * curveNorm;
    }

    std::array<Channel, maxChannels> channels;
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

private:
    void updateDamping (float damp) noexcept;
    void updateDrive (float drive, ContentionMode mode) noexcept;
};

// Extra loop gain that keeps the memory's sustain at a given regen roughly the same across
// feedback modes, contention curves and drive; drive is clamped to [0, 1].
float regenCompensation (bool blendFeedback, ContentionMode mode, float drive) noexcept;
