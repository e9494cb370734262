/*
 * Holds the vector kernels to the scalar ones, then the block paths to the per-sample paths. The
 * first tests feed the same random streams to every available kernel set and to the scalar
 * reference. The later ones run two objects side by side, one by sample and one by block, across
 * many blocks, so that state carried over a block boundary is compared as well. Seeds are fixed,
 * so a failure repeats with the same numbers. Most comparisons are exact; only the saturating
 * curve gets a tolerance.
 */
#include "engine/ContentionCurves.h"
#include "engine/FeedbackLoop.h"
#include "engine/Shaper4x.h"
#include "engine/ShaperKernels.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Spare elements behind each buffer given to the kernels, so that a vector that runs past the last
// of n samples stays inside the allocation.
constexpr auto pad = (size_t) ShaperKernels::padding;

// A stream with 15 samples of history in front and the kernels' padding behind.
struct Stream
{
    // Laid out as 16 elements ahead of at0(), n samples from it and pad elements behind. For n =
    // 131, at0() is element 16 and the last sample is element 146.
    std::vector<float> data;
    explicit Stream (int n, uint32_t seed, float scale = 1.0f) : data (16 + (size_t) n + pad, 0.0f)
    {
        juce::Random random ((int64_t) seed);
        // History and padding get random values too, not zeros, so a kernel that takes its history
        // from the wrong offset gives a different result.
        for (auto& x : data)
            x = scale * (2.0f * random.nextFloat() - 1.0f);
    }
    float* at0() { return data.data() + 16; }
};

// Inputs that reach every branch of the curves: tiny (series), moderate, beyond the folds and
// past exp's range.
std::vector<float> curveInputs (int n)
{
    juce::Random random (5);
    std::vector<float> x ((size_t) n + pad);
    const float scales[] { 0.01f, 0.2f, 1.0f, 3.0f, 30.0f, 1.0e6f };
    // The scale changes with each element, so neighbours in one vector fall into different
    // branches and a kernel must choose per lane. Element 0 stays within 0.01 of zero, while
    // element 5 can reach a million.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = scales[i % 6] * (2.0f * random.nextFloat() - 1.0f);
    return x;
}
} // namespace

TEST (ShaperKernels, every_kernel_set_matches_the_scalar_reference)
{
    const auto& reference = ShaperKernels::scalar();
    // 131 leaves a remainder of 3 for vectors of 4, 8 or 16 floats, so the end of the data always
    // falls inside a vector.
    constexpr int n = 131; // not a multiple of any vector
    for (const auto& kernels : ShaperKernels::available())
    {
        SCOPED_TRACE (kernels.name);
        Stream in (n, 1);
        std::vector<float> direct (n + pad), interpolated (n + pad), expectedDirect (n + pad), expectedInterpolated (n + pad);
        kernels.interpolate (in.at0(), n, direct.data(), interpolated.data());
        reference.interpolate (in.at0(), n, expectedDirect.data(), expectedInterpolated.data());

        // The seeds differ, so a decimator that swapped its two input streams would not match.
        Stream even (n, 2), odd (n, 3);
        std::vector<float> out (n + pad), expectedOut (n + pad);
        kernels.decimate (even.at0(), odd.at0(), n, out.data());
        reference.decimate (even.at0(), odd.at0(), n, expectedOut.data());

        // Only the first n results are compared; nothing is expected of the padding behind them.
        for (int k = 0; k < n; ++k)
        {
            ASSERT_EQ (direct[(size_t) k], expectedDirect[(size_t) k]) << "interpolator, sample " << k;
            ASSERT_EQ (interpolated[(size_t) k], expectedInterpolated[(size_t) k]) << "interpolator, sample " << k;
            ASSERT_EQ (out[(size_t) k], expectedOut[(size_t) k]) << "decimator, sample " << k;
        }

        const auto x = curveInputs (n);
        std::vector<float> gain (n + pad), norm (n + pad);
        for (int k = 0; k < n + (int) pad; ++k)
        {
            // Gains run from 1 to 9 in seven steps: k = 3 gives 1 + 8 * 3 / 6 = 5, with a norm of
            // 0.2. Seven gains against the six input scales meet in every pairing within 42
            // samples. The padding is filled as well, so no gain or norm there stays zero.
            gain[(size_t) k] = 1.0f + 8.0f * (float) (k % 7) / 6.0f;
            norm[(size_t) k] = 1.0f / gain[(size_t) k];
        }

        struct Curve
        {
            const char* name;
            ShaperKernels::Curve vector, scalar;
            float tolerance; // exp's last bits differ where the processor fuses multiply-adds
        };
        // A tolerance of zero turns ASSERT_NEAR into an exact comparison, so limit and fold must
        // match the reference to the last bit.
        const Curve curves[] {
            { "limit", kernels.limit, reference.limit, 0.0f },
            { "fold", kernels.fold, reference.fold, 0.0f },
            { "saturate", kernels.saturate, reference.saturate, 3.0e-7f },
        };
        for (const auto& curve : curves)
        {
            std::vector<float> got (n + pad), expected (n + pad);
            curve.vector (x.data(), gain.data(), norm.data(), got.data(), n);
            curve.scalar (x.data(), gain.data(), norm.data(), expected.data(), n);
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR (got[(size_t) k], expected[(size_t) k], curve.tolerance)
                    << curve.name << " of " << x[(size_t) k] << " at gain " << gain[(size_t) k];
        }
    }
}

TEST (ShaperKernels, the_saturating_curve_stays_within_a_float_step_or_two_of_tanh)
{
    for (const auto& kernels : ShaperKernels::available())
    {
        const auto x = curveInputs (200);
        // With gain and norm both at 1, nothing scales the curve, and it can be held directly
        // against tanh computed in double precision.
        std::vector<float> ones (x.size(), 1.0f), out (x.size());
        kernels.saturate (x.data(), ones.data(), ones.data(), out.data(), 200);
        for (size_t k = 0; k < 200; ++k)
            ASSERT_NEAR (out[k], std::tanh ((double) x[k]), 3.0e-7) << kernels.name << ", tanh of " << x[k];
    }
}

// The block shaper against the one-sample shaper, over blocks of every awkward size, with the
// drive moving inside the block.
TEST (Shaper4xBlock, blocks_of_any_size_give_exactly_what_sample_by_sample_gives)
{
    for (const auto& kernels : ShaperKernels::available())
    {
        for (const int blockSize : { 1, 2, 7, 64, 128 })
        {
            SCOPED_TRACE (std::string (kernels.name) + ", blocks of " + std::to_string (blockSize));
            // Both shapers live through all twelve blocks, so the history left by one block has to
            // be right for the next. With a block size of 1, every sample crosses such a boundary.
            Oversampling::Shaper4x bySample, byBlock;
            Oversampling::ShaperBlockScratch scratch;
            juce::Random random (9);
            // Sized for the largest block, 128. The gain arrays hold two entries per input sample,
            // hence 256.
            std::vector<float> x (128 + pad), out (128 + pad), gain2x (256 + pad), norm2x (256 + pad);

            for (int block = 0; block < 12; ++block)
            {
                for (int k = 0; k < blockSize; ++k)
                {
                    x[(size_t) k] = 3.0f * (2.0f * random.nextFloat() - 1.0f);
                    // The drive jumps anywhere between 1 and 9 from one sample to the next.
                    const float g = 1.0f + 8.0f * random.nextFloat();
                    // The per-sample shaper gets one gain for an input sample, so both entries of
                    // its pair must be equal: sample 3 fills 6 and 7.
                    gain2x[(size_t) (2 * k)] = gain2x[(size_t) (2 * k + 1)] = g;
                    norm2x[(size_t) (2 * k)] = norm2x[(size_t) (2 * k + 1)] = 1.0f / g;
                }
                // Fold is a curve that every kernel set must match exactly, which is what allows
                // the exact comparison below for all of them. The saturating curve has a tolerance
                // and would not.
                byBlock.processBlock (x.data(), blockSize, out.data(), kernels, kernels.fold, gain2x.data(), norm2x.data(), scratch);

                for (int k = 0; k < blockSize; ++k)
                {
                    const float g = gain2x[(size_t) (2 * k)], norm = norm2x[(size_t) (2 * k)];
                    const float expected = bySample.process (x[(size_t) k], [g, norm] (float v) noexcept { return ContentionCurves::fold (v, g, norm); });
                    ASSERT_EQ (out[(size_t) k], expected) << "block " << block << ", sample " << k;
                }
            }
        }
    }
}

// The whole loop, block against sample: damp crossing zero (filter type switches), damp into
// the fade, drive ramping, each curve, stereo and mono, a block size that does not divide the
// ramps.
TEST (FeedbackLoopBlock, a_block_gives_exactly_what_process_sample_gives_sample_by_sample)
{
    struct Case
    {
        ContentionMode mode;
        bool stereo;
        int blockSize;
    };
    const Case cases[] {
        { ContentionMode::limit, true, 128 },
        { ContentionMode::fold, true, 37 },
        { ContentionMode::saturate, true, 1 },
        { ContentionMode::limit, false, 100 },
        { ContentionMode::saturate, false, 7 },
        { ContentionMode::fold, false, 128 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string ((int) c.mode) + (c.stereo ? ", stereo" : ", mono") + ", blocks of "
                      + std::to_string (c.blockSize));
        FeedbackLoop bySample, byBlock;
        bySample.prepare (48000.0);
        byBlock.prepare (48000.0);
        // The scalar kernels match the per-sample shaper exactly for every curve.
        byBlock.setShaperKernels (ShaperKernels::scalar());

        juce::Random random (3);
        std::vector<float> left (128), right (128), damp (128), drive (128);
        // Counts on across blocks, so the damp and drive patterns do not restart at a block
        // boundary.
        int sample = 0;
        for (int block = 0; block < 40; ++block)
        {
            for (int k = 0; k < c.blockSize; ++k, ++sample)
            {
                left[(size_t) k] = 2.0f * random.nextFloat() - 1.0f;
                right[(size_t) k] = 2.0f * random.nextFloat() - 1.0f;
                // Held for a while, then ramping: both the steady and the moving coefficients.
                const float t = (float) (sample / 300) / 10.0f;
                // The integer division makes t a staircase that rises by 0.1 every 300 samples. At
                // sample 450, t is 0.1 and the factor is 0.97 + 0.0001 * 150 = 0.985, so damp is
                // about 0.098.
                damp[(size_t) k] = std::sin (t) * (sample % 600 < 300 ? 1.0f : 0.97f + 0.0001f * (float) (sample % 300));
                // The offset is added inside the sine. At sample 250, t is 0 and the offset 50 *
                // 0.001, so drive is about 0.525; at sample 450 the offset is 0 and drive is about
                // 0.535.
                drive[(size_t) k] = 0.5f + 0.5f * std::sin (0.7f * t + (float) (sample % 400 < 200 ? 0 : sample % 200) * 0.001f);
            }

            std::vector<float> expectedL (left), expectedR (right);
            for (int k = 0; k < c.blockSize; ++k)
            {
                const auto i = (size_t) k;
                // The per-sample pass must come before the block pass, which overwrites left and
                // right in place. Channel 0 goes before channel 1 within each sample.
                expectedL[i] = bySample.processSample (0, left[i], damp[i], drive[i], c.mode);
                if (c.stereo)
                    expectedR[i] = bySample.processSample (1, right[i], damp[i], drive[i], c.mode);
            }

            // A null right channel selects mono. The per-sample loop then leaves channel 1 alone
            // too, and the right buffers are not compared.
            byBlock.processBlock (left.data(), c.stereo ? right.data() : nullptr, c.blockSize, damp.data(), drive.data(), c.mode);
            for (int k = 0; k < c.blockSize; ++k)
            {
                ASSERT_EQ (left[(size_t) k], expectedL[(size_t) k]) << "block " << block << ", sample " << k;
                if (c.stereo)
                {
                    ASSERT_EQ (right[(size_t) k], expectedR[(size_t) k]) << "block " << block << ", sample " << k;
                }
            }
        }
    }
}
