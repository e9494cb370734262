/*
 * Keeps the phases of the LFOs and computes their outputs, one control block at a time.
 * updateTransport settles tempo and play state for a host block; process then evaluates each LFO
 * at the block's start and advances its phase to the next. Phases are counted in cycles and
 * persist between calls, as does the clock that drives the chaos.
 */
#include "modulation/LfoEngine.h"

#include "modulation/LfoDivisions.h"
#include "modulation/LfoShapes.h"

#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 44100.0;
}

double LfoEngine::effectiveRate (double sampleRate) noexcept
{
    // Written so that a NaN rate also falls back, as do zero and negative ones.
    return sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
}

LfoEngine::Transport LfoEngine::updateTransport (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    Transport transport;
    // The last tempo stored, possibly by another instance, stands in when the host reports no
    // usable one.
    transport.bpm = HostTempo::value().load (std::memory_order_relaxed);

    if (position.hasValue())
    {
        // A non-finite tempo or song position from a host would stick in the phases for good.
        if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
            transport.bpm = *bpm;
    }

    if (position.hasValue() && position->getIsPlaying())
    {
        const auto ppq = position->getPpqPosition();
        transport.lockToHost = ppq.hasValue() && std::isfinite (*ppq);
        transport.ppq = transport.lockToHost ? *ppq : 0.0;

        // Phases restart just on the step from stopped to playing, so unsynced LFOs begin each
        // playback from the same point and run on undisturbed afterwards.
        if (! transportWasPlaying)
        {
            transportWasPlaying = true;
            lfoPhase.fill (0.0);
        }
    }
    else
    {
        transportWasPlaying = false;
    }

    HostTempo::value().store (transport.bpm, std::memory_order_relaxed);
    return transport;
}

void LfoEngine::process (const std::array<Parameters, numLfos>& parameters,
                         const RandomStepsSnapshot& randomSteps,
                         int numSamples,
                         double sampleRate,
                         const Transport& transport,
                         double nowMs,
                         LfoPhaseBridge* bridge) noexcept
{
    const auto fs = effectiveRate (sampleRate);
    const auto blockSeconds = (double) juce::jmax (0, numSamples) / fs;

    for (size_t k = 0; k < (size_t) numLfos; ++k)
    {
        const auto& p = parameters[k];
        const auto lfoNumber = (int) k + 1;
        const auto synced = p.sync > 0.5f;
        const auto beats = (double) LfoDivisions::beatsForIndex (p.division);
        const auto rate = LfoShapes::rateHz (p.rate, synced, beats, transport.bpm);

        // A synced LFO follows the song position while the host plays.
        if (synced && transport.lockToHost)
            lfoPhase[k] = LfoShapes::frac (transport.ppq / std::max (beats, LfoShapes::minBeats));

        lfoDepths[k] = p.depth;

        // The phase parameter is in degrees and shifts the output alone; the stored phase stays
        // without it, so moving the control does not accumulate.
        auto displayPhase = (float) LfoShapes::frac ((double) p.phase / 360.0 + lfoPhase[k]);
        // Rounding to float can land on 1; that is the start of the next cycle.
        if (displayPhase >= 1.0f)
            displayPhase = 0.0f;

        const auto x = LfoShapes::warp (displayPhase, p.lag);
        const auto shape = (int) p.shape;

        RandomSteps::Table steps {};
        // The step table is copied just for shapes outside the sine to square range; the others
        // get it zeroed.
        if (shape < LfoShapes::sine || shape > LfoShapes::square)
            randomSteps.copyRow ((int) k, steps);

        auto value = LfoShapes::evaluate (shape, x, steps);
        value = LfoShapes::applyChaos (value, p.chaos, LfoShapes::chaosPointsPerSecond * engineClock, lfoNumber);

        lfoValues[k] = value;
        if (bridge != nullptr)
            bridge->publish ((int) k, displayPhase, nowMs);

        // At 2 Hz, 480 samples at 48 kHz add 0.02 of a cycle. A host-locked LFO overwrites this at
        // its next block.
        lfoPhase[k] = LfoShapes::frac (lfoPhase[k] + rate * blockSeconds);
    }

    // Advanced after the loop so that all LFOs see the same chaos time within a block.
    engineClock += blockSeconds;
}
