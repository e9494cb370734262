/*
 * Works out, for the editor, where an LFO stands in its cycle and what it puts out, without
 * calling the engine. The phase comes from the bridge while its stamp is fresh, otherwise from the
 * parameters and the clock. currentValueAt then sends that phase through the warp, shape and chaos
 * steps of LfoShapes. The versions without a time read the clock once and hand the reading on, so
 * phase, stamp age and chaos share one instant.
 */
#include "modulation/LfoPreview.h"

#include "modulation/LfoDivisions.h"
#include "modulation/LfoPhaseBridge.h"
#include "modulation/LfoShapes.h"

namespace
{
float rawValue (juce::AudioProcessorValueTreeState& apvts, int lfo, const char* suffix, float fallback)
{
    if (const auto* value = apvts.getRawParameterValue (ParamIDs::lfoParam (lfo, suffix)))
        return value->load (std::memory_order_relaxed);
    return fallback;
}

bool isValidLfo (int lfo) { return lfo >= 1 && lfo <= ParamIDs::numLfos; }

LfoPhaseBridge* bridgeOf (juce::AudioProcessorValueTreeState& apvts)
{
    // The cast gives null when the processor does not implement LfoPhaseSource; callers then
    // free-run on the wall clock.
    auto* source = dynamic_cast<LfoPhaseSource*> (&apvts.processor);
    return source != nullptr ? source->getLfoPhaseBridge() : nullptr;
}
} // namespace

namespace LfoPreview
{
float freeRunningPhase01 (float phaseDegrees, double rateHz, double nowMs) noexcept
{
    // In cycles: 90 degrees at 2 Hz and 1250 ms gives 0.25 + 2.5 = 2.75, which wraps to 0.75.
    const auto q = (double) phaseDegrees / 360.0 + rateHz * nowMs / 1000.0;
    // trunc keeps the sign, so a negative q leaves a remainder in (-1, 0] that needs one cycle
    // added.
    auto wrapped = q - std::trunc (q);
    if (wrapped < 0.0)
        wrapped += 1.0;

    // A double just under 1 can round up to 1.0f, which would break the [0, 1) range.
    const auto phase = (float) wrapped;
    return phase >= 1.0f ? 0.0f : phase;
}

float currentPhase01At (juce::AudioProcessorValueTreeState& apvts, int lfo, double nowMs)
{
    if (! isValidLfo (lfo))
        return 0.0f;

    if (auto* bridge = bridgeOf (apvts))
    {
        const auto& entry = bridge->entries[(size_t) (lfo - 1)];
        const auto phase = entry.phase.load (std::memory_order_relaxed);
        const auto timeMs = entry.timeMs.load (std::memory_order_relaxed);
        // An entry never published carries neverMs, so its age is far past the limit. Phase and
        // stamp are separate relaxed loads and may belong to neighbouring blocks.
        if (nowMs - timeMs <= staleAfterMs && phase >= 0.0f)
            return phase;
    }

    // No recent block: run from the parameters and the clock, synced LFOs at the last tempo.
    const auto synced = rawValue (apvts, lfo, "Sync", 0.0f) > 0.5f;
    // The fallback 4.0f is an index into the divisions, not a number of beats.
    const auto beats = (double) LfoDivisions::beatsForIndex (rawValue (apvts, lfo, "Div", 4.0f));
    const auto rate = LfoShapes::rateHz (rawValue (apvts, lfo, "Rate", 1.0f),
                                         synced,
                                         beats,
                                         HostTempo::value().load (std::memory_order_relaxed));

    return freeRunningPhase01 (rawValue (apvts, lfo, "Phase", 0.0f), rate, nowMs);
}

float currentValueAt (juce::AudioProcessorValueTreeState& apvts, int lfo, double nowMs)
{
    if (! isValidLfo (lfo))
        return 0.0f;

    const auto shape = (int) rawValue (apvts, lfo, "Shape", 0.0f);
    const auto chaos = rawValue (apvts, lfo, "Chaos", 0.0f);
    const auto lag = rawValue (apvts, lfo, "Lag", 0.0f);

    RandomSteps::Table steps {};
    // The state tree is read only for shapes that play steps; evaluate ignores the table for the
    // others, so zeros do there.
    if (shape < LfoShapes::sine || shape > LfoShapes::square)
        steps = readRandomSteps (apvts, lfo);

    const auto x = LfoShapes::warp (currentPhase01At (apvts, lfo, nowMs), lag);
    const auto value = LfoShapes::evaluate (shape, x, steps);

    // The preview's chaos runs on the wall clock: the same kind of wobble as the engine's.
    return LfoShapes::applyChaos (value, chaos, LfoShapes::chaosPointsPerSecond * nowMs / 1000.0, lfo);
}

double nowMs (juce::AudioProcessorValueTreeState& apvts)
{
    if (const auto* bridge = bridgeOf (apvts))
        return bridge->nowMs();
    return juce::Time::getMillisecondCounterHiRes();
}

float currentPhase01 (juce::AudioProcessorValueTreeState& apvts, int lfo)
{
    return currentPhase01At (apvts, lfo, nowMs (apvts));
}

float currentValue (juce::AudioProcessorValueTreeState& apvts, int lfo)
{
    return currentValueAt (apvts, lfo, nowMs (apvts));
}

RandomSteps::Table readRandomSteps (juce::AudioProcessorValueTreeState& apvts, int lfo)
{
    return RandomSteps::readTable (apvts.state, lfo);
}
} // namespace LfoPreview
