/*
 * Loads every LFO and every assignable row, then counts heap allocations while one block and
 * twelve modulation evaluations run. The expected count is zero. A second test makes one known
 * allocation, so that zero cannot come from a counter that never counts.
 */
#include "ModulationTestSupport.h"
#include "support/AllocationCounter.h"

#include "vocabulary/AssignableParams.h"

#include <gtest/gtest.h>

using namespace ModulationTestSupport;

TEST (ModulationAllocation, an_lfo_step_and_twelve_evaluations_allocate_nothing)
{
    QuorvelAudioProcessor p;
    FakePlayHead head;
    head.position = FakePlayHead::playingAt (1.25, 128.0);
    p.setPlayHead (&head);
    prepareAsHost (p, 48000.0, 256);

    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
    {
        setLfo (p.apvts, lfo, "Shape", (float) lfo); // includes the random shape
        setLfo (p.apvts, lfo, "Chaos", 0.5f);
        setLfo (p.apvts, lfo, "Lag", 0.3f);
        setLfo (p.apvts, lfo, "Sync", lfo % 2 == 0 ? 1.0f : 0.0f);
    }
    // Slot 2 takes its value from LFO 2, so each row has an enabled contribution to compute
    // instead of passing its base through.
    for (const auto& entry : AssignableParams::all())
        writeSlot (p, entry.id, 2, true, 0.6, 2);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi); // first block outside the count: lazy statics settle

    float sink = 0.0f;
    std::size_t allocations = 0;
    {
        AllocationCounter::Scope counting;
        p.processBlock (buffer, midi);
        for (int index = 0; index < 12; ++index)
            sink += p.computeModulated01 (index, 0.5f, p.modulation.lfoValues(), p.modulation.lfoDepths());
        // Read while the scope is still open and before the assertions, so work done by the test
        // framework stays out of the count.
        allocations = AllocationCounter::count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (std::isfinite (sink));
    p.setPlayHead (nullptr);
}

TEST (ModulationAllocation, the_counter_sees_allocations_on_its_own_thread)
{
    std::size_t allocations = 0;
    {
        AllocationCounter::Scope counting;
        // One array request is one allocation; the block is freed only after the count has been
        // read.
        auto block = std::make_unique<int[]> (16);
        block[0] = 1;
        allocations = AllocationCounter::count();
    }
    EXPECT_EQ (allocations, 1u);
}
