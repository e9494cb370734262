#pragma once

#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/Parameters.h"
#include "vocabulary/StateIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ModulationTestSupport
{
// Sets a parameter to a value in its own units, as an automation write would.
inline void setRaw (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float raw)
{
    auto* parameter = apvts.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

inline void setLfo (juce::AudioProcessorValueTreeState& apvts, int lfo, const char* suffix, float raw)
{
    setRaw (apvts, ParamIDs::lfoParam (lfo, suffix), raw);
}

// LFO n's parameters as the layout starts them.
inline LfoEngine::Parameters defaultLfoParameters (int lfo)
{
    const auto at = [lfo] (const char* suffix) { return Parameters::defaultValue (ParamIDs::lfoParam (lfo, suffix)); };
    return { at ("Shape"), at ("Rate"), at ("Sync"), at ("Div"), at ("Depth"), at ("Phase"), at ("Chaos"), at ("Lag") };
}

// Writes one slot property the way the assignment popup does.
inline void writeSlot (QuorvelAudioProcessor& p, const juce::String& paramID, int slot, bool enabled, double depth, int dir)
{
    ModMatrix::setSlot (p.apvts.state, paramID, slot, { enabled, (float) depth, static_cast<ModDirection> (dir) }, &p.undoManager);
}

// A play head whose position each test sets directly.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    static PositionInfo playingAt (juce::Optional<double> ppq, juce::Optional<double> bpm = {})
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        return info;
    }

    juce::Optional<PositionInfo> position;
};

// What a host does before the first block: the rate and block size first, then prepareToPlay.
inline void prepareAsHost (QuorvelAudioProcessor& p, double sampleRate = 48000.0, int blockSize = 512)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

// One block of stereo silence through the processor, as a host would send it.
inline void processSilentBlock (QuorvelAudioProcessor& p, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

// A millisecond clock that moves only when the test moves it, installed as the clock of a
// processor's LFO phase bridge (the clock that stamps blocks and ages them in the preview).
struct ManualClock
{
    explicit ManualClock (QuorvelAudioProcessor& p, double startMs = 0.0) : processor (p), nowMs (startMs)
    {
        processor.getLfoPhaseBridge()->clock = [this] { return nowMs; };
    }

    ~ManualClock() { processor.getLfoPhaseBridge()->clock = {}; }

    QuorvelAudioProcessor& processor;
    double nowMs;
};
} // namespace ModulationTestSupport
