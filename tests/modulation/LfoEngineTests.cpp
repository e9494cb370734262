/*
 * Drives an LFO engine block by block and compares its output, published phases, running phases
 * and clock with numbers worked out by hand. A test sets parameters on the rig, calls block() and
 * then reads value() and published(), which both describe the start of that block, while
 * getPhase() already stands at the start of the next one. Transport changes reach a block only
 * when the result of updateTransport() is stored in the rig first. The host tempo lives outside
 * the engine and is shared between tests, so each new rig sets it back to 120. The last two tests
 * go through a whole processor instead.
 */
#include "ModulationTestSupport.h"

#include "modulation/LfoDivisions.h"
#include "modulation/LfoEngine.h"
#include "modulation/LfoShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ModulationTestSupport;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// One engine with its inputs; LFO 1 is the one under test unless a case says otherwise.
struct LfoRig
{
    LfoEngine engine;
    RandomStepsSnapshot steps;
    LfoPhaseBridge bridge;
    std::array<LfoEngine::Parameters, LfoEngine::numLfos> params {};
    LfoEngine::Transport transport;

    LfoRig()
    {
        // The cached tempo outlives a rig, so a value left by an earlier test would otherwise
        // change the synced rates here.
        HostTempo::value().store (120.0);
        // LFO numbers start at 1 and array indices at 0, so LFO n is stored at n - 1.
        for (int n = 1; n <= LfoEngine::numLfos; ++n)
            params[(size_t) (n - 1)] = defaultLfoParameters (n);
    }

    // Runs one block with whatever transport the test last stored; it does not ask the play head
    // itself. With the defaults a block lasts 512 / 48000 s, about 10.67 ms. The time goes along
    // with the bridge and has no part in the block length.
    void block (int numSamples = 512, double sampleRate = 48000.0, double nowMs = 1000.0)
    {
        engine.process (params, steps, numSamples, sampleRate, transport, nowMs, &bridge);
    }

    // Takes an index from 0, unlike setSteps(), which takes an LFO number from 1.
    float value (int k = 0) const { return engine.values()[(size_t) k]; }
    float published (int k = 0) const { return bridge.entries[(size_t) k].phase.load(); }

    // Writes the table as sixteen properties of a step child under a state root and lets the
    // snapshot read it from there, so the test uses the same tree layout and property names as a
    // plugin state. LFOs that were not given steps read as 0.
    void setSteps (int lfo, const RandomSteps::Table& table)
    {
        juce::ValueTree root ("PARAMETERS");
        juce::ValueTree child (StateIds::randomSteps);
        for (int s = 0; s < 16; ++s)
            child.setProperty (StateIds::lfoStep (lfo, s), table[(size_t) s], nullptr);
        root.appendChild (child, nullptr);
        steps.refreshFrom (root);
    }
};

// A position that is present but not playing, with no tempo or PPQ set. This differs from an empty
// Optional, which stands for a host that gives no position at all.
juce::Optional<juce::AudioPlayHead::PositionInfo> stopped()
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (false);
    return info;
}
} // namespace

TEST (LfoEngine, every_shape_has_its_value_at_the_chosen_phases)
{
    struct Case
    {
        int shape;
        float phase;
        float expected;
    };
    // Shape 2 is a ramp that climbs from 0 to 1 over the first half, jumps to -1 at 0.5 and climbs
    // back to 0: phase 0.25 gives 0.5 and phase 0.75 gives -0.5. The square cases sit close to
    // both edges, so an edge in the wrong place shows up.
    const Case cases[] {
        { 0, 0.0f, 0.0f },
        { 0, 0.25f, 1.0f },
        { 0, 0.5f, 0.0f },
        { 0, 0.75f, -1.0f },
        { 1, 0.0f, 0.0f },
        { 1, 0.125f, 0.5f },
        { 1, 0.25f, 1.0f },
        { 1, 0.5f, 0.0f },
        { 1, 0.75f, -1.0f },
        { 1, 0.875f, -0.5f },
        { 2, 0.0f, 0.0f },
        { 2, 0.25f, 0.5f },
        { 2, 0.5f, -1.0f },
        { 2, 0.75f, -0.5f },
        { 3, 0.0f, 1.0f },
        { 3, 0.49f, 1.0f },
        { 3, 0.5f, -1.0f },
        { 3, 0.99f, -1.0f },
        // Random with the fresh all-zero table.
        { 4, 0.3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("shape " + juce::String (c.shape) + " at " + juce::String (c.phase));
        // A new rig per case keeps the running phase at 0, so the offset alone decides where the
        // shape is read: 0.125 becomes 45 degrees and comes back as a published 0.125.
        LfoRig rig;
        rig.params[0].shape = (float) c.shape;
        rig.params[0].phase = c.phase * 360.0f;
        rig.block();
        EXPECT_NEAR (rig.value(), c.expected, 1.0e-5f);
        EXPECT_NEAR (rig.published(), c.phase, 1.0e-6f);
    }
}

TEST (LfoEngine, a_free_1hz_lfo_advances_by_block_length_over_sample_rate)
{
    LfoRig rig;
    rig.params[0].rate = 1.0f;

    const auto perBlock = 512.0 / 48000.0; // 0.0106667
    for (int b = 0; b < 20; ++b)
    {
        const auto expectedPhase = std::fmod (perBlock * b, 1.0);
        // The running phase is checked before the block because the block moves it on. The value
        // and published phase read afterwards still belong to this earlier phase.
        EXPECT_NEAR (rig.engine.getPhase (0), expectedPhase, 1.0e-12) << b;
        rig.block();
        EXPECT_NEAR (rig.value(), std::sin (twoPi * expectedPhase), 1.0e-5) << b;
        EXPECT_NEAR (rig.published(), expectedPhase, 1.0e-6) << b;
    }

    // The engine clock counts in seconds: twenty blocks make 20 * 0.0106667 = 0.21333.
    EXPECT_NEAR (rig.engine.getEngineClock(), 20 * perBlock, 1.0e-12);
    EXPECT_NEAR (rig.engine.depths()[0], 0.5f, 0.0f);
}

TEST (LfoEngine, synced_rates_follow_the_division_and_tempo)
{
    struct Case
    {
        float division;
        double bpm;
        double hz;
    };
    // The rate is beats per second divided by the division's beats. At 120 BPM that is 2 beats a
    // second, so "1/64", at 0.0625 beats, gives 2 / 0.0625 = 32 Hz. At 90 BPM it is 1.5, so "32",
    // at 128 beats, gives 1.5 / 128.
    const Case cases[] {
        { 4.0f, 120.0, 2.0 },          // "1/4" at 120: two cycles a second
        { 0.0f, 120.0, 32.0 },         // "1/64"
        { 6.0f, 120.0, 0.5 },          // "1" = four beats
        { 11.0f, 90.0, 1.5 / 128.0 },  // "32"
        { 15.0f, 120.0, 2.0 / 128.0 }, // past the end: clamped to "32"
        { -3.0f, 120.0, 32.0 },        // below the start: clamped to "1/64"
        { 4.9f, 60.0, 1.0 },           // truncated, not rounded
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("division " + juce::String (c.division) + " at " + juce::String (c.bpm));
        LfoRig rig;
        rig.params[0].sync = 1.0f;
        rig.params[0].rate = 7.0f; // ignored while synced
        rig.params[0].division = c.division;
        rig.transport.bpm = c.bpm;
        // 480 samples at 48 kHz last exactly 0.01 s, so the phase after one block is a hundredth
        // of the rate: 32 Hz leaves it at 0.32.
        rig.block (480, 48000.0);
        EXPECT_NEAR (rig.engine.getPhase (0), std::fmod (c.hz * 0.01, 1.0), 1.0e-12);
    }
}

TEST (LfoEngine, a_synced_lfo_locks_to_the_song_position_while_the_host_plays)
{
    LfoRig rig;
    rig.params[0].sync = 1.0f;
    rig.params[0].division = 6.0f; // "1": four beats
    rig.params[1].rate = 1.0f;     // free: ignores the song position
    // A start value other than 0 makes the reset visible: without it LFO 2 would publish 0.3
    // below.
    rig.engine.setPhase (1, 0.3);

    // The phase comes from the song position divided by the cycle length in beats: 3.5 / 4 =
    // 0.875.
    rig.transport = rig.engine.updateTransport (FakePlayHead::playingAt (3.5));
    ASSERT_TRUE (rig.transport.lockToHost);
    rig.block();

    EXPECT_NEAR (rig.published (0), 0.875f, 1.0e-6f);
    EXPECT_NEAR (rig.value (0), std::sin (twoPi * 0.875), 1.0e-5);
    // The transport start reset the free LFO too, but it does not follow the PPQ.
    EXPECT_NEAR (rig.published (1), 0.0f, 1.0e-6f);

    // Without a PPQ position the synced LFO free-runs at its synced rate.
    rig.transport = rig.engine.updateTransport (FakePlayHead::playingAt ({}));
    EXPECT_FALSE (rig.transport.lockToHost);
    // Read after the transport update, so the check measures only what the block adds: 0.5 Hz for
    // 0.01 s is 0.005.
    const auto before = rig.engine.getPhase (0);
    rig.block (480, 48000.0);
    EXPECT_NEAR (rig.engine.getPhase (0), before + 0.5 * 0.01, 1.0e-12);
}

TEST (LfoEngine, starting_the_host_transport_restarts_every_phase_once)
{
    LfoRig rig;
    for (auto& p : rig.params)
        p.rate = 3.0f;
    for (int b = 0; b < 5; ++b)
        rig.block();
    // Makes sure LFO 4 has moved, or the check for 0 after the start would prove nothing. Five
    // blocks at 3 Hz bring it to about 0.16.
    ASSERT_GT (rig.engine.getPhase (3), 0.0);

    // Stopping leaves the phases where they are; only the change from stopped to playing resets
    // them.
    rig.engine.updateTransport (stopped());
    EXPECT_FALSE (rig.engine.isTransportPlaying());
    EXPECT_GT (rig.engine.getPhase (2), 0.0);

    rig.transport = rig.engine.updateTransport (FakePlayHead::playingAt ({}));
    EXPECT_TRUE (rig.engine.isTransportPlaying());
    // The comparison is exact because the start sets the phases to 0, and no block has run since
    // then to move them.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (rig.engine.getPhase (k), 0.0) << k;

    // Still playing: the phases run on.
    rig.block();
    // A second report of playing is not a start, so the phase gained in the block above has to
    // survive it.
    rig.engine.updateTransport (FakePlayHead::playingAt ({}));
    EXPECT_GT (rig.engine.getPhase (0), 0.0);

    // No position at all counts as stopped, so the next start resets again.
    rig.engine.updateTransport ({});
    EXPECT_FALSE (rig.engine.isTransportPlaying());
    rig.engine.updateTransport (FakePlayHead::playingAt (12.0));
    EXPECT_EQ (rig.engine.getPhase (0), 0.0);
}

TEST (LfoEngine, the_host_tempo_replaces_the_cached_one_only_when_positive)
{
    LfoRig rig;
    HostTempo::value().store (100.0);

    // With no position from the host, the transport falls back on the cached tempo.
    auto t = rig.engine.updateTransport ({});
    EXPECT_DOUBLE_EQ (t.bpm, 100.0);

    // A positive host tempo is used at once and also written to the cache, where later calls find
    // it.
    t = rig.engine.updateTransport (FakePlayHead::playingAt (0.0, 140.0));
    EXPECT_DOUBLE_EQ (t.bpm, 140.0);
    EXPECT_DOUBLE_EQ (HostTempo::value().load(), 140.0);

    // A tempo of 0 is turned down, and the 140 stored by the call before stays in force. Dividing
    // time by such a tempo would leave synced LFOs without a usable rate.
    t = rig.engine.updateTransport (FakePlayHead::playingAt (0.0, 0.0));
    EXPECT_DOUBLE_EQ (t.bpm, 140.0);

    // A stopped host still reports its tempo.
    auto info = stopped();
    info->setBpm (75.0);
    t = rig.engine.updateTransport (info);
    EXPECT_DOUBLE_EQ (t.bpm, 75.0);
    EXPECT_FALSE (t.lockToHost);
    EXPECT_DOUBLE_EQ (t.ppq, 0.0);

    // Puts the shared tempo back for tests that build no rig and so do not reset it themselves.
    HostTempo::value().store (120.0);
}

TEST (LfoEngine, a_host_reporting_non_finite_tempo_or_position_cannot_break_the_phases)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    LfoRig rig;
    // One synced and one free LFO, so both ways of moving a phase are run with the bad host data.
    rig.params[0].sync = 1.0f;
    rig.params[1].rate = 2.0f;

    // Each round pairs an unusable position with an unusable tempo. The host is playing, yet the
    // engine must not lock to it and must keep the cached 120. Infinity needs its own rounds,
    // because a plain test for a positive tempo would let it through.
    for (const auto& [ppq, bpm] : { std::pair { nan, inf }, std::pair { inf, nan }, std::pair { -inf, -inf } })
    {
        rig.transport = rig.engine.updateTransport (FakePlayHead::playingAt (ppq, bpm));
        EXPECT_FALSE (rig.transport.lockToHost);
        EXPECT_DOUBLE_EQ (rig.transport.bpm, 120.0);
        rig.block();
    }

    // Phases carry over from block to block, so one bad number would stay in them. Running on
    // after a stop shows that none was kept.
    rig.engine.updateTransport (stopped());
    rig.block();
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_TRUE (std::isfinite (rig.engine.getPhase (k))) << k;
        EXPECT_TRUE (std::isfinite (rig.value (k))) << k;
    }
    EXPECT_DOUBLE_EQ (HostTempo::value().load(), 120.0);
}

TEST (LfoEngine, a_90_degree_offset_starts_a_sine_at_its_peak)
{
    LfoRig rig;
    rig.params[0].rate = 1.0f;
    rig.params[0].phase = 90.0f;
    rig.block();
    // 90 degrees are 90 / 360 = 0.25 of a cycle, where a sine stands at 1.
    EXPECT_NEAR (rig.value(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (rig.published(), 0.25f, 1.0e-7f);
    // The running phase does not include the offset.
    EXPECT_NEAR (rig.engine.getPhase (0), 512.0 / 48000.0, 1.0e-12);
}

TEST (LfoEngine, full_positive_lag_stretches_the_rising_half_of_a_ramp_to_88_percent)
{
    // Reads the ramp once at a given phase and lag. The ramp suits this because its jump from 1 to
    // -1 shows exactly where the bent phase passes 0.5.
    auto rampAt = [] (float phase, float lag) {
        LfoRig rig;
        rig.params[0].shape = 2.0f;
        rig.params[0].lag = lag;
        rig.params[0].phase = phase * 360.0f;
        rig.block();
        return rig.value();
    };

    // x^(2^2.5) reaches 0.5 at 0.5^(1/5.657) = 0.8846.
    EXPECT_GT (rampAt (0.88f, 1.0f), 0.9f);
    // At phase 0.88 the bent phase is about 0.485 and the ramp gives 0.97; at 0.89 it is about
    // 0.517, past the jump, and the ramp gives about -0.97.
    EXPECT_LT (rampAt (0.89f, 1.0f), -0.9f);

    // Negative lag: the rising half is over after 2 % of the cycle.
    EXPECT_GT (rampAt (0.015f, -1.0f), 0.9f);
    // The exponent is now 2^-2.5, about 0.177, so the bent phase reaches 0.5 at 0.5^5.657, about
    // 0.0198, between the two phases tested.
    EXPECT_LT (rampAt (0.025f, -1.0f), -0.9f);

    // Lags beyond the range are clamped; a tiny lag leaves the phase alone.
    EXPECT_FLOAT_EQ (rampAt (0.6f, 5.0f), rampAt (0.6f, 1.0f));
    // The tolerance is tight enough to tell: if this lag were applied, the ramp would be off by
    // about 0.00006.
    EXPECT_NEAR (rampAt (0.25f, 5.0e-5f), 0.5f, 1.0e-6f);
}

TEST (LfoEngine, random_steps_glide_by_smoothstep_and_wrap_from_the_last_step_to_the_first)
{
    RandomSteps::Table table {};
    table[0] = 0.2f;
    table[1] = -0.6f;
    table[7] = 0.4f;
    table[15] = 1.0f;

    struct Case
    {
        float phase;
        float expected;
    };
    // Step s sits at phase s / 16, and between two steps the value follows t * t * (3 - 2 * t).
    // For t = 0.75 that is 0.5625 * 1.5 = 0.84375, so the last case goes from 1.0 towards 0.2 by
    // 0.8 * 0.84375.
    const Case cases[] {
        { 0.0f, 0.2f },
        { 0.5f / 16.0f, -0.2f },                   // halfway: smoothstep 0.5
        { 0.25f / 16.0f, 0.2f - 0.8f * 0.15625f }, // t 0.25: smoothstep 0.15625
        { 1.0f / 16.0f, -0.6f },
        { 7.0f / 16.0f, 0.4f },
        { 15.0f / 16.0f, 1.0f },
        { 15.5f / 16.0f, 0.6f }, // step 15 glides into step 0
        { 15.75f / 16.0f, 1.0f - 0.8f * 0.84375f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        LfoRig rig;
        // LFO 3 by number here is params[2] and value (2) by index below.
        rig.setSteps (3, table);
        rig.params[2].shape = 4.0f;
        rig.params[2].phase = c.phase * 360.0f;
        rig.params[0].shape = 4.0f; // LFO 1 has no table and stays at 0
        rig.block();
        EXPECT_NEAR (rig.value (2), c.expected, 1.0e-5f);
        EXPECT_EQ (rig.value (0), 0.0f);
    }
}

TEST (LfoEngine, shape_numbers_outside_the_basic_four_play_the_random_steps)
{
    RandomSteps::Table table {};
    // With all steps equal, a glide between any two of them stays at 0.3, so the result depends
    // only on which shape was chosen.
    table.fill (0.3f);
    for (const auto shape : { 4.0f, 7.0f, -1.0f })
    {
        LfoRig rig;
        rig.setSteps (1, table);
        rig.params[0].shape = shape;
        rig.block();
        EXPECT_NEAR (rig.value(), 0.3f, 1.0e-6f) << shape;
    }
}

TEST (LfoEngine, the_chaos_noise_is_the_lowbias32_value_noise)
{
    // Reference values of the hash, worked out independently.
    struct HashCase
    {
        std::uint32_t input;
        float expected;
    };
    // The hash turns 0 into 0, which lands on the bottom of the signed range, -1. The values are
    // compared exactly, since a single wrong bit in the hash would give different noise.
    const HashCase hashes[] {
        { 0u, -1.0f },
        { 1u, 0.07472991943359375f },
        { 0x12345678u, 0.8055598735809326f },
        { 0xFFFFFFFFu, -0.18352389335632324f },
    };
    for (const auto& h : hashes)
        EXPECT_EQ (LfoShapes::hashToSigned (h.input), h.expected) << h.input;

    struct NoiseCase
    {
        double tau;
        int lfo;
        float expected;
    };
    const NoiseCase noises[] {
        { 0.0, 1, -0.7706053256988525f },
        { 0.25, 1, -0.6464663408696651f },
        { 3.5, 2, 0.07962214946746826f },
        { 123.75, 4, 0.7400369010865688f },
        // The cell index wraps at 2^32.
        { 4294967296.0 + 2.5, 3, 0.3597615361213684f },
    };
    for (const auto& n : noises)
        EXPECT_NEAR (LfoShapes::chaosNoise (n.tau, n.lfo), n.expected, 1.0e-6f) << n.tau;

    // A double holds 2^32 + 2.5 exactly, so the fraction 0.5 survives and the cell index wraps to
    // 2. Both calls then blend the same two cells and must agree to the bit.
    EXPECT_EQ (LfoShapes::chaosNoise (2.5, 3), LfoShapes::chaosNoise (4294967296.0 + 2.5, 3));
    // The LFO number is part of the noise, so two LFOs at the same moment do not move together.
    EXPECT_NE (LfoShapes::chaosNoise (2.5, 3), LfoShapes::chaosNoise (2.5, 2));
}

TEST (LfoEngine, chaos_on_a_square_is_clamped_to_the_unit_range)
{
    LfoRig rig;
    rig.params[1].shape = 3.0f;
    rig.params[1].chaos = 1.0f;
    rig.params[1].rate = 0.37f;

    // Counts how often the noise really moved the output on each half. Without these counts, noise
    // stuck at 0 would pass the range checks.
    int dipsBelowTop = 0, risesAboveBottom = 0;
    // 2000 blocks are about 21.3 s, close to eight cycles at 0.37 Hz, so both halves of the square
    // are visited many times.
    for (int b = 0; b < 2000; ++b)
    {
        // Must be read before the block, which moves the clock on. The noise runs on 11 times the
        // engine's seconds.
        const auto tau = 11.0 * rig.engine.getEngineClock();
        rig.block();
        const auto phase = rig.published (1);
        const auto v = rig.value (1);
        const auto square = phase < 0.5f ? 1.0f : -1.0f;

        // Exact equality works because the test repeats the engine's sum and clamp on the same
        // floats. LFO 2 is index 1 in the rig but number 2 for the noise.
        EXPECT_EQ (v, juce::jlimit (-1.0f, 1.0f, square + LfoShapes::chaosNoise (tau, 2))) << b;
        if (phase < 0.5f)
        {
            // On the upper half, 1 plus noise between -1 and 1 lies in 0 to 2, and the clamp cuts
            // it to 0 to 1. The lower half mirrors this.
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << b;
            dipsBelowTop += v < 1.0f ? 1 : 0;
        }
        else
        {
            ASSERT_TRUE (v >= -1.0f && v <= 0.0f) << b;
            risesAboveBottom += v > -1.0f ? 1 : 0;
        }
    }
    EXPECT_GT (dipsBelowTop, 0);
    EXPECT_GT (risesAboveBottom, 0);
}

TEST (LfoEngine, without_chaos_out_of_range_steps_pass_unclamped)
{
    RandomSteps::Table table {};
    table.fill (1.5f);
    LfoRig rig;
    rig.setSteps (1, table);
    rig.params[0].shape = 4.0f;
    rig.block();
    EXPECT_FLOAT_EQ (rig.value(), 1.5f);

    // The clamp comes with the chaos, however small: 0.001 is enough to bring the 1.5 down to 1.
    rig.params[0].chaos = 0.001f;
    rig.block();
    EXPECT_FLOAT_EQ (rig.value(), 1.0f);
}

TEST (LfoEngine, empty_blocks_and_a_missing_sample_rate_keep_the_clocks_finite)
{
    LfoRig rig;
    rig.params[0].rate = 1.0f;

    // A block of no samples moves neither the phase nor the clock.
    rig.block (0, 48000.0);
    EXPECT_EQ (rig.engine.getPhase (0), 0.0);
    EXPECT_EQ (rig.engine.getEngineClock(), 0.0);

    // Without a usable sample rate, 441 samples count as 0.01 s, as they would at 44.1 kHz. The
    // negative rate below is treated alike and brings the clock to 0.02.
    rig.block (441, 0.0);
    EXPECT_NEAR (rig.engine.getPhase (0), 0.01, 1.0e-12);
    rig.block (441, -5.0);
    EXPECT_NEAR (rig.engine.getEngineClock(), 0.02, 1.0e-12);
}

TEST (LfoEngine, each_division_choice_lasts_its_length_in_beats)
{
    // Pinned: a division's text and index are stored in presets and projects.
    const std::pair<const char*, float> divisions[] {
        { "1/64", 0.0625f },
        { "1/32", 0.125f },
        { "1/16", 0.25f },
        { "1/8", 0.5f },
        { "1/4", 1.0f },
        { "1/2", 2.0f },
        { "1", 4.0f },
        { "2", 8.0f },
        { "4", 16.0f },
        { "8", 32.0f },
        { "16", 64.0f },
        { "32", 128.0f },
    };
    QuorvelAudioProcessor p;
    auto* div = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter ("lfo3Div"));
    ASSERT_NE (div, nullptr);
    // Stops the test on a length mismatch, since the loop would otherwise read past the end of the
    // shorter list.
    ASSERT_EQ (div->choices.size(), (int) std::size (divisions));

    for (size_t i = 0; i < std::size (divisions); ++i)
    {
        EXPECT_EQ (div->choices[(int) i], divisions[i].first);
        // Checking the text and the beats at the same index keeps the choice list and the beat
        // table in step: index 4 must be both "1/4" and 1 beat. The lengths are powers of two, so
        // the floats compare exactly.
        EXPECT_EQ (LfoDivisions::beatsForIndex ((float) i), divisions[i].second);
    }
}

TEST (LfoEngine, the_processor_steps_its_lfos_from_the_parameters_and_the_play_head)
{
    QuorvelAudioProcessor p;
    // Holds the processor's clock at a fixed time, so the stamps on the bridge can be compared
    // exactly.
    ManualClock clock (p, 7250.0);
    FakePlayHead head;
    head.position = FakePlayHead::playingAt (3.5, 120.0);
    p.setPlayHead (&head);
    prepareAsHost (p);

    setLfo (p.apvts, 1, "Sync", 1.0f);
    setLfo (p.apvts, 1, "Div", 6.0f);
    setLfo (p.apvts, 1, "Depth", 0.8f);
    setLfo (p.apvts, 2, "Shape", 3.0f);
    setLfo (p.apvts, 2, "Phase", 270.0f);

    // One control block, so the values read are those of the block's start.
    processSilentBlock (p, BlockPipeline::controlInterval);

    // Song position 3.5 in a four-beat cycle is phase 0.875, where the sine is about -0.707.
    EXPECT_NEAR (p.modulation.lfoValues()[0], std::sin (twoPi * 0.875), 1.0e-5);
    EXPECT_NEAR (p.modulation.lfoDepths()[0], 0.8f, 1.0e-6f);
    // 270 degrees are phase 0.75, in the lower half of the square. LFO 2's depth was not set, so
    // it reads the default 0.5.
    EXPECT_EQ (p.modulation.lfoValues()[1], -1.0f);
    EXPECT_NEAR (p.modulation.lfoDepths()[1], 0.5f, 1.0e-6f);

    const auto& bridge = *p.getLfoPhaseBridge();
    EXPECT_NEAR (bridge.entries[0].phase.load(), 0.875f, 1.0e-6f);
    EXPECT_NEAR (bridge.entries[1].phase.load(), 0.75f, 1.0e-6f);
    // Every entry carries the block's reading of the processor's clock.
    for (const auto& entry : bridge.entries)
        EXPECT_EQ (entry.timeMs.load(), 7250.0);

    // The play head is declared after the processor and so is destroyed first; clearing it keeps
    // the processor from holding a dangling pointer.
    p.setPlayHead (nullptr);
}
