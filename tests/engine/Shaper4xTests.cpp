/*
 * Drives the oversampling shaper one sample at a time and checks its filters through what comes
 * out. With the identity as the curve, the output shows the resampling filters alone, so impulse
 * and step responses pin their delay, peak and gain. Other curves then check the calls made at the
 * high rate, the clearing of history and the scaling of the output. A shaper carries history
 * between calls, so each test builds its own.
 */
#include "engine/Shaper4x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace
{
const auto identity = [] (float x) { return x; };

// A fresh shaper for each call means that every response starts from cleared history and has one
// output per input.
std::vector<float> respond (const std::vector<float>& input)
{
    Oversampling::Shaper4x shaper;
    std::vector<float> out;
    for (float x : input)
        out.push_back (shaper.process (x, identity));
    return out;
}
} // namespace

TEST (Shaper4x, impulse_response_is_delayed_peaks_at_23_and_24_and_sums_to_unity)
{
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    const auto h = respond (impulse);

    // The first five outputs must be exactly zero and the sixth must not be, which fixes where the
    // response begins.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (h[(size_t) i], 0.0f) << "sample " << i;
    EXPECT_NE (h[5], 0.0f);

    EXPECT_NEAR (h[23], 0.859f, 0.0005f);
    EXPECT_NEAR (h[24], 0.331f, 0.0005f);
    const auto largest = std::max_element (h.begin(), h.end()) - h.begin();
    EXPECT_EQ (largest, 23);
    EXPECT_NEAR (std::accumulate (h.begin(), h.end(), 0.0), 0.9998, 0.00005);
}

TEST (Shaper4x, step_response_overshoots_at_24_and_settles_by_36)
{
    const auto s = respond (std::vector<float> (80, 1.0f));

    // The step response is the running sum of the impulse response, so it settles at the same
    // 0.9998 that the impulse test sums to.
    EXPECT_NEAR (s[24], 1.093f, 0.0005f);
    EXPECT_EQ (std::max_element (s.begin(), s.end()) - s.begin(), 24);
    for (size_t i = 36; i < s.size(); ++i)
        EXPECT_NEAR (s[i], 0.9998f, 0.00005f) << "sample " << i;
}

TEST (Shaper4x, calls_the_curve_four_times_per_sample_on_the_interpolated_signal)
{
    Oversampling::Shaper4x shaper;
    std::vector<float> seen;
    const auto record = [&] (float x) { seen.push_back (x); return x; };

    for (int i = 0; i < 40; ++i)
        shaper.process (i == 0 ? 1.0f : 0.0f, record);

    // 40 inputs at four curve calls each give 160.
    ASSERT_EQ (seen.size(), 160u);
    // The high-rate samples overshoot and ring below zero around the impulse.
    EXPECT_GT (*std::max_element (seen.begin(), seen.end()), 0.5f);
    EXPECT_LT (*std::min_element (seen.begin(), seen.end()), 0.0f);
}

TEST (Shaper4x, silence_after_reset_stays_exactly_silent_through_any_curve_through_zero)
{
    Oversampling::Shaper4x shaper;
    for (int i = 0; i < 50; ++i)
        shaper.process (0.8f * (float) (i % 3) - 0.5f, [] (float x) { return std::tanh (3.0f * x); });

    // The loop before this leaves non-zero history behind, from inputs cycling through -0.5, 0.3
    // and 1.1. The comparison below is exact, so even a tiny remainder would fail it.
    shaper.reset();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (shaper.process (0.0f, [] (float x) { return std::tanh (3.0f * x); }), 0.0f) << "sample " << i;
}

TEST (Shaper4x, a_curve_that_doubles_doubles_the_output)
{
    Oversampling::Shaper4x plain, doubled;
    for (int i = 0; i < 100; ++i)
    {
        const float x = std::sin (0.05f * (float) i);
        const float a = plain.process (x, identity);
        const float b = doubled.process (x, [] (float v) { return 2.0f * v; });
        ASSERT_NEAR (b, 2.0f * a, 1.0e-6f) << "sample " << i;
    }
}
