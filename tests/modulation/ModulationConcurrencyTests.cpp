#include "ModulationTestSupport.h"

#include "vocabulary/AssignableParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace ModulationTestSupport;

namespace
{
// Two matrices that differ in every field of slot 1 of every row.
void fillMatrix (QuorvelAudioProcessor& p, bool enabled, double depth, int dir)
{
    for (const auto& entry : AssignableParams::all())
        writeSlot (p, entry.id, 1, enabled, depth, dir);
}

void fillSteps (QuorvelAudioProcessor& p, double value)
{
    juce::ValueTree steps (StateIds::randomSteps);
    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
        for (int s = 0; s < 16; ++s)
            steps.setProperty (StateIds::lfoStep (lfo, s), value, nullptr);
    p.apvts.state.appendChild (steps, nullptr);
}
} // namespace

// The audio thread may see a mix of old and new fields while the message thread refreshes,
// but every value it reads must come from one of the two states.
TEST (ModulationConcurrency, evaluation_during_refreshes_sees_only_old_or_new_fields)
{
    QuorvelAudioProcessor stateA, stateB, live;
    fillMatrix (stateA, true, 0.25, (int) ModDirection::up);
    fillMatrix (stateB, false, 0.75, (int) ModDirection::bipolar);
    fillSteps (stateA, 0.125);
    fillSteps (stateB, -0.875);

    // Every mix of enabled, depth and direction at LFO 0.5, depths 1, base 0.5.
    const float allowed[] {
        0.5f,    // disabled
        0.6875f, // up, 0.25
        1.0f,    // up, 0.75 (clamped)
        0.625f,  // bipolar, 0.25
        0.875f,  // bipolar, 0.75
    };
    const std::array<float, ModMatrix::numSlots> values { 0.5f, 0.5f, 0.5f, 0.5f };
    const std::array<float, ModMatrix::numSlots> depths { 1.0f, 1.0f, 1.0f, 1.0f };

    std::atomic<bool> stop { false };
    std::atomic<int> refreshes { 0 };

    std::thread refresher ([&] {
        // Both source trees are only read from here while the test runs.
        for (int i = 0; i < 2000000 && ! stop.load(); ++i)
        {
            const auto& source = (i % 2 == 0) ? stateA : stateB;
            live.modSnapshot.refreshFrom (source.modMatrix);
            live.randomStepsSnapshot.refreshFrom (source.apvts.state);
            refreshes.fetch_add (1, std::memory_order_relaxed);
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (1000);
    long evaluations = 0, badValues = 0, badSteps = 0;
    RandomSteps::Table row {};

    while (std::chrono::steady_clock::now() < deadline)
    {
        for (int index = 0; index < 12; ++index)
        {
            const auto x = live.computeModulated01 (index, 0.5f, values, depths);
            if (std::find (std::begin (allowed), std::end (allowed), x) == std::end (allowed))
                ++badValues;
        }

        for (int lfo = 0; lfo < ParamIDs::numLfos; ++lfo)
        {
            live.randomStepsSnapshot.copyRow (lfo, row);
            for (auto v : row)
                if (! (v == 0.0f || v == 0.125f || v == -0.875f))
                    ++badSteps;
        }
        ++evaluations;
    }

    stop.store (true);
    refresher.join();

    EXPECT_GT (evaluations, 0);
    EXPECT_GT (refreshes.load(), 1);
    EXPECT_EQ (badValues, 0);
    EXPECT_EQ (badSteps, 0);
}
