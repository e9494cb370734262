/*
 * Renders the same grain runs by separate routes and compares the samples: a plain per-sample
 * formula, the scalar renderer and the kernels that GrainKernels lists. The formula vouches for
 * the scalar renderer within a small tolerance, and the scalar renderer then becomes the exact
 * standard for the kernels, so a failure in the first comparison puts the second in doubt. Runs
 * read fixed-seed noise surrounded by NaN and add into buffers longer than the run, which makes
 * stray reads and writes show up. A separate test places a grain by hand in a GrainEngine and
 * checks how many samples the engine will play in one stretch.
 */
#include "engine/GrainEngine.h"
#include "engine/GrainKernels.h"
#include "engine/HannWindow.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int memoryLength = 9000;

// A run starts at firstCell + fraction and moves step cells per sample; age and length are in
// samples. New cases should keep age + count - 1 below length, as these do: the grain of length
// 4800.5 starts at age 4795 and its sixth sample has age 4800.
struct RunCase
{
    const char* name;
    int firstCell;
    double fraction;
    double step;
    double age;
    double length;
    int count;
};

// Unit steps take the load path, any other step the gather path; both wrap at either end of
// the memory and cover the window's start, middle and end.
const RunCase runCases[] {
    { "forward_unit_step", 1200, 0.37, 1.0, 0.0, 4800.0, 128 },
    { "forward_unit_step_wrapping_at_the_end", memoryLength - 5, 0.91, 1.0, 2000.0, 4800.0, 77 },
    { "forward_unit_step_ending_the_grain", 300, 0.0, 1.0, 4795.0, 4800.5, 6 },
    { "reversed_unit_step", 5000, 0.25, -1.0, 100.0, 2400.0, 128 },
    { "reversed_unit_step_wrapping_below_0", 3, 0.5, -1.0, 10.0, 2400.0, 100 },
    { "two_octaves_down", 4000, 0.123, 0.25, 17.0, 1103.0, 127 },
    { "two_octaves_up_wrapping", memoryLength - 100, 0.75, 4.0, 500.0, 1103.0, 128 },
    { "odd_pitch_reversed_wrapping", 40, 0.001, -1.2599210498948732, 900.0, 3000.25, 99 },
    { "a_single_sample", 17, 0.5, 1.5, 0.0, 2.0, 1 },
    { "a_single_sample_of_a_huge_step", 17, 0.5, 40000.0, 0.0, 2.0, 1 },
    // Long grains, whose window entries change less than once a vector, up to the window's end.
    { "a_long_grain", 2000, 0.3, 1.0, 0.0, 48000.0, 128 },
    { "a_long_reversed_grain_ending", 7000, 0.61, -1.0, 47950.0, 48000.0, 50 },
    { "a_long_reversed_grain_two_octaves_up", 8000, 0.2, -4.0, 30000.0, 48000.0, 128 },
    { "a_long_grain_a_fifth_up_ending", 100, 0.45, 1.4983070768766815, 47990.0, 48000.37, 11 },
    { "an_octave_up_wrapping", memoryLength - 37, 0.05, 2.0, 100.0, 3000.0, 64 },
    { "three_cells_a_sample_reversed", 300, 0.8, -3.0, 10.0, 9000.0, 90 },
    { "an_octave_up_reversed_wrapping_below_0", 20, 0.33, -2.0, 40.0, 3000.0, 61 },
    { "two_octaves_up_reversed_wrapping_below_0", 50, 0.5, -4.0, 2000.0, 48000.0, 128 },
    { "three_cells_a_sample_wrapping_ending_mid_vector", memoryLength - 30, 0.999, 3.0, 2990.0, 3000.0, 10 },
    { "short_runs_below_a_vector", 2222, 0.6, 0.7, 3.0, 600.0, 3 },
    // Long grains cross window entries every few vectors, far apart or at half samples.
    { "a_long_grain_over_a_whole_stretch", 3000, 0.4, 1.0, 20000.0, 48000.0, 512 },
    { "a_long_reversed_grain_at_half_samples", 8500, 0.9, -2.0, 30000.5, 47000.25, 300 },
    { "a_grain_of_an_hour", 500, 0.5, -1.0, 1.0e8, 1.728e8, 512 },
};

constexpr auto pad = (size_t) GrainKernels::padding;

// Cells of noise, with the padding around them the kernels may read; sums() is cell 0.
struct Memory
{
    // Laid out as pad cells, the memoryLength cells of noise, a copy of cell 0, then pad cells
    // again.
    std::vector<float> storage;

    // NaN compares unequal even to itself, so a kernel may load padding, but a result that uses it
    // fails the comparisons.
    Memory() : storage ((size_t) memoryLength + 1 + 2 * pad, std::numeric_limits<float>::quiet_NaN())
    {
        // The fixed seed gives each test the same noise, so a failure can be reproduced.
        juce::Random random (77);
        for (size_t i = 0; i < (size_t) memoryLength; ++i)
            storage[pad + i] = 2.0f * random.nextFloat() - 1.0f;
        // Interpolation at the last cell reads its right neighbour without wrapping: position
        // 8999.25 blends cell 8999 with this copy of cell 0.
        storage[pad + (size_t) memoryLength] = storage[pad];
    }

    // Points into storage, and makeRun puts it in the run, so the Memory has to outlive any run
    // made from it.
    const float* sums() const { return storage.data() + pad; }
    float operator[] (size_t cell) const { return sums()[cell]; }
};

Memory noiseMemory()
{
    return {};
}

// The pad samples after count keep the starting value unless a kernel writes there, which is what
// the overrun test looks for.
std::vector<float> output (int count, float value)
{
    return std::vector<float> ((size_t) count + pad, value);
}

GrainRun makeRun (const RunCase& c, const Memory& sums)
{
    GrainRun run {};
    run.sums = sums.sums();
    run.memoryLength = memoryLength;
    run.firstCell = c.firstCell;
    run.fraction = c.fraction;
    run.step = c.step;
    run.age = c.age;
    run.invLength = 1.0 / c.length;
    // The two gains differ so that swapped channels would be noticed. The scalar test repeats both
    // numbers, so change them together.
    run.gainL = 0.8f;
    run.gainR = 0.6f;
    run.count = c.count;
    run.window = GrainKernels::windowTable();
    return run;
}

// What the grain engine plays sample by sample: position advanced one step per sample, the
// window at age / length.
float sequentialSample (const RunCase& c, const Memory& sums, int j)
{
    // Multiplying by j, rather than adding step repeatedly, keeps rounding errors from building up
    // over a long run.
    const double position = (double) c.firstCell + c.fraction + (double) j * c.step;
    // Floor, not truncation, keeps the fraction in range below 0: 3.5 after four steps of -1 is
    // -0.5, which gives k = -1 and f = 0.5.
    const double k = std::floor (position);
    const float f = (float) (position - k);
    // The remainder of a negative number is negative in C++, hence the added length: -1 becomes
    // 8999. The 64-bit type leaves room for positions far outside the memory.
    const int a = (int) (((int64_t) k % memoryLength + memoryLength) % memoryLength);
    const float s = sums[(size_t) a] + (sums[(size_t) a + 1] - sums[(size_t) a]) * f;
    // Scales the grain's progress to 1024 window intervals: age 1200 of 4800 gives t = 256.
    const float t = (float) ((c.age + j) / c.length) * 1024.0f;
    const auto& table = HannWindow::table();
    // If the ratio rounds up to 1, t is 1024; capping i at 1023 keeps i + 1 inside the table, and
    // the clamped fraction of 1 then yields the last entry.
    const int i = std::min (1023, (int) t);
    const float w = table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * std::clamp (t - (float) i, 0.0f, 1.0f);
    // The half matches GrainReference, which halves the sum of its two channels. Gains are left to
    // the caller.
    return 0.5f * s * w;
}
} // namespace

TEST (GrainKernels, the_scalar_reference_plays_what_the_engine_plays_sample_by_sample)
{
    const auto sums = noiseMemory();
    for (const auto& c : runCases)
    {
        SCOPED_TRACE (c.name);
        const GrainRun run = makeRun (c, sums);
        auto left = output (c.count, 0.0f), right = output (c.count, 0.0f);
        GrainKernels::renderScalar (run, left.data(), right.data());
        for (int j = 0; j < c.count; ++j)
        {
            const float m = sequentialSample (c, sums, j);
            // A tolerance is needed because the two sides may round their intermediate steps
            // differently.
            ASSERT_NEAR (left[(size_t) j], m * 0.8f, 2.0e-6f) << "sample " << j;
            ASSERT_NEAR (right[(size_t) j], m * 0.6f, 2.0e-6f) << "sample " << j;
        }
    }
}

TEST (GrainKernels, every_kernel_this_processor_runs_matches_the_scalar_reference_exactly)
{
    const auto sums = noiseMemory();
    const auto& kernels = GrainKernels::available();
    ASSERT_FALSE (kernels.empty());
    // Pins the scalar kernel to the end of the list.
    EXPECT_STREQ (kernels.back().name, "scalar");

    for (const auto& kernel : kernels)
    {
        std::printf ("    kernel %s\n", kernel.name);
        for (const auto& c : runCases)
        {
            SCOPED_TRACE (std::string (kernel.name) + ", " + c.name);
            const GrainRun run = makeRun (c, sums);
            // Runs add into what is there already.
            auto expectedL = output (c.count, 0.25f), expectedR = output (c.count, -0.5f);
            // Copied before anything is rendered, so both sides start from the same non-zero
            // values and a kernel that overwrites instead of adding fails.
            std::vector<float> left (expectedL), right (expectedR);
            GrainKernels::renderScalar (run, expectedL.data(), expectedR.data());
            kernel.render (run, left.data(), right.data());
            for (int j = 0; j < c.count; ++j)
            {
                // Exact equality means a kernel has to reproduce the scalar renderer's rounding,
                // so even a harmless-looking reordering of its float operations can fail here.
                ASSERT_EQ (left[(size_t) j], expectedL[(size_t) j]) << "sample " << j;
                ASSERT_EQ (right[(size_t) j], expectedR[(size_t) j]) << "sample " << j;
            }
        }
    }
}

TEST (GrainKernels, a_run_writes_nothing_beyond_its_count)
{
    const auto sums = noiseMemory();
    for (const auto& kernel : GrainKernels::available())
    {
        RunCase c = runCases[0];
        // 13 is no multiple of 4, 8 or 16, so a kernel working in vectors of those widths has a
        // partial one at the end, where an overrun is likeliest.
        c.count = 13;
        auto left = output (13, 0.5f), right = output (13, 0.5f);
        kernel.render (makeRun (c, sums), left.data(), right.data());
        for (size_t j = 13; j < left.size(); ++j)
            ASSERT_TRUE (left[j] == 0.5f && right[j] == 0.5f) << kernel.name << ", sample " << j;
    }
}

// Stretches end where a grain would read what the stretch records; everything else runs whole.
TEST (GrainEngineStretches, a_stretch_stops_before_any_grain_reads_the_samples_it_records)
{
    struct Case
    {
        const char* name;
        double distance; // behind the write head at the first sample
        double increment;
        bool reversed;
        // For forward_catching_up, the thirteenth sample reads at -50.5 + 12 * 4 = -2.5 from the
        // first recorded cell, still old material; the next would read at +1.5, among cells the
        // stretch records, so the answer is 13.
        int expected;
        int remaining = 0; // samples left to play; 0: many
    };
    const Case cases[] {
        { "far_behind", 5000.0, 1.0, false, 128 },
        { "reversed_just_behind", 4.0, 1.0, true, 128 },
        { "forward_catching_up", 50.5, 4.0, false, 13 },
        { "forward_at_the_head", 1.5, 1.0, false, 1 },
        { "reversed_ahead_of_the_head", -3.0, 1.0, true, 1 },
        { "almost_a_lap_back_moving_slowly", 47990.0, 0.25, false, 9 },
        { "huge_step", 5000.0, 40000.0, false, 1 },
        // Reversed grains meet the cells the stretch records a lap back, then fall past them.
        { "reversed_reaching_a_lap_back", 47980.0, 4.0, true, 5 },
        { "reversed_just_past_a_lap", 48001.0, 4.0, true, 128 },
        { "reversed_past_a_lap", 48010.0, 4.0, true, 128 },
        { "reversed_slowly_reaching_a_lap_back", 47990.0, 0.25, true, 9 },
        // Its last sample, the eleventh, reads the cell the stretch records on it, before it does.
        { "reversed_ending_at_the_cells_being_recorded", 47949.5, 4.0, true, 128, 11 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrainEngine engine;
        // The memory holds 48000 cells, the lap that the case names and distances refer to.
        engine.prepare (48000.0, 48000, 2);
        for (int i = 0; i < 1000; ++i)
        {
            engine.record (0, 0.1f, 0.0f);
            engine.record (1, 0.1f, 0.0f);
            // The head moves after both channels are recorded, so they land in the same cell.
            engine.advanceWriteHead();
        }
        GrainSettings slow;
        // By the reference model's formula without a sync step, the next grain is 48000 / 0.5 =
        // 96000 samples away, give or take a tenth, far beyond the 128 asked for below.
        slow.density = 0.5f;
        engine.schedule (slow, 2); // the first grain, then nothing due for seconds
        engine.schedule (slow, 2);
        const int scheduled = engine.getGrainCount();

        Grain g;
        // A distance larger than the write head's index gives a negative position, so such cases
        // also exercise wrapping.
        g.position = (double) engine.getMemory().getWriteHead() - c.distance;
        g.increment = c.increment;
        g.reversed = c.reversed;
        // Far longer than 128 samples, so the grain's end plays no part unless remaining moves its
        // age: 11 left means age 19989.
        g.length = 20000.0;
        if (c.remaining > 0)
            g.age = g.length - (double) c.remaining;
        engine.addGrain (g);
        // Confirms the grain was taken in; otherwise the length below would be measured without
        // it.
        ASSERT_EQ (engine.getGrainCount(), scheduled + 1);

        // 128 is the most that can be granted, so an expected 128 means the grain imposes no
        // limit.
        const int n = engine.blockLength (128);
        EXPECT_EQ (n, c.expected);
    }
}
