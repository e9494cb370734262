/*
 * Checks the grain scheduler, the stretch renderer and the grain memory against hand-computed
 * numbers, against the model in GrainReference, and kernel against kernel. The scheduler tests
 * mostly go through spawnGrains, which steps the engine one sample at a time: schedule, render,
 * record, advance. Grains are inspected right after schedule, while they still have their starting
 * position. The fixture and the comparison tests fix the random seed, so the statistical bounds
 * meet the same grains on each run.
 */
#include "GrainReference.h"

#include "engine/GrainEngine.h"
#include "engine/HannWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace
{
constexpr double fs = 48000.0;
constexpr int fiveSeconds = 240000;

// One sample through the stretch renderer, as the pipeline renders a stretch of one.
void renderSample (GrainEngine& engine, float& left, float& right)
{
    // renderBlock is handed GrainKernels::padding floats beyond the samples asked for; every
    // output buffer in these tests is sized that way.
    std::array<float, 1 + GrainKernels::padding> l {}, r {};
    EXPECT_EQ (engine.blockLength (1), 1);
    engine.renderBlock (1, l.data(), r.data());
    left = l[0];
    right = r[0];
}

GrainSettings settingsWith (float sizeMs, float density, float spray, float fall, float reverse)
{
    GrainSettings s;
    s.sizeMs = sizeMs;
    s.density = density;
    s.spray = spray;
    s.fall = fall;
    s.reverse = reverse;
    return s;
}

// Runs the scheduler (with silent recording) and hands every grain it starts to onGrain.
template <typename OnGrain>
void spawnGrains (GrainEngine& engine, const GrainSettings& s, int channels, int samples, OnGrain&& onGrain)
{
    for (int i = 0; i < samples; ++i)
    {
        // Only schedule runs between the two counts, so a higher count means a new grain, and the
        // newest one sits last. Counting across the render would go wrong, since finished grains
        // retire there.
        const int before = engine.getGrainCount();
        engine.schedule (s, channels);
        if (engine.getGrainCount() > before)
            onGrain (engine.getGrain (engine.getGrainCount() - 1), engine.getMemory().getWriteHead());

        float l, r;
        renderSample (engine, l, r);
        // Recording follows rendering, so a sample never hears its own input. Positions are judged
        // against the write head, which is why it must advance even though the input is silent.
        engine.record (0, 0.0f, 0.0f);
        engine.advanceWriteHead();
    }
}

struct PreparedEngine : ::testing::Test
{
    GrainEngine engine;

    void SetUp() override
    {
        engine.setRandomSeed (1234);
        engine.prepare (fs, fiveSeconds, 2);
    }
};
} // namespace

TEST (HannWindow, table_holds_one_raised_cosine_period_and_ends_at_zero)
{
    // The 1025 entries are 1024 steps plus the closing point: the quarter points give 0.5 - 0.5
    // cos (pi / 2) = 0.5 and the middle gives 1. The last check requires a single shared table,
    // not one built per call.
    const auto& t = HannWindow::table();
    ASSERT_EQ (t.size(), 1025u);
    EXPECT_EQ (t[0], 0.0f);
    EXPECT_NEAR (t[256], 0.5f, 1.0e-7f);
    EXPECT_FLOAT_EQ (t[512], 1.0f);
    EXPECT_NEAR (t[768], 0.5f, 1.0e-7f);
    EXPECT_EQ (t[1024], 0.0f);
    EXPECT_EQ (&t, &HannWindow::table());
}

TEST (GrainEngine, does_nothing_before_it_is_prepared)
{
    GrainEngine fresh;
    fresh.schedule (settingsWith (100.0f, 10.0f, 0.5f, 0.0f, 0.0f), 2);
    float l = 1.0f, r = 1.0f;
    renderSample (fresh, l, r);
    EXPECT_EQ (fresh.getGrainCount(), 0);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}

TEST_F (PreparedEngine, the_first_grain_is_due_on_the_first_sample_after_a_clear)
{
    engine.schedule (settingsWith (100.0f, 10.0f, 0.5f, 0.0f, 0.0f), 2);
    EXPECT_EQ (engine.getGrainCount(), 1);

    // clear drops the sounding grain and also zeroes the countdown. Without the latter the second
    // schedule would wait out the rest of an interval of about 4800 samples.
    engine.clear();
    EXPECT_EQ (engine.getGrainCount(), 0);
    EXPECT_EQ (engine.getSpawnCountdown(), 0.0);
    engine.schedule (settingsWith (100.0f, 10.0f, 0.5f, 0.0f, 0.0f), 2);
    EXPECT_EQ (engine.getGrainCount(), 1);
}

TEST_F (PreparedEngine, spray_0_starts_grains_only_within_the_base_scatter_behind_the_minimum_distance)
{
    struct Case
    {
        float sizeMs;
        double len;
    };
    // 20 ms dominates for short grains, a fifth of the grain for long ones.
    for (const Case c : { Case { 50.0f, 2400.0 }, Case { 800.0f, 38400.0 } })
    {
        SCOPED_TRACE (c.sizeMs);
        const double minDistance = c.len + 4.0;
        // At 50 ms the base is max (960, 480) = 960, so grains start 2404 to 3364 samples back. At
        // 800 ms it is max (960, 7680) = 7680, so they start 38404 to 46084 back.
        const double base = std::max (0.02 * fs, 0.2 * c.len);
        double nearest = 1.0e300, farthest = 0.0;

        engine.clear();
        spawnGrains (engine, settingsWith (c.sizeMs, 200.0f, 0.0f, 0.0f, 0.0f), 2, 48000, [&] (const Grain& g, int64_t writeHead) {
            const double distance = (double) writeHead - g.position;
            nearest = std::min (nearest, distance);
            farthest = std::max (farthest, distance);
        });

        EXPECT_GE (nearest, minDistance);
        EXPECT_LE (farthest, minDistance + base);
        // About 200 grains should nearly fill the range, which catches a scatter that is too
        // narrow. It also fails when no grain started, because the starting values of nearest and
        // farthest pass the two bounds above.
        EXPECT_GT (farthest - nearest, 0.9 * base);
    }
}

TEST_F (PreparedEngine, full_spray_reaches_back_to_the_far_end_of_the_memory)
{
    double farthest = 0.0;
    spawnGrains (engine, settingsWith (100.0f, 200.0f, 1.0f, 0.0f, 0.0f), 2, 48000, [&] (const Grain& g, int64_t writeHead) {
        farthest = std::max (farthest, (double) writeHead - g.position);
    });
    // One grain length and the 4-sample margin are kept free at the far end: 240000 - 4800 - 4 =
    // 235196 samples. With about 200 grains the farthest should come within 5 % of that.
    const double maxDistance = fiveSeconds - 4800.0 - 4.0;
    EXPECT_LE (farthest, maxDistance);
    EXPECT_GT (farthest, 0.95 * maxDistance);
}

TEST_F (PreparedEngine, reverse_is_the_probability_that_a_grain_plays_backwards)
{
    for (const float reverse : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (reverse);
        int total = 0, reversed = 0;
        engine.clear();
        spawnGrains (engine, settingsWith (30.0f, 300.0f, 0.5f, 0.0f, reverse), 2, 96000, [&] (const Grain& g, int64_t writeHead) {
            ++total;
            if (g.reversed)
            {
                ++reversed;
                // A reversed grain starts at its far end and walks back to its start point.
                EXPECT_LT (g.position, (double) writeHead - 4.0);
            }
        });
        // Two seconds at 300 per second give about 600 grains. At a probability of 0.5 the share
        // then has a standard deviation near 0.02, so a tolerance of 0.05 is about two and a half
        // of them.
        ASSERT_GT (total, 500);
        EXPECT_NEAR ((double) reversed / total, reverse, 0.05);
    }
}

TEST_F (PreparedEngine, fall_sets_the_pitch_ratio_and_pushes_fast_grains_further_back)
{
    struct Case
    {
        float fall;
        double ratio;
    };
    // The ratio is 4 to the power of fall, so the control's range spans two octaves either way.
    for (const Case c : { Case { -1.0f, 0.25 }, Case { -0.5f, 0.5 }, Case { 0.0f, 1.0 }, Case { 0.5f, 2.0 }, Case { 1.0f, 4.0 } })
    {
        SCOPED_TRACE (c.fall);
        engine.clear();
        const double len = 0.1 * fs;
        spawnGrains (engine, settingsWith (100.0f, 50.0f, 0.0f, c.fall, 0.0f), 2, 4800, [&] (const Grain& g, int64_t writeHead) {
            EXPECT_NEAR (g.increment, c.ratio, 1.0e-12);
            // A grain crosses length times ratio samples of memory, and it starts at least that
            // far back plus the margin. At ratio 4 that is 4800 * 4 + 4 = 19204 samples, so a
            // forward grain cannot overtake the write head.
            EXPECT_GE ((double) writeHead - g.position, len * c.ratio + 4.0);
        });
    }
}

TEST_F (PreparedEngine, grain_length_is_at_least_2_samples_and_at_most_half_the_memory)
{
    struct Case
    {
        int memoryLength;
        float sizeMs;
        double length;
    };
    // 0.01 ms is 0.48 samples and is raised to 2. 1000 ms would be 48000 samples and is cut to
    // 2000, half of the 4000-sample memory.
    for (const Case c : { Case { fiveSeconds, 0.01f, 2.0 }, Case { fiveSeconds, 100.0f, 4800.0 }, Case { 4000, 1000.0f, 2000.0 } })
    {
        SCOPED_TRACE (c.sizeMs);
        // Preparing again must empty the pool and make a grain due at once, or the count of 1
        // below would not hold from the second case on.
        engine.prepare (fs, c.memoryLength, 2);
        engine.schedule (settingsWith (c.sizeMs, 10.0f, 1.0f, 0.0f, 0.0f), 2);
        ASSERT_EQ (engine.getGrainCount(), 1);
        EXPECT_DOUBLE_EQ (engine.getGrain (0).length, c.length);
    }
}

TEST_F (PreparedEngine, one_channel_centres_every_grain_and_two_channels_pan_at_equal_power)
{
    // The memory still has two channels here; the processed channel count passed to schedule is
    // what centres the grains, at sqrt (0.5) on each side.
    spawnGrains (engine, settingsWith (50.0f, 100.0f, 0.5f, 0.0f, 0.0f), 1, 4800, [] (const Grain& g, int64_t) {
        EXPECT_NEAR (g.gainL, 0.70710678f, 1.0e-6f);
        EXPECT_NEAR (g.gainR, 0.70710678f, 1.0e-6f);
    });

    float mostLeft = 0.0f, mostRight = 0.0f;
    spawnGrains (engine, settingsWith (50.0f, 300.0f, 0.5f, 0.0f, 0.0f), 2, 48000, [&] (const Grain& g, int64_t) {
        EXPECT_NEAR (g.gainL * g.gainL + g.gainR * g.gainR, 1.0f, 1.0e-5f);
        mostLeft = std::max (mostLeft, g.gainL);
        mostRight = std::max (mostRight, g.gainR);
    });
    // With the squares summing to 1, a gain above 0.99 leaves less than about 0.14 on the other
    // side, so the pan positions must reach nearly hard left and hard right.
    EXPECT_GT (mostLeft, 0.99f);
    EXPECT_GT (mostRight, 0.99f);
}

TEST_F (PreparedEngine, grains_arrive_at_the_density_on_average)
{
    for (const float density : { 0.1f, 7.0f, 120.0f })
    {
        SCOPED_TRACE (density);
        engine.clear();
        int started = 0;
        spawnGrains (engine, settingsWith (25.0f, density, 0.5f, 0.0f, 0.0f), 2, 10 * (int) fs, [&] (const Grain&, int64_t) { ++started; });
        // Densities below 0.5 per second spawn at 0.5 per second.
        const double expected = 10.0 * std::max (density, 0.5f);
        // The extra 1 covers the grain due on the very first sample and one falling near the end.
        // The bound for 120 per second is 1200 plus or minus 25, tighter than independent random
        // arrivals would keep, whose spread is about 35.
        EXPECT_NEAR (started, expected, 0.02 * expected + 1.0);
    }
}

TEST_F (PreparedEngine, the_densest_longest_grains_overlap_about_300_deep_below_the_pool_limit)
{
    const auto s = settingsWith (1000.0f, 300.0f, 0.5f, 0.0f, 0.5f);
    // The run lasts 1.5 s. Grains live for 1 s, so after the first second as many retire as start,
    // and the count settles at 300 per second times 1 s.
    spawnGrains (engine, s, 2, 3 * (int) fs / 2, [] (const Grain&, int64_t) {});
    EXPECT_NEAR (engine.getGrainCount(), 300, 20);
}

TEST_F (PreparedEngine, a_full_pool_drops_new_grains_but_keeps_the_schedule)
{
    // 4 s grains at 300 per second would need 1200 voices.
    const auto s = settingsWith (4000.0f, 300.0f, 0.5f, 0.0f, 0.0f);
    int most = 0;
    // No 4 s grain can finish within these 2 s, so the count only grows until it meets the limit.
    // Nothing is recorded, as only the count and the countdown matter.
    for (int i = 0; i < 2 * (int) fs; ++i)
    {
        engine.schedule (s, 2);
        most = std::max (most, engine.getGrainCount());
        ASSERT_LE (engine.getGrainCount(), GrainEngine::maxGrains);
        float l, r;
        renderSample (engine, l, r);
        engine.advanceWriteHead();
    }
    EXPECT_EQ (most, GrainEngine::maxGrains);
    EXPECT_GT (engine.getSpawnCountdown(), 0.0);
    // A dropped grain must still draw the next interval. The mean is 48000 / 300 = 160 samples,
    // and the jitter allows at most 10 % more, 176.
    EXPECT_LE (engine.getSpawnCountdown(), 1.1 * fs / 300.0);
}

// Within a stretch a grain due with the pool full ends the stretch where it is due when
// grains finish before then, so that they are retired first and make room for it, as sample
// by sample; when none does, it is dropped there and the stretch runs on.
TEST_F (PreparedEngine, a_grain_due_inside_a_stretch_with_the_pool_full_starts_the_next_one_if_that_makes_room)
{
    // The grain is due on sample 20: a length of 10 frees a slot before that, a length of 30 does
    // not.
    for (const double shortLength : { 10.0, 30.0 })
    {
        SCOPED_TRACE (shortLength);
        engine.clear();
        Grain g;
        g.position = -100000.0;
        g.length = 48000.0;
        // All but one slot go to grains that outlast the 512-sample stretch, so the short grain
        // added last is the only one that can make room.
        for (int i = 1; i < GrainEngine::maxGrains; ++i)
            engine.addGrain (g);
        g.length = shortLength;
        engine.addGrain (g);
        ASSERT_EQ (engine.getGrainCount(), GrainEngine::maxGrains);

        const auto s = settingsWith (100.0f, 10.0f, 1.0f, 0.0f, 0.0f);
        engine.alignSpawn (20.0);
        engine.schedule (s, 2);
        const int n = engine.blockLength (512, true);
        ASSERT_EQ (n, 512);
        std::array<float, 512 + GrainKernels::padding> l {}, r {};
        if (shortLength < 20.0)
        {
            EXPECT_EQ (engine.startDueGrains (1, n, n, s, 2, 0, true), 20);
            engine.renderBlock (20, l.data(), r.data());
            EXPECT_EQ (engine.getGrainCount(), GrainEngine::maxGrains - 1);
            // The stretch was cut to samples 0 to 19 and the grain has not started. The remaining
            // count of 1 makes it due on the next schedule call, which refills the pool.
            EXPECT_DOUBLE_EQ (engine.getSpawnCountdown(), 1.0);
            engine.schedule (s, 2);
            EXPECT_EQ (engine.getGrainCount(), GrainEngine::maxGrains);
        }
        else
        {
            // Dropped on sample 20, the next grain is due about 4800 samples on.
            EXPECT_EQ (engine.startDueGrains (1, n, n, s, 2, 0, true), n);
            engine.renderBlock (n, l.data(), r.data());
            EXPECT_EQ (engine.getGrainCount(), GrainEngine::maxGrains - 1);
            // After sample 20, 491 samples of the stretch remain, so about 4800 - 491 = 4309 are
            // left on the countdown. The tolerance is the 10 % jitter of an interval plus one
            // sample.
            EXPECT_NEAR (engine.getSpawnCountdown(), 4800.0 - (n - 21), 0.1 * 4800.0 + 1.0);
        }
    }
}

TEST_F (PreparedEngine, a_nan_density_spawns_at_the_slowest_rate_instead_of_stopping_for_good)
{
    int started = 0;
    auto s = settingsWith (25.0f, std::nanf (""), 0.5f, 0.0f, 0.0f);
    spawnGrains (engine, s, 2, 4 * (int) fs, [&] (const Grain&, int64_t) { ++started; });
    // The slowest rate is 0.5 per second, so 4 s hold about two grains. A NaN that reached the
    // countdown would fail every later comparison and stop the schedule, hence the check below.
    EXPECT_NEAR (started, 2, 1);
    EXPECT_FALSE (std::isnan (engine.getSpawnCountdown()));

    s.density = 100.0f;
    started = 0;
    spawnGrains (engine, s, 2, (int) fs * 3, [&] (const Grain&, int64_t) { ++started; });
    // Three seconds at 100 per second make about 300 grains; the bound of 250 leaves room for up
    // to half a second of waiting carried over from the slow rate.
    EXPECT_GT (started, 250);
}

TEST_F (PreparedEngine, non_finite_controls_start_no_grain)
{
    for (const auto s : { settingsWith (std::nanf (""), 10.0f, 0.5f, 0.0f, 0.0f),
                          settingsWith (100.0f, 10.0f, std::nanf (""), 0.0f, 0.0f),
                          settingsWith (100.0f, 10.0f, 0.5f, INFINITY, 0.0f) })
    {
        // clear makes a grain due on the next schedule call, so a count of 0 shows that the grain
        // was refused and not merely still waiting.
        engine.clear();
        engine.schedule (s, 2);
        EXPECT_EQ (engine.getGrainCount(), 0);
    }
}

TEST_F (PreparedEngine, a_grain_on_steady_memory_plays_the_hann_window_and_then_retires)
{
    GrainEngine e;
    e.prepare (fs, 4096, 1);
    // The grain reads from 100.25 up to about 1124, well inside the 3000 samples of ones.
    // Interpolating between equal cells gives 1, so the output is the window times the gain alone.
    for (int i = 0; i < 3000; ++i)
    {
        e.record (0, 1.0f, 0.0f);
        e.advanceWriteHead();
    }

    Grain g;
    g.position = 100.25;
    g.increment = 1.0;
    // The length equals the table's 1024 steps, so the age indexes the window directly. The
    // closing zero at index 1024 is never played: the grain has retired by then.
    g.length = 1024.0;
    g.gainL = 0.6f;
    g.gainR = 0.8f;
    e.addGrain (g);

    const auto& window = HannWindow::table();
    for (int age = 0; age < 1024; ++age)
    {
        ASSERT_EQ (e.getGrainCount(), 1);
        float l, r;
        renderSample (e, l, r);
        ASSERT_NEAR (l, 0.6f * window[(size_t) age], 1.0e-6f) << "age " << age;
        ASSERT_NEAR (r, 0.8f * window[(size_t) age], 1.0e-6f) << "age " << age;
    }
    EXPECT_EQ (e.getGrainCount(), 0);
}

TEST_F (PreparedEngine, a_read_ahead_of_the_write_head_is_clamped_to_it)
{
    GrainEngine e;
    e.prepare (fs, 64, 2);
    for (int i = 0; i < 100; ++i)
    {
        e.record (0, (float) i, 0.0f);
        e.record (1, (float) i, 0.0f);
        e.advanceWriteHead();
    }
    // Write head 100 sits on cell 36, which still holds the value written 64 samples ago.
    Grain g;
    // Cell 37 holds 37, so keeping the fraction of 0.5 would read 36.5. The expected 36 shows that
    // the read lands exactly on the write head.
    g.position = 250.5;
    g.length = 2.0;
    g.age = 1.0; // the middle of the window, weight 1
    g.gainL = g.gainR = 1.0f;
    e.addGrain (g);

    float l, r;
    renderSample (e, l, r);
    EXPECT_FLOAT_EQ (l, 36.0f);
}

TEST (GrainMemory, records_with_the_keep_factor_and_wraps_at_its_length)
{
    GrainMemory m;
    m.prepare (8, 2);
    for (int i = 0; i < 8; ++i)
    {
        m.record (0, 1.0f, 0.0f);
        m.record (1, 2.0f, 0.0f);
        m.advance();
    }
    // The write head has wrapped to cell 0, which holds 1.0 from the first lap: 0.5 + 0.6 * 1.0 =
    // 1.1. Channel 1 must keep its 2.0, since only channel 0 is recorded.
    m.record (0, 0.5f, 0.6f);
    EXPECT_FLOAT_EQ (m.sample (0, 0), 1.1f);
    EXPECT_FLOAT_EQ (m.sample (1, 0), 2.0f);
    // The guard frame after the last cell mirrors cell 0.
    EXPECT_FLOAT_EQ (m.sample (0, 8), 1.1f);
    m.advance();
    EXPECT_EQ (m.getWriteHead(), 9);
    // The write head counts on without wrapping; the lap start is the multiple of the length at or
    // below it, here 8 for head 9.
    EXPECT_EQ (m.getLapStart(), 8);

    m.clear();
    EXPECT_EQ (m.getWriteHead(), 0);
    EXPECT_EQ (m.sample (0, 0), 0.0f);
    EXPECT_EQ (m.sample (1, 8), 0.0f);
}

TEST (GrainMemory, a_mono_memory_reads_the_same_on_both_lanes)
{
    GrainMemory m;
    m.prepare (8, 1);
    m.record (0, 0.25f, 0.0f);
    EXPECT_EQ (m.sample (0, 0), 0.25f);
    EXPECT_EQ (m.sample (1, 0), 0.25f);
    // One record on channel 0 of a mono memory must fill both lanes, in the cell and in its guard
    // frame alike.
    EXPECT_EQ (m.sample (1, 8), 0.25f);
}

TEST (GrainMemory, an_overflowing_sum_is_never_stored)
{
    GrainMemory m;
    m.prepare (8, 2);
    m.record (0, 3.0e38f, 0.0f);
    // The sum would be 6.0e38, beyond the largest float of about 3.4e38. The cell becomes 0
    // because a stored infinity would come back through the keep factor on each later lap.
    m.record (0, 3.0e38f, 1.0f);
    EXPECT_EQ (m.sample (0, 0), 0.0f);
}

// The engine's layout (interleaved memory with a guard frame, division-free wrapping,
// reciprocal lengths) must give the same output as the literal model.
TEST (GrainEngineReference, engine_matches_the_literal_model_sample_by_sample)
{
    struct Case
    {
        const char* name;
        int memoryLength;
        int memoryChannels;
        int processedChannels;
        GrainSettings s;
        float keep;
    };
    const Case cases[] {
        { "stereo, wrapping a short memory", 3000, 2, 2, settingsWith (40.0f, 120.0f, 1.0f, 0.3f, 0.3f), 0.6f },
        { "mono memory", 3000, 1, 1, settingsWith (20.0f, 300.0f, 0.7f, -0.6f, 0.5f), 0.0f },
        { "two-channel memory, one processed channel", 5000, 2, 1, settingsWith (30.0f, 80.0f, 0.2f, 0.9f, 0.8f), 0.6f },
        { "grains longer than the memory allows", 2000, 2, 2, settingsWith (1000.0f, 200.0f, 0.5f, 1.0f, 0.5f), 0.6f },
    };

    // At 8 kHz the 40000 samples last 5 s and go round the shortest memory 20 times. In that
    // memory a 1000 ms grain, 8000 samples, is cut to 1000.
    constexpr double rate = 8000.0;
    for (const auto& kernel : GrainKernels::available())
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + ", " + kernel.name);
            GrainEngine engine;
            engine.useKernel (kernel.render);
            GrainReference reference;
            // Engine and model must draw random numbers in the same order and number. One extra
            // draw on either side would change every later grain.
            engine.setRandomSeed (99);
            reference.random.setSeed (99);
            engine.prepare (rate, c.memoryLength, c.memoryChannels);
            reference.prepare (rate, c.memoryLength, c.memoryChannels);

            juce::Random input (7);
            double worst = 0.0;
            for (int i = 0; i < 40000; ++i)
            {
                engine.schedule (c.s, c.processedChannels);
                reference.schedule (c.s, c.processedChannels);
                // Once the pools differ, later samples compare unrelated grains, so the test stops
                // at the first mismatch.
                ASSERT_EQ (engine.getGrainCount(), (int) reference.grains.size()) << "sample " << i;

                float l, r, refL, refR;
                renderSample (engine, l, r);
                reference.render (refL, refR);
                worst = std::max (worst, (double) std::max (std::abs (l - refL), std::abs (r - refR)));

                for (int ch = 0; ch < c.processedChannels; ++ch)
                {
                    const float value = input.nextFloat() - 0.5f;
                    engine.record (ch, value, c.keep);
                    reference.record (ch, value, c.keep);
                }
                engine.advanceWriteHead();
                ++reference.writeHead;
            }
            // The two sides round differently, so the outputs are held to a small bound and not to
            // equality.
            EXPECT_LT (worst, 1.0e-5);
        }
}

// Every kernel, rendering the engine's stretches, reproduces the scalar reference bit for bit:
// memories too short for stretches, reads that fall outside the usual lap (fast grains longer
// than the memory allows), pitched and reversed grains wrapping around the memory's end, and
// stretches of every length the pipeline asks for.
TEST (GrainEngineKernels, every_kernel_renders_the_engines_stretches_exactly_as_the_scalar_reference)
{
    struct Case
    {
        const char* name;
        int memoryLength;
        int processedChannels;
        GrainSettings s;
    };
    const Case cases[] {
        { "short_memory", 3000, 2, settingsWith (40.0f, 257.0f, 1.0f, 0.3f, 0.3f) },
        { "grains_longer_than_the_memory_allows", 2000, 2, settingsWith (1000.0f, 300.0f, 0.5f, 1.0f, 0.5f) },
        { "two_octaves_down_mono", 40000, 1, settingsWith (900.0f, 300.0f, 0.8f, -1.0f, 0.9f) },
        { "two_octaves_up", 20000, 2, settingsWith (300.0f, 200.0f, 1.0f, 1.0f, 0.5f) },
        { "one_octave_up", 20000, 2, settingsWith (200.0f, 150.0f, 1.0f, 0.5f, 0.5f) },
        { "unpitched", 20000, 2, settingsWith (200.0f, 150.0f, 1.0f, 0.0f, 0.5f) },
        { "odd_pitch_up", 20000, 2, settingsWith (250.0f, 200.0f, 0.6f, 0.37f, 0.5f) },
        { "odd_pitch_down", 20000, 2, settingsWith (250.0f, 200.0f, 0.6f, -0.21f, 0.5f) },
        { "long_grains_two_octaves_up", 40000, 2, settingsWith (1000.0f, 100.0f, 1.0f, 1.0f, 0.5f) },
        { "long_grains_unpitched", 40000, 2, settingsWith (1000.0f, 100.0f, 1.0f, 0.0f, 0.5f) },
    };

    constexpr int maxStretch = 128;
    const auto& kernels = GrainKernels::available();
    for (const auto& c : cases)
        for (size_t k = 0; k + 1 < kernels.size(); ++k)
        {
            SCOPED_TRACE (std::string (c.name) + ", " + kernels[k].name);
            GrainEngine scalar, vector;
            // The last kernel in the list is the scalar one all others are compared with, so the
            // loop stops one short of it.
            scalar.useKernel (kernels.back().render);
            vector.useKernel (kernels[k].render);
            for (auto* e : { &scalar, &vector })
            {
                e->setRandomSeed (4);
                e->prepare (8000.0, c.memoryLength, 2);
            }

            juce::Random input (9);
            int largestPool = 0;
            std::array<float, maxStretch + GrainKernels::padding> l1 {}, r1 {}, l2 {}, r2 {};
            for (int i = 0, stretch = 0; i < 30000; ++stretch)
            {
                scalar.schedule (c.s, c.processedChannels);
                vector.schedule (c.s, c.processedChannels);
                // 37 and 128 share no factor, so every length from 1 to 128 is requested once in
                // each 128 stretches: 1, 38, 75, 112, 21 and so on.
                const int wanted = 1 + (stretch * 37) % maxStretch;
                const int n = scalar.blockLength (wanted);
                // blockLength may grant less than was wanted. Both engines must grant the same, or
                // their outputs and write heads would drift apart.
                ASSERT_EQ (vector.blockLength (wanted), n);
                scalar.renderBlock (n, l1.data(), r1.data());
                vector.renderBlock (n, l2.data(), r2.data());
                for (int j = 0; j < n; ++j)
                {
                    // Exact equality is intended: a kernel that adds the grains in another order
                    // or rounds a step differently fails here.
                    ASSERT_EQ (l1[(size_t) j], l2[(size_t) j]) << "sample " << i + j;
                    ASSERT_EQ (r1[(size_t) j], r2[(size_t) j]) << "sample " << i + j;
                }
                ASSERT_EQ (scalar.getGrainCount(), vector.getGrainCount());
                largestPool = std::max (largestPool, scalar.getGrainCount());

                // The stretch is recorded only after it has been rendered, and i advances here, so
                // the outer loop counts samples and not stretches.
                for (int j = 0; j < n; ++j, ++i)
                {
                    const float value = input.nextFloat() - 0.5f;
                    for (auto* e : { &scalar, &vector })
                    {
                        e->record (0, value, 0.6f);
                        // The opposite sign on channel 1 makes a kernel that swaps the two lanes
                        // show up.
                        e->record (1, -value, 0.6f);
                        e->advanceWriteHead();
                    }
                }
            }
            // Guards against a comparison that passes only because hardly any grains were
            // sounding.
            EXPECT_GT (largestPool, 5);
            for (int g = 0; g < scalar.getGrainCount(); ++g)
            {
                // Position and age build up over many stretches, so equal final values show that
                // the kernels also leave the grains' state the same, not just the audio.
                EXPECT_EQ (scalar.getGrain (g).position, vector.getGrain (g).position);
                EXPECT_EQ (scalar.getGrain (g).age, vector.getGrain (g).age);
            }
        }
}
