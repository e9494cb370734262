#include "engine/BlockPipeline.h"

#include "DefaultControls.h"
#include "engine/FeedbackLoop.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

// Corner frequency that a one-pole coefficient 1 - exp (-2 pi fc / fs) stands for.
double cornerOf (const FeedbackLoop& loop)
{
    return -std::log (1.0 - (double) loop.dampCoeff) * fs / (2.0 * juce::MathConstants<double>::pi);
}

FeedbackLoop preparedLoop()
{
    FeedbackLoop loop;
    loop.prepare (fs);
    return loop;
}
} // namespace

TEST (FeedbackLoop, damp_moves_the_corner_exponentially_and_fades_the_loop_beyond_0_85)
{
    struct Case
    {
        float damp;
        bool highpass;
        double cornerHz;
        float gain;
    };
    const Case cases[] {
        { 0.0f, false, 18000.0, 1.0f },
        { 1.0e-6f, true, 20.0, 1.0f },
        { -0.85f, false, 307.6, 1.0f },
        { 0.85f, true, 1806.8, 1.0f },
        { -0.9f, false, 98.17, 2.0f / 3.0f },
        { 0.9f, true, 3738.0, 2.0f / 3.0f },
        { -1.0f, false, 10.0, 0.0f },
        { 1.0f, true, 16000.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.damp);
        auto loop = preparedLoop();
        loop.updateCoefficients (c.damp, 0.0f, ContentionMode::limit);
        EXPECT_EQ (loop.dampIsHighpass, c.highpass);
        EXPECT_NEAR (cornerOf (loop), c.cornerHz, c.cornerHz * 0.002);
        EXPECT_NEAR (loop.dampGain, c.gain, 1.0e-5f);
    }
}

TEST (FeedbackLoop, damp_at_either_end_silences_the_loop_whatever_the_input)
{
    for (const float damp : { -1.0f, 1.0f })
    {
        SCOPED_TRACE (damp);
        auto loop = preparedLoop();
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (loop.processSample (0, i % 2 == 0 ? 0.9f : -0.7f, damp, 1.0f, ContentionMode::fold), 0.0f);
    }
}

TEST (FeedbackLoop, drive_gain_and_curve_norm_give_every_curve_unit_slope_at_small_signals)
{
    struct Case
    {
        ContentionMode mode;
        float drive;
        float driveGain;
        float curveNorm;
    };
    const Case cases[] {
        { ContentionMode::limit, 0.0f, 1.0f, 1.001f },
        { ContentionMode::saturate, 0.0f, 1.0f, 1.0f },
        { ContentionMode::fold, 0.0f, 1.0f, 1.0f },
        { ContentionMode::limit, 1.0f, 7.0f, 1.007f },
        { ContentionMode::saturate, 1.0f, 6.0f, 0.1666687f },
        { ContentionMode::fold, 1.0f, 9.0f, 1.0f / 9.0f },
        { ContentionMode::fold, 0.5f, 5.0f, 0.2f },
        { ContentionMode::limit, 3.0f, 7.0f, 1.007f }, // drive beyond 1 is clamped
        { ContentionMode::saturate, -1.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << (int) c.mode << " drive " << c.drive);
        auto loop = preparedLoop();
        loop.updateCoefficients (0.0f, c.drive, c.mode);
        EXPECT_FLOAT_EQ (loop.driveGain, c.driveGain);
        EXPECT_NEAR (loop.curveNorm, c.curveNorm, 2.0e-6f);
        EXPECT_NEAR (loop.contentionCurve (1.0e-4f) / 1.0e-4f, 1.0f, 0.01f);
    }
}

TEST (FeedbackLoop, curves_bend_differently_above_small_amplitudes)
{
    auto loop = preparedLoop();
    loop.updateCoefficients (0.0f, 0.0f, ContentionMode::limit);
    EXPECT_NEAR (loop.contentionCurve (1.0f), 1.001f / 2.0f, 1.0e-6f);
    EXPECT_NEAR (loop.contentionCurve (-3.0f), -1.001f * 3.0f / 4.0f, 1.0e-6f);

    loop.updateCoefficients (0.0f, 0.0f, ContentionMode::saturate);
    EXPECT_NEAR (loop.contentionCurve (1.0f), std::tanh (1.0f), 1.0e-6f);
    EXPECT_NEAR (loop.contentionCurve (100.0f), 1.0f, 1.0e-6f);
}

TEST (FeedbackLoop, fold_reflects_up_to_four_passes_then_clamps)
{
    struct Case
    {
        float input;
        float expected;
    };
    const Case cases[] {
        { 0.5f, 0.5f },
        { 1.5f, 0.5f },
        { 3.0f, -1.0f },
        { -2.5f, 0.5f },
        { -4.0f, 0.0f },
        { 16.5f, 0.5f },
        { 17.0f, 1.0f },
        { -12.5f, -0.5f },
        { 18.0f, 1.0f }, // a true fold would give 0; four passes leave 2, clamped
        // A negative input's first pass reflects only once, so it reaches the clamp sooner.
        { -16.5f, 1.0f },
        { 1.0e6f, 1.0f },
        { -1.0e6f, 1.0f },
    };

    auto loop = preparedLoop();
    loop.updateCoefficients (0.0f, 0.0f, ContentionMode::fold);
    ASSERT_FLOAT_EQ (loop.curveNorm, 1.0f);
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (loop.contentionCurve (c.input), c.expected) << "input " << c.input;

    // Drive 1 (gain 9): an input of 1 folds 9 down to 1 in two passes, times the norm 1/9.
    loop.updateCoefficients (0.0f, 1.0f, ContentionMode::fold);
    EXPECT_NEAR (loop.contentionCurve (1.0f), 1.0f / 9.0f, 1.0e-6f);
}

TEST (FeedbackLoop, changing_only_the_mode_recomputes_the_curve)
{
    auto loop = preparedLoop();
    loop.updateCoefficients (0.0f, 1.0f, ContentionMode::fold);
    loop.updateCoefficients (0.0f, 1.0f, ContentionMode::limit);
    EXPECT_EQ (loop.lastMode, ContentionMode::limit);
    EXPECT_FLOAT_EQ (loop.driveGain, 7.0f);
    EXPECT_NEAR (loop.curveNorm, 1.007f, 2.0e-6f);
}

TEST (FeedbackLoop, a_nan_parameter_does_not_stick)
{
    auto loop = preparedLoop();
    loop.processSample (0, 0.0f, std::nanf (""), std::nanf (""), ContentionMode::saturate);
    loop.processSample (0, 0.0f, -0.85f, 0.5f, ContentionMode::saturate);

    auto fresh = preparedLoop();
    fresh.updateCoefficients (-0.85f, 0.5f, ContentionMode::saturate);
    EXPECT_EQ (loop.dampCoeff, fresh.dampCoeff);
    EXPECT_EQ (loop.driveGain, fresh.driveGain);
    EXPECT_EQ (loop.curveNorm, fresh.curveNorm);
}

TEST (FeedbackLoop, channels_share_coefficients_but_not_state)
{
    auto loop = preparedLoop();
    float left = 0.0f;
    for (int i = 0; i < 64; ++i)
    {
        left += std::abs (loop.processSample (0, i == 0 ? 1.0f : 0.0f, -0.3f, 0.5f, ContentionMode::saturate));
        ASSERT_EQ (loop.processSample (1, 0.0f, -0.3f, 0.5f, ContentionMode::saturate), 0.0f);
    }
    EXPECT_GT (left, 0.1f);
}

TEST (FeedbackLoop, blocks_dc)
{
    auto loop = preparedLoop();
    float out = 1.0f;
    for (int i = 0; i < (int) fs; ++i)
        out = loop.processSample (0, 0.2f, 0.0f, 0.0f, ContentionMode::limit);
    EXPECT_NEAR (out, 0.0f, 1.0e-4f);
}

TEST (FeedbackLoop, reset_clears_states_and_invalidates_the_cached_coefficients)
{
    auto loop = preparedLoop();
    for (int i = 0; i < 100; ++i)
        loop.processSample (0, 0.5f, 1.0f, 0.5f, ContentionMode::fold);
    ASSERT_EQ (loop.dampGain, 0.0f);

    loop.reset();
    EXPECT_EQ (loop.dampGain, 1.0f);
    EXPECT_TRUE (std::isnan (loop.lastDamp));
    EXPECT_TRUE (std::isnan (loop.lastDrive));
    EXPECT_EQ (loop.channels[0].highpassState, 0.0f);
    EXPECT_EQ (loop.channels[0].dcIn, 0.0f);
    EXPECT_EQ (loop.processSample (0, 0.0f, 0.0f, 0.5f, ContentionMode::fold), 0.0f);
}

// What the regen compensation is for: at full regen the memory keeps what it was given, in
// every clip and feedback mode and at any drive, neither fading away nor running away. A
// half-second noise burst goes in, then silence; the wet output (blend 1, no damping) is the
// memory as the grains read it, one RMS level per second.
//
// Measured (48 kHz, seed 3): over seconds 2 to 9 the level stays 0 to +12 dB from its level in
// second 1, rising about 1 dB a second at most (overwrite, fold, drive 0) and not at all in the
// steadiest cases (blend, limit). The band allows 3 dB under and 15 dB over: a loop 15 % too
// strong leaves it (+20 dB by second 9), a memory that fades leaves it at the bottom. The band
// holds a sustain, not a gain of exactly one: at 85 % regen the level still stays within 2 dB.
TEST (RegenCompensation, at_full_regen_every_clip_and_feedback_mode_keeps_a_burst_in_memory)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int burstSamples = (int) (rate / 2);
    constexpr int seconds = 10;
    constexpr double lowestDb = -3.0;
    constexpr double highestDb = 15.0;

    for (const bool blendFeedback : { false, true })
        for (const auto mode : { ContentionMode::limit, ContentionMode::saturate, ContentionMode::fold })
            for (const float drive : { 0.0f, 0.5f, 1.0f })
            {
                SCOPED_TRACE (juce::String (blendFeedback ? "blend" : "overwrite") + " mode " + juce::String ((int) mode)
                              + " drive " + juce::String (drive));
                BlockPipeline pipeline;
                pipeline.setRandomSeed (3);
                pipeline.prepare (rate, 2);

                BlockParameters p = defaultControls();
                p.regen = 1.0f;
                p.blend = 1.0f;
                p.damp = 0.0f;
                p.drive = drive;
                p.contention = mode;
                p.blendFeedback = blendFeedback;

                juce::Random noise (17);
                std::vector<float> left (block), right (block);
                float* channels[] { left.data(), right.data() };
                std::vector<double> squares (seconds, 0.0);

                const int total = seconds * (int) rate;
                for (int start = 0; start < total; start += block)
                {
                    // The last block is cut short: the seconds are whole, the blocks are not.
                    const int n = std::min (block, total - start);
                    for (int k = 0; k < n; ++k)
                    {
                        const bool inBurst = start + k < burstSamples;
                        left[(size_t) k] = inBurst ? noise.nextFloat() - 0.5f : 0.0f;
                        right[(size_t) k] = inBurst ? noise.nextFloat() - 0.5f : 0.0f;
                    }
                    pipeline.process (p, channels, 2, n);
                    for (int k = 0; k < n; ++k)
                        squares[(size_t) ((start + k) / (int) rate)] += (double) left[(size_t) k] * left[(size_t) k]
                                                                      + (double) right[(size_t) k] * right[(size_t) k];
                }

                const auto levelDb = [&squares] (int second) { return 10.0 * std::log10 (squares[(size_t) second] + 1.0e-30); };
                for (int second = 2; second < seconds; ++second)
                {
                    const auto relative = levelDb (second) - levelDb (1);
                    EXPECT_GE (relative, lowestDb) << "second " << second;
                    EXPECT_LE (relative, highestDb) << "second " << second;
                }
            }
}

TEST (FastTanh, stays_within_a_ten_millionth_of_the_exact_curve_and_keeps_its_limits)
{
    double worst = 0.0, worstRelative = 0.0;
    for (float x = -20.0f; x <= 20.0f; x += 3.0e-5f)
    {
        const double exact = std::tanh ((double) x);
        const double error = std::abs ((double) fastTanh (x) - exact);
        worst = std::max (worst, error);
        if (exact != 0.0)
            worstRelative = std::max (worstRelative, error / std::abs (exact));
    }
    EXPECT_LT (worst, 1.0e-7);
    // Relative precision near zero is what the small-signal normalisation divides by.
    EXPECT_LT (worstRelative, 4.0e-7);

    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastTanh (1.0e-30f), 1.0e-30f);
    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (fastTanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ (fastTanh (-100.0f), -1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
}

// The pipeline runs the loop a stretch at a time; switching between stretches and single
// samples in the middle of a ramp must keep every state where the one-sample path has it.
TEST (FeedbackLoop, blocks_and_single_samples_can_alternate_mid_ramp_bit_for_bit)
{
    for (const auto mode : { ContentionMode::limit, ContentionMode::saturate, ContentionMode::fold })
    {
        SCOPED_TRACE ((int) mode);
        auto bySample = preparedLoop();
        auto mixed = preparedLoop();
        mixed.setShaperKernels (ShaperKernels::scalar());
        juce::Random noise (11);

        std::vector<float> left (FeedbackLoop::maxBlock), right (FeedbackLoop::maxBlock), damp (FeedbackLoop::maxBlock),
            drive (FeedbackLoop::maxBlock);
        for (int i = 0; i < 6000;)
        {
            // Stretches of 1 to 128 samples; every third one goes sample by sample.
            const int n = std::min (6000 - i, 1 + (i * 7) % FeedbackLoop::maxBlock);
            const bool asBlock = (i / 7) % 3 != 0;
            std::vector<float> expectedL ((size_t) n), expectedR ((size_t) n);
            for (int k = 0; k < n; ++k, ++i)
            {
                damp[(size_t) k] = -0.9f + 1.8f * (float) (i % 1500) / 1500.0f;
                drive[(size_t) k] = (float) (i % 700) / 700.0f;
                left[(size_t) k] = (noise.nextFloat() - 0.5f) * 6.0f;
                right[(size_t) k] = i % 300 < 20 ? 0.0f : (noise.nextFloat() - 0.5f) * 0.2f;
                expectedL[(size_t) k] = bySample.processSample (0, left[(size_t) k], damp[(size_t) k], drive[(size_t) k], mode);
                expectedR[(size_t) k] = bySample.processSample (1, right[(size_t) k], damp[(size_t) k], drive[(size_t) k], mode);
            }

            if (asBlock)
            {
                mixed.processBlock (left.data(), right.data(), n, damp.data(), drive.data(), mode);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                {
                    left[(size_t) k] = mixed.processSample (0, left[(size_t) k], damp[(size_t) k], drive[(size_t) k], mode);
                    right[(size_t) k] = mixed.processSample (1, right[(size_t) k], damp[(size_t) k], drive[(size_t) k], mode);
                }
            }

            for (int k = 0; k < n; ++k)
            {
                ASSERT_EQ (left[(size_t) k], expectedL[(size_t) k]) << "sample " << i - n + k;
                ASSERT_EQ (right[(size_t) k], expectedR[(size_t) k]) << "sample " << i - n + k;
            }
        }
    }
}
