#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The transport a render gives the processor when it has a tempo: playing from the render's
// first sample, in 4/4 at a steady tempo, its song position following the samples rendered.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double beatsPerMinute, double sampleRate) noexcept;

    // The sample of the render the next block starts at.
    void moveTo (juce::int64 sample) noexcept { position = sample; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    static constexpr int beatsPerBar = 4;

    double bpm;
    double rate;
    juce::int64 position = 0;
};
