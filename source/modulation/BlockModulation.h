#pragma once

#include "modulation/LfoEngine.h"
#include "modulation/LfoPhaseBridge.h"
#include "modulation/ModMatrix.h"
#include "modulation/ModulationSnapshot.h"
#include "modulation/RandomSteps.h"
#include "vocabulary/AssignableParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The modulation of one audio block: reads the transport, steps the four LFOs, publishes their
// phases and gives the twelve assignable parameters their modulated values. Owns the audio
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

    // Once per block, before the engine reads its parameters.
    const Values& process (juce::AudioPlayHead* playHead, int numSamples) noexcept;

    // The modulation rule for assignable row index (-1: not assignable) with the given LFOs.
    float modulate01 (int row, float base01, const std::array<float, numLfos>& values,
                      const std::array<float, numLfos>& depths) const noexcept
    {
        return modSnapshot.modulate (row, base01, values, depths);
    }

    // This block's LFO outputs and depths.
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
    };

    void stepLfos (juce::AudioPlayHead* playHead, int numSamples) noexcept;

    juce::AudioProcessorValueTreeState& apvts;
    const ModMatrix& matrix;
    std::array<LfoParameterCache, numLfos> lfoParameters {};
    std::array<AssignableCache, AssignableParams::count> assignables {};
    LfoEngine lfoEngine;
    double currentSampleRate = 0.0; // 0 until prepared: the LFOs then run at their fallback rate
    Values blockValues {};

    JUCE_DECLARE_NON_COPYABLE (BlockModulation)
};
