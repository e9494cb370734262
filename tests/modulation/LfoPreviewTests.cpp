/*
 * Checks which phase the LFO preview shows and what value it makes of it. A phase on the
 * processor's bridge is used while it is at most 250 ms old; after that, or with no bridge, the
 * phase is worked out from the offset, the rate and the time. The value then passes through lag,
 * shape, steps and chaos as in the engine. Calls ending in At take the time as an argument, while
 * the others read the processor's clock, which a ManualClock holds still.
 */
#include "ModulationTestSupport.h"
#include "support/StubProcessor.h"

#include "modulation/LfoDivisions.h"
#include "modulation/LfoPreview.h"
#include "modulation/LfoShapes.h"
#include "vocabulary/Parameters.h"

#include <gtest/gtest.h>

using namespace ModulationTestSupport;

namespace
{
// A processor with the same parameters that does not publish LFO phases.
struct PlainProcessor : StubProcessor
{
    // Uses the real parameter layout, so the preview finds its parameters here and only the phase
    // source is absent.
    PlainProcessor() : apvts (*this, nullptr, "PARAMETERS", Parameters::createParameterLayout()) {}

    juce::AudioProcessorValueTreeState apvts;
};

struct TempoRestorer
{
    // Runs however the test ends, so a changed tempo does not leak into later tests.
    ~TempoRestorer() { HostTempo::value().store (120.0); }
};
} // namespace

TEST (LfoPreview, a_fresh_phase_from_the_bridge_is_returned_as_published)
{
    QuorvelAudioProcessor p;
    // The bridge counts from 0 and the preview from 1, so entry 2 is LFO 3.
    p.getLfoPhaseBridge()->publish (2, 0.37f, 10000.0);

    // The limit is inclusive: at exactly 250 ms the phase still counts as fresh. It is returned as
    // it was stored and not moved on by its age.
    for (const auto age : { 0.0, 100.0, 250.0 })
        EXPECT_EQ (LfoPreview::currentPhase01At (p.apvts, 3, 10000.0 + age), 0.37f) << age;

    // Other LFOs never saw a block and free-run: 1 Hz at 10.1 s is phase 0.1.
    EXPECT_NEAR (LfoPreview::currentPhase01At (p.apvts, 1, 10100.0), 0.1f, 1.0e-5f);
}

TEST (LfoPreview, a_phase_older_than_250_ms_falls_back_to_the_free_running_formula)
{
    QuorvelAudioProcessor p;
    // At 2500 ms this entry is 300 ms old, so its 0.9 must not appear in any case below.
    p.getLfoPhaseBridge()->publish (0, 0.9f, 2200.0);

    struct Case
    {
        float offsetDegrees;
        float rate;
        double nowMs;
        float expected;
    };
    // The formula is offset / 360 plus rate times seconds, with whole cycles dropped. In the
    // second case 0.25 + 2.5 = 2.75 gives 0.75; in the last, 0.75 + 5.4 = 6.15 gives 0.15.
    const Case cases[] {
        { 0.0f, 1.0f, 2500.0, 0.5f },
        { 90.0f, 1.0f, 2500.0, 0.75f },
        { 0.0f, 0.5f, 2500.0, 0.25f },
        { 270.0f, 2.0f, 2700.0, 0.15f }, // 0.75 + 5.4
    };

    for (const auto& c : cases)
    {
        setLfo (p.apvts, 1, "Phase", c.offsetDegrees);
        setLfo (p.apvts, 1, "Rate", c.rate);
        EXPECT_NEAR (LfoPreview::currentPhase01At (p.apvts, 1, c.nowMs), c.expected, 1.0e-5f) << c.offsetDegrees;
    }
}

TEST (LfoPreview, the_free_running_phase_wraps_into_the_unit_range)
{
    EXPECT_NEAR (LfoPreview::freeRunningPhase01 (0.0f, 1.0, 2500.0), 0.5f, 1.0e-6f);
    // A negative time has to wrap upwards: -0.25 cycles become 0.75, not -0.25.
    EXPECT_NEAR (LfoPreview::freeRunningPhase01 (0.0f, 1.0, -250.0), 0.75f, 1.0e-6f);
    EXPECT_NEAR (LfoPreview::freeRunningPhase01 (360.0f, 0.0, 0.0), 0.0f, 1.0e-6f);

    // Hours of uptime on the millisecond clock still give a phase below 1.
    const auto late = LfoPreview::freeRunningPhase01 (0.0f, 19.999, 3.6e8 - 1.0e-3);
    // 3.6e8 ms at 19.999 Hz are 7199640 whole cycles, and the missing microsecond puts the phase
    // about 0.00002 below the wrap. This is where rounding to float could most easily give 1.
    EXPECT_GE (late, 0.0f);
    EXPECT_LT (late, 1.0f);
}

TEST (LfoPreview, a_synced_lfo_falls_back_to_its_division_at_the_last_tempo)
{
    TempoRestorer restore;
    QuorvelAudioProcessor p;
    setLfo (p.apvts, 2, "Sync", 1.0f);
    setLfo (p.apvts, 2, "Div", 4.0f); // "1/4"
    // Must be ignored while synced: 5 Hz at 2.6 s would be 13 whole cycles and so phase 0.
    setLfo (p.apvts, 2, "Rate", 5.0f);

    HostTempo::value().store (120.0);
    // 2 Hz for 2.6 s are 5.2 cycles, leaving 0.2. The slower tempo below makes 3.9 cycles and
    // leaves 0.9.
    EXPECT_NEAR (LfoPreview::currentPhase01At (p.apvts, 2, 2600.0), 0.2f, 1.0e-5f); // 2 Hz

    HostTempo::value().store (90.0);
    EXPECT_NEAR (LfoPreview::currentPhase01At (p.apvts, 2, 2600.0), 0.9f, 1.0e-5f); // 1.5 Hz
}

TEST (LfoPreview, while_audio_runs_the_preview_shows_the_last_block_phase)
{
    QuorvelAudioProcessor p;
    ManualClock clock (p, 50000.0);
    prepareAsHost (p);
    setLfo (p.apvts, 1, "Phase", 90.0f);
    setLfo (p.apvts, 4, "Shape", 1.0f);
    setLfo (p.apvts, 4, "Phase", 45.0f);

    // One control block, so the LFO values read are those of the published phase.
    processSilentBlock (p, BlockPipeline::controlInterval);

    EXPECT_EQ (LfoPreview::currentPhase01 (p.apvts, 1), p.getLfoPhaseBridge()->entries[0].phase.load());
    EXPECT_NEAR (LfoPreview::currentPhase01 (p.apvts, 1), 0.25f, 1.0e-6f);
    EXPECT_NEAR (LfoPreview::currentValue (p.apvts, 1), 1.0f, 1.0e-6f);
    EXPECT_NEAR (LfoPreview::currentValue (p.apvts, 4), p.modulation.lfoValues()[3], 1.0e-6f);
    // 45 degrees are phase 0.125, halfway up the first rise of the triangle.
    EXPECT_NEAR (LfoPreview::currentValue (p.apvts, 4), 0.5f, 1.0e-6f);

    // However long the checks above took: the clock has not moved, so the block is still fresh.
    clock.nowMs += LfoPreview::staleAfterMs;
    EXPECT_NEAR (LfoPreview::currentPhase01 (p.apvts, 1), 0.25f, 1.0e-6f);
}

TEST (LfoPreview, a_block_stamped_by_the_processors_clock_goes_stale_by_that_clock_after_250_ms)
{
    QuorvelAudioProcessor p;
    ManualClock clock (p, 40000.0);
    prepareAsHost (p);
    setLfo (p.apvts, 1, "Rate", 1.0f);
    setLfo (p.apvts, 1, "Phase", 90.0f);

    processSilentBlock (p);

    const auto& entry = p.getLfoPhaseBridge()->entries[0];
    ASSERT_EQ (entry.timeMs.load(), 40000.0);
    const auto published = entry.phase.load();
    ASSERT_NEAR (published, 0.25f, 1.0e-6f);
    // Reads back the rate the parameter really holds. A tiny difference from 1 Hz is multiplied by
    // more than 40 s of clock and would upset the tight tolerance below.
    const auto rate = (double) p.apvts.getRawParameterValue (ParamIDs::lfoParam (1, "Rate"))->load();

    struct Case
    {
        const char* name;
        double ageMs;
        bool fresh;
    };
    const Case cases[] {
        { "same moment", 0.0, true },
        { "within the limit", 100.0, true },
        { "exactly at the limit", 250.0, true },
        { "just past the limit", 250.5, false },
        { "long stopped", 3100.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only the clock moves and no further block runs, so the entry ages while its content
        // stays the same.
        clock.nowMs = 40000.0 + c.ageMs;
        // Stale: the rate (1 Hz) from the clock plus the 90 degree offset.
        const auto expected = c.fresh ? published : LfoPreview::freeRunningPhase01 (90.0f, rate, clock.nowMs);
        EXPECT_NEAR (LfoPreview::currentPhase01 (p.apvts, 1), expected, 1.0e-6f);
        EXPECT_EQ (LfoPreview::nowMs (p.apvts), clock.nowMs);
    }

    // Half a second on at about 1 Hz: half a cycle away from the published phase.
    clock.nowMs = 40000.0 + 500.0;
    // 40.5 cycles plus the offset of 0.25 leave 0.75. The tolerance is wider because the stored
    // rate is only about 1 Hz.
    EXPECT_NEAR (LfoPreview::currentPhase01 (p.apvts, 1), 0.75f, 1.0e-4f);
}

TEST (LfoPreview, a_processor_without_a_phase_source_always_free_runs)
{
    PlainProcessor plain;
    setLfo (plain.apvts, 1, "Rate", 1.0f);
    EXPECT_NEAR (LfoPreview::currentPhase01At (plain.apvts, 1, 2500.0), 0.5f, 1.0e-5f);
    // At 2250 ms a 1 Hz LFO is at phase 0.25, the peak of the default sine.
    EXPECT_NEAR (LfoPreview::currentValueAt (plain.apvts, 1, 2250.0), 1.0f, 1.0e-5f);
}

TEST (LfoPreview, the_value_uses_the_engines_shapes_lag_and_step_table)
{
    // No audio block is run in this test, so the bridge has nothing fresh and the phase depends on
    // the time alone.
    QuorvelAudioProcessor p;
    const double at = 2250.0; // free-running phase 0.25 at 1 Hz

    setLfo (p.apvts, 1, "Shape", 2.0f);
    EXPECT_NEAR (LfoPreview::currentValueAt (p.apvts, 1, at), 0.5f, 1.0e-5f);

    setLfo (p.apvts, 1, "Lag", 1.0f);
    // 0.25^(2^2.5) is about 0.000392; the ramp is twice that.
    EXPECT_NEAR (LfoPreview::currentValueAt (p.apvts, 1, at), 2.0f * std::pow (0.25f, std::exp2 (2.5f)), 1.0e-5f);

    // Random without a table: 0.
    setLfo (p.apvts, 1, "Lag", 0.0f);
    setLfo (p.apvts, 1, "Shape", 4.0f);
    EXPECT_EQ (LfoPreview::currentValueAt (p.apvts, 1, at), 0.0f);

    // Random with a table: step 4 sits at phase 0.25.
    juce::ValueTree steps (StateIds::randomSteps);
    // Phase 0.25 * 16 is exactly 4, so the value is the step itself with no glide, and the unset
    // neighbours at 0 do not matter.
    steps.setProperty (StateIds::lfoStep (1, 4), -0.7, nullptr);
    p.apvts.state.appendChild (steps, nullptr);
    EXPECT_NEAR (LfoPreview::currentValueAt (p.apvts, 1, at), -0.7f, 1.0e-5f);

    // Chaos rides on the wall clock and is clamped.
    setLfo (p.apvts, 1, "Chaos", 1.0f);
    // The noise time is 11 times the seconds of the given time, here 24.75. The engine uses its
    // own clock for this, so the preview's chaos does not trace the engine's.
    const auto expected = juce::jlimit (-1.0f, 1.0f, -0.7f + LfoShapes::chaosNoise (11.0 * at / 1000.0, 1));
    EXPECT_NEAR (LfoPreview::currentValueAt (p.apvts, 1, at), expected, 1.0e-5f);
}

TEST (LfoPreview, lfo_numbers_outside_one_to_four_read_as_silent)
{
    QuorvelAudioProcessor p;
    // The number is turned into an array index, so anything outside 1 to 4 has to be caught first.
    // Phase, value and steps all answer with 0.
    EXPECT_EQ (LfoPreview::currentPhase01At (p.apvts, 0, 1000.0), 0.0f);
    EXPECT_EQ (LfoPreview::currentValueAt (p.apvts, 5, 1000.0), 0.0f);
    EXPECT_EQ (LfoPreview::readRandomSteps (p.apvts, 9)[0], 0.0f);
}
