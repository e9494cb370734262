/*
 * Checks the arithmetic of computeModulated01, which adds each enabled slot's contribution to a
 * normalised base and clamps the sum to 0..1. The tests write slots into a processor's state, then
 * pass LFO values and depths directly, so no audio block has to run. The remaining tests cover
 * what bypasses that sum: disabled slots, rows outside the table and NaN.
 */
#include "ModulationTestSupport.h"

#include "vocabulary/AssignableParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ModulationTestSupport;

namespace
{
struct SlotSetting
{
    int slot;
    double depth;
    int dir;
};

// Builds a fresh processor per call, so slots written for one case cannot leak into the next. Slot
// numbers start at 1 while the value and depth arrays start at 0: slot 3 reads values[2] and
// depths[2].
float evaluate (const std::vector<SlotSetting>& slots,
                float base,
                std::array<float, ModMatrix::numSlots> values,
                std::array<float, ModMatrix::numSlots> depths,
                int row = 0)
{
    QuorvelAudioProcessor p;
    for (const auto& s : slots)
        writeSlot (p, AssignableParams::all()[(size_t) row].id, s.slot, true, s.depth, s.dir);
    return p.computeModulated01 (row, base, values, depths);
}
} // namespace

TEST (ModulationEvaluation, enabled_slots_add_their_shaped_lfo_and_the_sum_is_clamped)
{
    struct Case
    {
        const char* name;
        std::vector<SlotSetting> slots;
        float base;
        std::array<float, ModMatrix::numSlots> values, depths;
        float expected;
    };

    // Up scales (lfo + 1) / 2, down subtracts the same amount, and bipolar uses the LFO value as
    // it is; each is multiplied by slot depth and LFO depth. Up at LFO 0 with depth 0.5 gives 0.2
    // + 0.5 * 0.5 = 0.45. Bipolar gives 0.5 + 0.5 * 0.5 * 0.5 = 0.625. Two up slots give 0.5 + 0.4
    // + 0.4 = 1.3, clamped to 1.
    const Case cases[] {
        { "no slot: base passes", {}, 0.3f, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, 0.3f },
        { "no slot: base clamped", {}, 1.7f, { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, 1.0f },
        { "up at lfo -1 adds nothing", { { 1, 1.0, 0 } }, 0.5f, { -1, 0, 0, 0 }, { 1, 0, 0, 0 }, 0.5f },
        { "up at lfo 1 reaches the top", { { 1, 1.0, 0 } }, 0.5f, { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, 1.0f },
        { "up at lfo 0 adds half", { { 1, 0.5, 0 } }, 0.2f, { 0, 0, 0, 0 }, { 1, 0, 0, 0 }, 0.45f },
        { "down at lfo 1 clamps at 0", { { 1, 1.0, 1 } }, 0.5f, { 1, 0, 0, 0 }, { 1, 0, 0, 0 }, 0.0f },
        { "down at lfo 0", { { 1, 0.4, 1 } }, 0.5f, { 0, 0, 0, 0 }, { 1, 0, 0, 0 }, 0.3f },
        { "bipolar", { { 1, 0.5, 2 } }, 0.5f, { 0.5f, 0, 0, 0 }, { 0.5f, 0, 0, 0 }, 0.625f },
        { "unknown direction acts bipolar", { { 1, 0.5, 7 } }, 0.5f, { -0.5f, 0, 0, 0 }, { 0.5f, 0, 0, 0 }, 0.375f },
        { "two slots add before the clamp", { { 1, 0.8, 0 }, { 2, 0.8, 0 } }, 0.5f, { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, 1.0f },
        { "slots read their own lfo", { { 3, 1.0, 2 } }, 0.5f, { 1, 1, -0.5f, 1 }, { 1, 1, 0.2f, 1 }, 0.4f },
        { "opposing slots cancel", { { 1, 1.0, 2 }, { 4, 1.0, 2 } }, 0.5f, { 0.3f, 0, 0, -0.3f }, { 1, 0, 0, 1 }, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (evaluate (c.slots, c.base, c.values, c.depths), c.expected, 1.0e-6f);
    }
}

TEST (ModulationEvaluation, disabled_slots_contribute_nothing)
{
    QuorvelAudioProcessor p;
    writeSlot (p, ParamIDs::regen, 1, false, 1.0, 0);
    const auto row = AssignableParams::indexOf (ParamIDs::regen);
    EXPECT_FLOAT_EQ (p.computeModulated01 (row, 0.25f, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }), 0.25f);
}

TEST (ModulationEvaluation, a_parameter_that_is_not_assignable_keeps_its_base_unclamped)
{
    QuorvelAudioProcessor p;
    for (int row = 0; row < 12; ++row)
        writeSlot (p, AssignableParams::all()[(size_t) row].id, 1, true, 1.0, 0);

    // Exact comparison, with bases outside 0..1: a clamp applied on this path would turn 1.5 into
    // 1 and -0.25 into 0.
    EXPECT_EQ (p.computeModulated01 (-1, 1.5f, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }), 1.5f);
    EXPECT_EQ (p.computeModulated01 (-1, -0.25f, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }), -0.25f);
    // Rows past the table are not read.
    EXPECT_EQ (p.computeModulated01 (99, 0.25f, { 1, 1, 1, 1 }, { 1, 1, 1, 1 }), 0.25f);
}

TEST (ModulationEvaluation, a_nan_lfo_value_propagates_through_the_clamp)
{
    QuorvelAudioProcessor p;
    writeSlot (p, ParamIDs::size, 1, true, 1.0, 2);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (p.computeModulated01 (0, 0.5f, { nan, 0, 0, 0 }, { 1, 0, 0, 0 })));
    // Here the base itself is NaN and the LFO values are zero, so both inputs of the sum are
    // covered.
    EXPECT_TRUE (std::isnan (p.computeModulated01 (1, nan, { 0, 0, 0, 0 }, { 1, 0, 0, 0 })));
}
