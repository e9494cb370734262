#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Parameters
{
constexpr int versionHint = 1;
constexpr int numParameters = 50;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The value a parameter starts with, in its own units (a choice's index, 0 or 1 for a switch),
// for code that needs it without a processor: the layout's default as JUCE's parameter state
// holds it, after the round trip through the normalised value (on a skewed range a float step
// or so from the number written in the layout). 0 for an unknown ID.
float defaultValue (const juce::String& parameterID);

namespace detail
{
std::unique_ptr<juce::AudioParameterFloat> floatP (const juce::String& id,
                                                   const juce::String& name,
                                                   juce::NormalisableRange<float> range,
                                                   float defaultValue,
                                                   juce::AudioParameterFloatAttributes attributes);

// A plain value as hosts show it before the label: at most two decimals, trailing zeros dropped.
juce::String plainText (float value);

// Attributes with a unit label ("ms", "hz", "db", "deg") that show the value as plainText and
// read back the leading number of a typed text ("-3.5 db" reads -3.5).
juce::AudioParameterFloatAttributes unit (const juce::String& label);

// Attributes that show and read the value as a whole percentage ("50 %").
juce::AudioParameterFloatAttributes pct();
} // namespace detail
} // namespace Parameters
