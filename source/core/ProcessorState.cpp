// Host state blob, state loading and migration.
#include "core/PluginProcessor.h"

#include "core/ParamIDs.h"

namespace
{
constexpr int currentStateVersion = 1;
}

void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    if (! state.isValid())
        return;

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that does not parse, or whose root has another type, leaves the current state in place.
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));

    migrateState();
}

void QuorvelAudioProcessor::migrateState()
{
    // A tree without the property reads as 0 and is stamped 1. The null undo manager keeps the
    // stamp out of the undo history.
    if ((int) apvts.state.getProperty (ParamIDs::stateVersion, 0) != currentStateVersion)
        apvts.state.setProperty (ParamIDs::stateVersion, currentStateVersion, nullptr);
}

