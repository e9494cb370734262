// The processor: construction, the audio thread's block, the tree listener and undo grouping.
// Saving and restoring the state are in PluginProcessorState.cpp.
#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/EngineControls.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/Parameters.h"
#include "vocabulary/StateIds.h"

QuorvelAudioProcessor::QuorvelAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, StateIds::root, Parameters::createParameterLayout()),
      presetManager (apvts)
{
    for (auto& flag : gestureOpen)
        flag.store (false);

    apvts.state.addListener (this);
    // Preset loads take the same path as a host restore, with fromPreset set.
    presetManager.applyState = [this] (const juce::ValueTree& tree) { loadStateTree (tree, true); };
    stfuRaw = apvts.getRawParameterValue (ParamIDs::stfu);
    jassert (stfuRaw != nullptr);
    migrateState();
    startTimer (undoGroupingIntervalMs);
    // The processor listens to itself: its own gesture callbacks are what fill gestureOpen.
    addListener (this);
}

// The timer and both listeners go first, so no callback arrives while members are being destroyed,
// and the gestures ended below do not come back to this object's own gesture callback. The
// exchange clears each flag as it reads it, so a gesture is ended once and parameters without an
// open one are left alone.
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
    // Accepts mono to mono, stereo to stereo and mono to stereo. A missing bus counts as an empty
    // channel set, so a layout without input fails both tests below, as does stereo to mono.
    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainInputChannelSet();
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == out)
        return true;

    return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

//============================================================================== audio thread
void QuorvelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    modulation.prepare (sampleRate);
    pipeline.prepare (sampleRate, juce::jmax (1, getTotalNumOutputChannels()));
}

void QuorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // The request is consumed on every block, whatever stfu does.
    const bool silenceRequested = silenceRequest.exchange (false);
    pipeline.handleResetRequests (stfuRaw->load() > 0.5f, silenceRequested);

    // Has to come before the pipeline, which works in place on these same channels: with mono
    // input, the second one holds no input until it is filled here.
    spreadInputToOutputs (buffer);

    // The transport once per block; the four LFOs and the twelve modulated parameters once
    // per control block, as the pipeline reaches each.
    modulation.beginBlock (getPlayHead());
    // Lives for this block only and holds references to the modulation and the fixed controls. The
    // pipeline asks it for values at each offset it reaches, so beginBlock must already have run.
    ModulatedControls controls { modulation, fixedControls };
    pipeline.process (controls, buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    // After the pipeline, so that the frame shows the grains as this block left them.
    memoryView.publish();
}

void QuorvelAudioProcessor::spreadInputToOutputs (juce::AudioBuffer<float>& buffer) const noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // One input and two outputs run this for channel 1 alone, which gets a copy of channel 0. With
    // two of each it starts at 2 and does nothing. With no input every output is cleared, as JUCE
    // does not promise silence in channels that have no input.
    for (int channel = numInputs; channel < numOutputs; ++channel)
    {
        if (numInputs > 0)
            buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
        else
            buffer.clear (channel, 0, numSamples);
    }
}

//==============================================================================
juce::AudioProcessorEditor* QuorvelAudioProcessor::createEditor()
{
    return new QuorvelAudioProcessorEditor (editorContext());
}

//==============================================================================
bool QuorvelAudioProcessor::isGestureOpen (int parameterIndex) const noexcept
{
    // As unsigned, -1 becomes a huge number, so one comparison rejects negative indices and those
    // from 128 up; such parameters read as having no open gesture.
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
    // Runs before the bookkeeping test, so the modulation hears of every property change, even one
    // that is not counted as an edit.
    modulation.refreshFor (tree);

    // Only the root's own bookkeeping is left out of the undo grouping. A property of the same
    // name on a child node still counts.
    if (tree == apvts.state && StateIds::isBookkeepingProperty (property))
        return;

    ++treeChangeCount;
}

void QuorvelAudioProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    modulation.refreshFor (child);

    ++treeChangeCount;
}

void QuorvelAudioProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    ++treeChangeCount;
}

// If a drag takes the count to 4 at one tick and 9 at the next, both ticks leave the transaction
// open. A third tick that finds 9 again begins a new one, so the whole drag is undone in one step.
void QuorvelAudioProcessor::timerCallback()
{
    // Edits arriving at least once per tick form one undo step; a quiet tick closes it.
    if (treeChangeCount == lastSeenChangeCount)
        undoManager.beginNewTransaction();

    lastSeenChangeCount = treeChangeCount;
}

// Works on the LFO values and depths the caller passes in, not on the snapshots the audio thread
// uses.
float QuorvelAudioProcessor::computeModulated01 (int index,
                                                 float base01,
                                                 const std::array<float, 4>& values,
                                                 const std::array<float, 4>& depths) const noexcept
{
    return modulation.modulate01 (index, base01, values, depths);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
