#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Parameters
{
constexpr int versionHint = 1;
constexpr int numParameters = 45;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

namespace detail
{
std::unique_ptr<juce::AudioParameterFloat> floatP (const juce::String& id,
                                                   const juce::String& name,
                                                   juce::NormalisableRange<float> range,
                                                   float defaultValue,
                                                   juce::AudioParameterFloatAttributes attributes);

// Attributes carrying only a unit label ("ms", "hz", "db", "deg").
juce::AudioParameterFloatAttributes unit (const juce::String& label);

// Attributes that show and read the value as a whole percentage ("50 %").
juce::AudioParameterFloatAttributes pct();
} // namespace detail
} // namespace Parameters
