#pragma once

#include "engine/ContentionCurves.h"
#include "engine/Shaper4x.h"
#include "engine/StereoShaper4x.h"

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
#if QUORVEL_STEREO_SHAPER
        if (stereoShaping)
        {
            stereoShaper.store (channels[0].shaper, channels[1].shaper);
            stereoShaping = false;
        }
#endif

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

    // Both channels of one sample: exactly what processSample gives for channel 0 and then
    // channel 1, with the two shapers run side by side.
    void processStereo (float& left, float& right, float damp, float drive, ContentionMode mode) noexcept
    {
#if QUORVEL_STEREO_SHAPER
        updateCoefficients (damp, drive, mode);
        if (! stereoShaping)
        {
            stereoShaper.load (channels[0].shaper, channels[1].shaper);
            stereoShaping = true;
        }

        const float y0 = damped (channels[0], left);
        const float y1 = damped (channels[1], right);
        const __m128 y = _mm_setr_ps (y0, y1, 0.0f, 0.0f);

        __m128 z;
        switch (lastMode)
        {
            case ContentionMode::limit: z = stereoShaper.process (y, [this] (__m128 x) noexcept { return limitCurve (x); }); break;
            case ContentionMode::fold: z = stereoShaper.process (y, [this] (__m128 x) noexcept { return foldCurve (x); }); break;
            case ContentionMode::saturate:
            default: z = stereoShaper.process (y, [this] (__m128 x) noexcept { return saturateCurve (x); }); break;
        }

        alignas (16) float zs[4];
        _mm_store_ps (zs, z);
        left = dcBlocked (channels[0], zs[0]);
        right = dcBlocked (channels[1], zs[1]);
#else
        left = processSample (0, left, damp, drive, mode);
        right = processSample (1, right, damp, drive, mode);
#endif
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

#if QUORVEL_STEREO_SHAPER
    // The curves lane by lane, with the same operations as the scalar ones.
    __m128 limitCurve (__m128 x) const noexcept
    {
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
        const __m128 denominator = _mm_add_ps (_mm_mul_ps (magnitude, _mm_set1_ps (driveGain)), _mm_set1_ps (1.0f));
        return _mm_mul_ps (_mm_div_ps (x, denominator), _mm_set1_ps (curveNorm));
    }

    __m128 saturateCurve (__m128 x) const noexcept
    {
        alignas (16) float v[4];
        _mm_store_ps (v, _mm_mul_ps (x, _mm_set1_ps (driveGain)));
        return _mm_mul_ps (_mm_setr_ps (fastTanh (v[0]), fastTanh (v[1]), 0.0f, 0.0f), _mm_set1_ps (curveNorm));
    }

    __m128 foldCurve (__m128 x) const noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 minusOne = _mm_set1_ps (-1.0f);
        auto select = [] (__m128 mask, __m128 a, __m128 b) { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };

        // A pass that starts within [-1, 1] changes nothing, so running on while either lane
        // is outside gives each lane exactly the scalar loop's result.
        __m128 v = _mm_mul_ps (x, _mm_set1_ps (driveGain));
        for (int pass = 0; pass < 4; ++pass)
        {
            const __m128 above = _mm_cmpgt_ps (v, one);
            if (_mm_movemask_ps (_mm_or_ps (above, _mm_cmplt_ps (v, minusOne))) == 0)
                break;
            v = select (above, _mm_sub_ps (_mm_set1_ps (2.0f), v), v);
            v = select (_mm_cmplt_ps (v, minusOne), _mm_sub_ps (_mm_set1_ps (-2.0f), v), v);
        }
        v = select (_mm_cmplt_ps (v, minusOne), minusOne, select (_mm_cmpgt_ps (v, one), one, v));
        return _mm_mul_ps (v, _mm_set1_ps (curveNorm));
    }
#endif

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

#if QUORVEL_STEREO_SHAPER
    // While stereo processing runs, the shapers' histories live here instead of in channels.
    Oversampling::StereoShaper4x stereoShaper;
    bool stereoShaping = false;
#endif

    void updateDamping (float damp) noexcept;
    void updateDrive (float drive, ContentionMode mode) noexcept;
};

// Extra loop gain that keeps the memory's sustain at a given regen roughly the same across
// feedback modes, contention curves and drive; drive is clamped to [0, 1].
float regenCompensation (bool blendFeedback, ContentionMode mode, float drive) noexcept;
