#include "core/PluginProcessor.h"

#include "core/ParamIDs.h"
#include "core/Parameters.h"
#include "editor/PluginEditor.h"

namespace
{
const juce::Identifier uiScalePercentId { "uiScalePercent" };
const juce::Identifier currentPresetId { "currentPreset" };
const juce::Identifier stfuOnPresetChangeId { "stfuOnPresetChange" };

// Root properties that are bookkeeping rather than user edits.
bool isBookkeepingProperty (const juce::Identifier& property)
{
    return property == uiScalePercentId || property == currentPresetId
        || property == stfuOnPresetChangeId || property == ParamIDs::stateVersion;
}
} // namespace

QuorvelAudioProcessor::QuorvelAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "PARAMETERS", Parameters::createParameterLayout()),
      presetManager (apvts)
{
    for (auto& flag : gestureOpen)
        flag.store (false);

    apvts.state.addListener (this);

    refreshSnapshots();
    presetManager.applyState = [this] (const juce::ValueTree& tree) { loadStateTree (tree, true); };
    cacheEngineParameters();
    migrateState();
    startTimer (undoGroupingIntervalMs);
    addListener (this);
}

QuorvelAudioProcessor::~QuorvelAudioProcessor()
{
    stopTimer();
    removeListener (this);
    apvts.state.removeListener (this);

    // A host must never be left with a gesture open on a destroyed instance.
    const auto& params = getParameters();
    for (int i = 0; i < params.size() && i < maxTrackedGestures; ++i)
        if (gestureOpen[(size_t) i].exchange (false))
            params[i]->endChangeGesture();
}

//==============================================================================
bool QuorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainInputChannelSet();
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == out)
        return true;

    return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessorEditor* QuorvelAudioProcessor::createEditor()
{
    return new QuorvelAudioProcessorEditor (*this);
}

//==============================================================================
bool QuorvelAudioProcessor::isGestureOpen (int parameterIndex) const noexcept
{
    return (unsigned) parameterIndex < (unsigned) maxTrackedGestures
        && gestureOpen[(size_t) parameterIndex].load();
}

void QuorvelAudioProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if ((unsigned) parameterIndex < (unsigned) maxTrackedGestures)
        gestureOpen[(size_t) parameterIndex].store (true);
}

void QuorvelAudioProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if ((unsigned) parameterIndex < (unsigned) maxTrackedGestures)
        gestureOpen[(size_t) parameterIndex].store (false);
}

//==============================================================================
void QuorvelAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == apvts.state && isBookkeepingProperty (property))
        return;

    ++treeChangeCount;
}

void QuorvelAudioProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    ++treeChangeCount;
}

void QuorvelAudioProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    ++treeChangeCount;
}

void QuorvelAudioProcessor::refreshSnapshots()
{
}

void QuorvelAudioProcessor::timerCallback()
{
    // Edits arriving at least once per tick form one undo step; a quiet tick closes it.
    if (treeChangeCount == lastSeenChangeCount)
        undoManager.beginNewTransaction();

    lastSeenChangeCount = treeChangeCount;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
