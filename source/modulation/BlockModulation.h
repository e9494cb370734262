#pragma once

#include "modulation/LfoEngine.h"
#include "modulation/LfoPhaseBridge.h"
#include "modulation/ModMatrix.h"
#include "modulation/ModulationSnapshot.h"
#include "modulation/RandomSteps.h"
#include "vocabulary/AssignableParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <limits>

// The modulation of the audio: once per host block it reads the transport; once per control
// block (a fixed number of samples on a grid the caller keeps, so the sound does not depend on
// the host's block size) it steps the four LFOs and gives the twelve assignable parameters
// their modulated values. Publishes the LFO phases once per host block. Owns the audio
// thread's copies of the slots and the random steps, which the message thread refreshes.
class BlockModulation
{
public:
    static constexpr int numLfos = LfoEngine::numLfos;

    // One value per assignable parameter, in the order of AssignableParams::all(): continuous
    // parameters in their own units, choices as the chosen index.
    using Values = std::array<float, AssignableParams::count>;

    BlockModulation (juce::AudioProcessorValueTreeState& apvts, const ModMatrix& matrix);

    //============================================================================== message thread
    void refreshSnapshots();

    // Refreshes the snapshot that a changed or added tree of this type feeds, if any.
    void refreshFor (const juce::ValueTree& changed);

    //============================================================================== audio thread
    // Keeps the LFO phases: a host prepares again on every block-size or activation change.
    void prepare (double sampleRate) noexcept { currentSampleRate = sampleRate; }

    // Once per host block, before its first control block: the transport and its tempo.
    void beginBlock (juce::AudioPlayHead* playHead) noexcept;

    // The control block that starts offset samples into the host block and lasts numSamples:
    // the LFOs' values at its start, then the LFOs stepped over it.
    const Values& controlBlock (int offset, int numSamples) noexcept;

    // The modulation rule for assignable row index (-1: not assignable) with the given LFOs.
    float modulate01 (int row, float base01, const std::array<float, numLfos>& values,
                      const std::array<float, numLfos>& depths) const noexcept
    {
        return modSnapshot.modulate (row, base01, values, depths);
    }

    // The tempo and, while the host plays, the song position offset samples into the host block.
    LfoEngine::Transport transportAt (int offset) const noexcept;

    // The last control block's LFO outputs and depths.
    const std::array<float, numLfos>& lfoValues() const noexcept { return lfoEngine.values(); }
    const std::array<float, numLfos>& lfoDepths() const noexcept { return lfoEngine.depths(); }

    ModulationSnapshot modSnapshot;
    RandomStepsSnapshot randomStepsSnapshot;
    LfoPhaseBridge lfoPhaseBridge;

private:
    struct LfoParameterCache
    {
        std::atomic<float>* shape = nullptr;
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* sync = nullptr;
        std::atomic<float>* division = nullptr;
        std::atomic<float>* depth = nullptr;
        std::atomic<float>* phase = nullptr;
        std::atomic<float>* chaos = nullptr;
        std::atomic<float>* lag = nullptr;
    };

    struct AssignableCache
    {
        std::atomic<float>* raw = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
        int numChoices = 0; // 0 for a continuous parameter

        // An unmodulated row's value follows from its raw value alone, and converting it costs
        // powers: it is kept until the raw value changes.
        float lastRaw = std::numeric_limits<float>::quiet_NaN();
        float lastValue = 0.0f;
    };

    void stepLfos (int offset, int numSamples) noexcept;

    juce::AudioProcessorValueTreeState& apvts;
    const ModMatrix& matrix;
    std::array<LfoParameterCache, numLfos> lfoParameters {};
    std::array<AssignableCache, AssignableParams::count> assignables {};
    LfoEngine lfoEngine;
    double currentSampleRate = 0.0; // 0 until prepared: the LFOs then run at their fallback rate
    Values blockValues {};

    // Of the host block being processed.
    LfoEngine::Transport blockTransport;
    double blockStartMs = 0.0;
    bool phasesPublished = false;

    JUCE_DECLARE_NON_COPYABLE (BlockModulation)
};
