#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built VST3 and LV2, loaded through JUCE's own plug-in hosting as a host would.
namespace HostedPlugin
{
enum class Kind
{
    vst3,
    lv2
};

const char* nameOf (Kind);

// Whether this build makes the format: the ThreadSanitizer build leaves LV2 out.
constexpr bool isBuilt (Kind kind)
{
#if QUORVEL_HAS_VST3
    if (kind == Kind::vst3)
        return true;
#endif
#if QUORVEL_HAS_LV2
    if (kind == Kind::lv2)
        return true;
#endif
    return false;
}

// The bundle load() hosts: the one just built, or the one the environment variable
// QUORVEL_HOSTED_VST3 or QUORVEL_HOSTED_LV2 names (the package test points them at the
// unpacked package). Empty when this build makes no such format.
juce::File bundleOf (Kind);

struct Loaded
{
    std::unique_ptr<juce::AudioPluginFormat> format; // outlives the instance
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

Loaded load (Kind, double sampleRate, int blockSize);

// Hands the hosted plug-in a state blob made by the processor itself, wrapped the way the
// format carries it (the VST3 component state, the LV2 state string). False when the
// hosted state has no place for it.
bool setProcessorState (Kind, juce::AudioPluginInstance&, const juce::MemoryBlock& processorState);

// Replaces the state string inside the hosted LV2's state (JUCE's "<count>.<base64>" text) and
// restores it. False when the hosted state has no such string.
bool setLv2StateString (juce::AudioPluginInstance&, const juce::String& stateString);

// The processor's own state blob inside a hosted plug-in's state; empty when there is none.
juce::MemoryBlock processorStateOf (Kind, const juce::MemoryBlock& hostedState);

// The hosted parameters without the bypass switch a format wrapper may add.
juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance&);
} // namespace HostedPlugin
