// The LFOs as the processor runs them: prepared the way a host prepares, stepped once per block.
#include "ModulationTestSupport.h"

#include "modulation/LfoShapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ModulationTestSupport;

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

float publishedPhase (QuorvelAudioProcessor& p, int lfo)
{
    return p.getLfoPhaseBridge()->entries[(size_t) (lfo - 1)].phase.load();
}

// A free-running 1 Hz LFO 1; its phase then counts seconds of audio.
void freeOneHertz (QuorvelAudioProcessor& p)
{
    setLfo (p.apvts, 1, "Sync", 0.0f);
    setLfo (p.apvts, 1, "Rate", 1.0f);
}
} // namespace

TEST (ProcessorLfos, a_host_prepared_at_48khz_advances_the_phase_by_48khz_blocks)
{
    QuorvelAudioProcessor p;
    ManualClock clock (p);
    prepareAsHost (p);
    freeOneHertz (p);

    // The phase is published at the start of each block: block 4 shows three blocks of time.
    for (int block = 0; block < 4; ++block)
        processSilentBlock (p, hostBlock);

    EXPECT_NEAR (publishedPhase (p, 1), 3.0 * hostBlock / hostRate, 1.0e-6);
}

TEST (ProcessorLfos, prepareToPlay_again_keeps_the_lfo_phases)
{
    QuorvelAudioProcessor p;
    ManualClock clock (p);
    prepareAsHost (p);
    freeOneHertz (p);

    for (int block = 0; block < 10; ++block)
        processSilentBlock (p, hostBlock);

    // Hosts call prepareToPlay again on a block-size change or on re-activation.
    prepareAsHost (p, hostRate, 1024);
    processSilentBlock (p, hostBlock);

    EXPECT_NEAR (publishedPhase (p, 1), 10.0 * hostBlock / hostRate, 1.0e-6);
}

TEST (ProcessorLfos, the_bridge_publishes_the_phase_before_lag_warps_it)
{
    QuorvelAudioProcessor p;
    ManualClock clock (p);
    prepareAsHost (p);
    freeOneHertz (p);
    setLfo (p.apvts, 1, "Shape", 2.0f); // ramp: the value shows the warped phase
    setLfo (p.apvts, 1, "Phase", 90.0f);
    setLfo (p.apvts, 1, "Lag", 1.0f);

    // One control block, so the LFO value read is that of the published phase.
    processSilentBlock (p, BlockPipeline::controlInterval);

    const float displayPhase = 0.25f;
    EXPECT_EQ (publishedPhase (p, 1), displayPhase);
    EXPECT_NEAR (p.modulation.lfoValues()[0], LfoShapes::evaluate (LfoShapes::ramp, LfoShapes::warp (displayPhase, 1.0f), {}), 1.0e-6);
    EXPECT_GT (std::abs (LfoShapes::warp (displayPhase, 1.0f) - displayPhase), 0.05f);
}

TEST (ProcessorLfos, editing_the_random_steps_of_any_lfo_reaches_that_lfo_alone)
{
    QuorvelAudioProcessor p;
    prepareAsHost (p);

    const float levels[] { 0.25f, -0.5f, 0.75f, -1.0f };
    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
        setLfo (p.apvts, lfo, "Shape", 4.0f); // random steps

    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
    {
        SCOPED_TRACE ("lfo " + std::to_string (lfo));

        // Flat tables: the value is the level wherever the phase is.
        auto steps = p.apvts.state.getOrCreateChildWithName (StateIds::randomSteps, nullptr);
        for (int s = 0; s < ParamIDs::numRandomSteps; ++s)
            steps.setProperty (StateIds::lfoStep (lfo, s), levels[lfo - 1], &p.undoManager);

        processSilentBlock (p, hostBlock);

        for (int other = 1; other <= 4; ++other)
            EXPECT_FLOAT_EQ (p.modulation.lfoValues()[(size_t) (other - 1)], other <= lfo ? levels[other - 1] : 0.0f) << "lfo " << other;
    }
}
