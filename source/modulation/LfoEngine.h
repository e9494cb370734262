#pragma once

#include "modulation/LfoPhaseBridge.h"
#include "modulation/RandomSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The four control-rate LFOs: stepped once per control block, each yields one value in
// [-1, 1] (held for the block) and its depth.
class LfoEngine
{
public:
    static constexpr int numLfos = ParamIDs::numLfos;

    // Raw parameter values of one LFO, in the units of the parameter set. Filled from the
    // parameters every block; their defaults are the layout's (Parameters::defaultValue).
    struct Parameters
    {
        float shape = 0.0f;
        float rate = 0.0f;     // Hz
        float sync = 0.0f;     // on above 0.5
        float division = 0.0f; // index into ChoiceLists::lfoDivisions
        float depth = 0.0f;
        float phase = 0.0f; // degrees
        float chaos = 0.0f;
        float lag = 0.0f;
    };

    // Tempo and song position the block runs against.
    struct Transport
    {
        double bpm = 120.0;
        bool lockToHost = false;
        double ppq = 0.0;
    };

    // Reads the host position (none when there is no play head or it reports nothing),
    // restarts every phase when the host starts playing and stores the tempo in HostTempo.
    Transport updateTransport (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    // One block: fills values() and depths(), publishes each display phase to the bridge
    // (when there is one) and advances the phases and the chaos clock by numSamples / sampleRate.
    void process (const std::array<Parameters, numLfos>& parameters,
                  const RandomStepsSnapshot& randomSteps,
                  int numSamples,
                  double sampleRate,
                  const Transport& transport,
                  double nowMs,
                  LfoPhaseBridge* bridge) noexcept;

    // The rate the LFOs run at: sampleRate, or a fallback before any prepare.
    static double effectiveRate (double sampleRate) noexcept;

    const std::array<float, numLfos>& values() const noexcept { return lfoValues; }
    const std::array<float, numLfos>& depths() const noexcept { return lfoDepths; }

    // Running phase in [0, 1), without the phase offset.
    double getPhase (int lfoIndex) const noexcept { return lfoPhase[(size_t) lfoIndex]; }
    void setPhase (int lfoIndex, double phase) noexcept { lfoPhase[(size_t) lfoIndex] = phase; }

    // Seconds of audio processed since construction; drives the chaos noise.
    double getEngineClock() const noexcept { return engineClock; }

    bool isTransportPlaying() const noexcept { return transportWasPlaying; }

private:
    std::array<double, numLfos> lfoPhase {};
    double engineClock = 0.0;
    bool transportWasPlaying = false;

    std::array<float, numLfos> lfoValues {};
    std::array<float, numLfos> lfoDepths {};
};
