#pragma once

#include "ParameterSettings.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

// States made by the processor itself, for feeding to the hosted plug-ins.
namespace ProcessorStates
{
inline juce::MemoryBlock with (const std::function<void (QuorvelAudioProcessor&)>& configure)
{
    QuorvelAudioProcessor processor;
    configure (processor);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Sets a parameter as the render tool's --set does; fails the test on a bad value.
inline void set (QuorvelAudioProcessor& p, const char* id, const char* value)
{
    const auto error = ParameterSettings::apply (p, id, value);
    ASSERT_TRUE (error.isEmpty()) << error;
}
} // namespace ProcessorStates
