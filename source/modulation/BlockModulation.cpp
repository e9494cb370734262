/*
 * Turns parameter values, transport and LFO outputs into one value per assignable row for each
 * control block. The constructor caches parameter pointers and fills the snapshots; after that
 * beginBlock fixes the transport and clock for a host block, and each controlBlock call steps the
 * LFOs and then modulates the rows. Position and time inside the block are derived from those
 * fixed values plus the sample offset, so beginBlock has to come first.
 */
#include "modulation/BlockModulation.h"

#include "vocabulary/ParamIDs.h"
#include "vocabulary/StateIds.h"

#include <cmath>

namespace
{
// trunc (count x) limited to 0..count-1; a NaN lands on the first choice.
int choiceFrom01 (float x, int count) noexcept
{
    // With four choices, 0.625 scales to 2.5 and gives 2, while 1.0 scales to 4 and is held to 3.
    const float scaled = std::trunc ((float) count * x);
    // The negated comparison is also true for NaN, which a plain scaled <= 0 test would let
    // through.
    if (! (scaled > 0.0f))
        return 0;
    // The upper limit is tested in float, so an infinite or huge value never reaches the integer
    // cast, where it would be undefined behaviour.
    return scaled >= (float) (count - 1) ? count - 1 : (int) scaled;
}
} // namespace

// Parameter IDs are resolved to pointers once here, so the audio thread reads atomics without
// string lookups.
BlockModulation::BlockModulation (juce::AudioProcessorValueTreeState& state, const ModMatrix& modMatrix)
    : apvts (state), matrix (modMatrix)
{
    for (int n = 1; n <= numLfos; ++n)
    {
        auto& cache = lfoParameters[(size_t) (n - 1)];
        cache.shape = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Shape"));
        cache.rate = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Rate"));
        cache.sync = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Sync"));
        cache.division = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Div"));
        cache.depth = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Depth"));
        cache.phase = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Phase"));
        cache.chaos = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Chaos"));
        cache.lag = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Lag"));
        jassert (cache.shape != nullptr && cache.rate != nullptr && cache.sync != nullptr && cache.division != nullptr
                 && cache.depth != nullptr && cache.phase != nullptr && cache.chaos != nullptr && cache.lag != nullptr);
    }

    const auto& entries = AssignableParams::all();
    for (size_t row = 0; row < assignables.size(); ++row)
    {
        auto& cache = assignables[row];
        cache.raw = apvts.getRawParameterValue (entries[row].id);
        cache.parameter = apvts.getParameter (entries[row].id);
        // Any parameter that is not a choice keeps numChoices at 0, which controlBlock takes as
        // the sign to treat it as continuous.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (cache.parameter))
            cache.numChoices = choice->choices.size();
        jassert (cache.raw != nullptr && cache.parameter != nullptr);
    }

    refreshSnapshots();
}

void BlockModulation::refreshSnapshots()
{
    modSnapshot.refreshFrom (matrix);
    randomStepsSnapshot.refreshFrom (apvts.state);
}

// Trees of other types leave both snapshots as they are, so unrelated state changes cost just the
// two type checks.
void BlockModulation::refreshFor (const juce::ValueTree& changed)
{
    if (changed.hasType (StateIds::modMatrix))
        modSnapshot.refreshFrom (matrix);
    else if (changed.hasType (StateIds::randomSteps))
        randomStepsSnapshot.refreshFrom (apvts.state);
}

void BlockModulation::beginBlock (juce::AudioPlayHead* playHead) noexcept
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (playHead != nullptr)
        position = playHead->getPosition();

    // Without a play head the position stays empty, and updateTransport then falls back on the
    // last known tempo and counts the host as stopped.
    blockTransport = lfoEngine.updateTransport (position);
    // The clock is read once per host block; control blocks add their offset to it, so their times
    // are evenly spaced however fast they are computed.
    blockStartMs = lfoPhaseBridge.nowMs();
    phasesPublished = false;
}

const BlockModulation::Values& BlockModulation::controlBlock (int offset, int numSamples) noexcept
{
    // This has to run before the outputs are read. The engine evaluates each LFO before advancing
    // its phase, so the values used below belong to this block's first sample.
    stepLfos (offset, numSamples);

    const auto& lfoOut = lfoEngine.values();
    const auto& depths = lfoEngine.depths();

    for (size_t row = 0; row < assignables.size(); ++row)
    {
        auto& cache = assignables[row];

        // Continuous parameters are modulated in their normalised (skewed) domain; a choice by
        // moving the centre of its current choice's bucket.
        if (cache.numChoices == 0)
        {
            const float raw = cache.raw->load (std::memory_order_relaxed);
            if (modSnapshot.anyEnabled ((int) row))
            {
                blockValues[row] = cache.parameter->convertFrom0to1 (modulate01 ((int) row, cache.parameter->getValue(), lfoOut, depths));
                // NaN equals nothing, itself included, so the first block after the row's last
                // slot is switched off converts the value afresh.
                cache.lastRaw = std::numeric_limits<float>::quiet_NaN();
            }
            else if (! (raw == cache.lastRaw))
            {
                // What the rule gives with no slot on: the value, held to the range.
                blockValues[row] = cache.parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, cache.parameter->getValue()));
                cache.lastRaw = raw;
                cache.lastValue = blockValues[row];
            }
            else
            {
                blockValues[row] = cache.lastValue;
            }
        }
        else
        {
            // For a choice the raw value is the index itself, not a normalised position.
            const int current = juce::roundToInt (cache.raw->load (std::memory_order_relaxed));
            // Starting from the bucket's centre lets an unmodulated choice survive the round trip:
            // index 2 of 4 becomes 0.625 and maps back to 2. Modulation that moves it to 0.875
            // gives 3.5 and so selects 3.
            const auto centre = ((float) current + 0.5f) / (float) cache.numChoices;
            const auto moved = modSnapshot.anyEnabled ((int) row) ? modulate01 ((int) row, centre, lfoOut, depths) : centre;
            blockValues[row] = (float) choiceFrom01 (moved, cache.numChoices);
        }
    }

    return blockValues;
}

LfoEngine::Transport BlockModulation::transportAt (int offset) const noexcept
{
    auto transport = blockTransport;
    // Seconds times beats per second: 24000 samples at 48 kHz and 120 bpm move the position by 0.5
    // x 120 / 60 = 1 beat. The tempo is taken as constant across the host block.
    transport.ppq += (double) offset / LfoEngine::effectiveRate (currentSampleRate) * transport.bpm / 60.0;
    return transport;
}

void BlockModulation::stepLfos (int offset, int numSamples) noexcept
{
    // Each parameter is loaded once per control block, so an LFO works with one value of it
    // throughout, even if the message thread changes it meanwhile.
    std::array<LfoEngine::Parameters, numLfos> parameters;
    for (size_t k = 0; k < parameters.size(); ++k)
    {
        const auto& cache = lfoParameters[k];
        auto& p = parameters[k];
        p.shape = cache.shape->load (std::memory_order_relaxed);
        p.rate = cache.rate->load (std::memory_order_relaxed);
        p.sync = cache.sync->load (std::memory_order_relaxed);
        p.division = cache.division->load (std::memory_order_relaxed);
        p.depth = cache.depth->load (std::memory_order_relaxed);
        p.phase = cache.phase->load (std::memory_order_relaxed);
        p.chaos = cache.chaos->load (std::memory_order_relaxed);
        p.lag = cache.lag->load (std::memory_order_relaxed);
    }

    // The song position and the clock at this control block's first sample.
    const double secondsIn = (double) offset / LfoEngine::effectiveRate (currentSampleRate);
    const auto transport = transportAt (offset);

    // The editor reads one phase per host block, as the host's clock sees it.
    LfoPhaseBridge* bridge = phasesPublished ? nullptr : &lfoPhaseBridge;
    // Set on the first control block and cleared by beginBlock, so later control blocks of the
    // same host block pass a null bridge.
    phasesPublished = true;

    lfoEngine.process (parameters, randomStepsSnapshot, numSamples, currentSampleRate, transport,
                       blockStartMs + 1000.0 * secondsIn, bridge);
}
