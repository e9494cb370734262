/*
 * Turns the sample count set by moveTo into the position a host would report. At 120 bpm and 48000
 * Hz, sample 120000 is 2.5 s, quarter note 5.0, bar count 1, with that bar starting at 4.0.
 */
#include "RenderPlayHead.h"

#include <cmath>

RenderPlayHead::RenderPlayHead (double beatsPerMinute, double sampleRate) noexcept
    : bpm (beatsPerMinute), rate (sampleRate)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    const auto seconds = (double) position / rate;
    const auto ppq = seconds * bpm / 60.0;
    const auto bars = std::floor (ppq / beatsPerBar);

    PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (ppq);
    info.setBarCount ((juce::int64) bars);
    info.setPpqPositionOfLastBarStart (bars * beatsPerBar);
    return info;
}
