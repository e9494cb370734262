#pragma once

#include "engine/ContentionCurves.h"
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
        const float y = damped (state, input);

        // One dispatch per sample, so the shaper inlines the curve it calls four times.
        float z;
        switch (lastMode)
        {
            case ContentionMode::limit: z = state.shaper.process (y, [this] (float x) noexcept { return limitCurve (x); }); break;
            case ContentionMode::fold: z = state.shaper.process (y, [this] (float x) noexcept { return foldCurve (x); }); break;
            case ContentionMode::saturate:
            default: z = state.shaper.process (y, [this] (float x) noexcept { return saturateCurve (x); }); break;
        }

        return dcBlocked (state, z);
    }

    static constexpr int maxBlock = Oversampling::ShaperBlockScratch::maxBlock;

    // A block of samples (at most maxBlock) of one or two channels in place (right may be
    // null): exactly what processSample gives sample by sample, with per-sample damp and
    // drive, the shaper's stages run over the whole block.
    void processBlock (float* left, float* right, int numSamples, const float* damp, const float* drive, ContentionMode mode) noexcept;

    // The kernels the block shaper uses (tests compare every set the processor has).
    void setShaperKernels (const ShaperKernels::Kernels& k) noexcept { shaperKernels = &k; }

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

    float limitCurve (float x) const noexcept { return ContentionCurves::limit (x, driveGain, curveNorm); }
    float saturateCurve (float x) const noexcept { return ContentionCurves::saturate (x, driveGain, curveNorm); }
    float foldCurve (float x) const noexcept { return ContentionCurves::fold (x, driveGain, curveNorm); }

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
    static float damped (Channel& state, float input, bool highpass, float coeff) noexcept
    {
        if (highpass)
        {
            state.highpassState += coeff * (input - state.highpassState);
            return input - state.highpassState;
        }
        state.lowpassState += coeff * (input - state.lowpassState);
        return state.lowpassState;
    }

    float damped (Channel& state, float input) const noexcept { return damped (state, input, dampIsHighpass, dampCoeff); }

    float dcBlocked (Channel& state, float z, float gain) const noexcept
    {
        const float o = z - state.dcIn + dcCoeff * state.dcOut;
        state.dcIn = z;
        state.dcOut = o;
        return o * gain;
    }

    float dcBlocked (Channel& state, float z) const noexcept { return dcBlocked (state, z, dampGain); }

    // Per-sample coefficients of the block being processed, and the shaper's working space.
    struct BlockCoefficients
    {
        std::array<float, maxBlock> dampCoeff {};
        std::array<float, maxBlock> dampGain {};
        std::array<bool, maxBlock> highpass {};
        alignas (64) std::array<float, 2 * maxBlock + ShaperKernels::padding> driveGain2x {};
        alignas (64) std::array<float, 2 * maxBlock + ShaperKernels::padding> curveNorm2x {};
        alignas (64) std::array<float, 2 * maxBlock> damped {};
        alignas (64) std::array<std::array<float, maxBlock + ShaperKernels::padding>, 2> shaped {};
    };
    BlockCoefficients block;
    Oversampling::ShaperBlockScratch shaperScratch;
    const ShaperKernels::Kernels* shaperKernels = &ShaperKernels::best();

    void updateDamping (float damp) noexcept;
    void updateDrive (float drive, ContentionMode mode) noexcept;
};

// Extra loop gain that keeps the memory's sustain at a given regen roughly the same across
// feedback modes, contention curves and drive; drive is clamped to [0, 1].
float regenCompensation (bool blendFeedback, ContentionMode mode, float drive) noexcept;
