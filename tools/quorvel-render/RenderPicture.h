#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A picture of a render: waveform and spectrogram of the input above those of the output,
// on one time axis, so the tail the effect adds is visible.
namespace RenderPicture
{
// input and output are mono mixes at sampleRate; input may be shorter than output.
juce::Image draw (const std::vector<float>& input, const std::vector<float>& output,
                  double sampleRate, const juce::String& title);

// Writes the image as PNG; false when the file cannot be written.
bool writePng (const juce::Image&, const juce::File&);
} // namespace RenderPicture
