/*
 * Ties the plugin's parameter tree to the audio engine, the undo history and the host. Tree
 * callbacks refresh the modulation and random-step snapshots and raise treeChangeCount, which the
 * timer compares between ticks to close undo steps. For each audio block, stepLfos reads the
 * parameter pointers cached at construction, advances the LFO engine and leaves its results in
 * lfoValues and lfoDepths, which the engine parameter read then passes to computeModulated01. The
 * caches must be filled before the first block, because stepLfos dereferences them unchecked.
 */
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
    // No flag may start out set, since the destructor ends a gesture for each one it finds set.
    for (auto& flag : gestureOpen)
        flag.store (false);

    apvts.state.addListener (this);
    // The listener reports only later changes, so the tree's initial contents are read here once.
    refreshSnapshots();
    presetManager.applyState = [this] (const juce::ValueTree& tree) { loadStateTree (tree, true); };
    cacheEngineParameters();
    cacheLfoParameters();
    // This writes to the tree with the listener already attached, but the version is a bookkeeping
    // property and does not count as an edit.
    migrateState();
    startTimer (undoGroupingIntervalMs);
    addListener (this);
}

QuorvelAudioProcessor::~QuorvelAudioProcessor()
{
    // Callbacks are cut off first so that none runs while the members are being torn down.
    stopTimer();
    removeListener (this);
    apvts.state.removeListener (this);

    // A host must never be left with a gesture open on a destroyed instance.
    const auto& params = getParameters();
    // Because the listener is already gone, ending a gesture here does not call back into this
    // object. The exchange clears the flag as it reads it.
    for (int i = 0; i < params.size() && i < maxTrackedGestures; ++i)
        if (gestureOpen[(size_t) i].exchange (false))
            params[i]->endChangeGesture();
}

//==============================================================================
bool QuorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A layout without a bus is treated as a disabled set with no channels.
    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainInputChannelSet();
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == out)
        return true;

    // Only mismatched pairs get this far. Mono in with stereo out passes, as processBlock copies
    // input 0 to the second output; stereo in with mono out, or no input at all, is refused.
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
    // The unsigned cast checks both ends at once: -1 becomes a huge value and fails the
    // comparison.
    return (unsigned) parameterIndex < (unsigned) maxTrackedGestures
        && gestureOpen[(size_t) parameterIndex].load();
}

void QuorvelAudioProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // Parameters at or past maxTrackedGestures are not tracked, so isGestureOpen answers false for
    // them even during a drag.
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
    if (tree.hasType (ModMatrix::treeType))
        modSnapshot.refreshFrom (modMatrix);
    else if (tree.hasType (ParamIDs::randomStepsTree))
        randomStepsSnapshot.refreshFrom (apvts.state);

    // Only the root's own properties are exempt; the same name on a child still counts. Skipped
    // changes do not hold an undo step open.
    if (tree == apvts.state && isBookkeepingProperty (property))
        return;

    ++treeChangeCount;
}

void QuorvelAudioProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // A subtree can arrive with its properties already set, and no property callback follows for
    // those, so the snapshot is refreshed on arrival.
    if (child.hasType (ModMatrix::treeType))
        modSnapshot.refreshFrom (modMatrix);
    else if (child.hasType (ParamIDs::randomStepsTree))
        randomStepsSnapshot.refreshFrom (apvts.state);

    ++treeChangeCount;
}

void QuorvelAudioProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    ++treeChangeCount;
}

void QuorvelAudioProcessor::refreshSnapshots()
{
    modSnapshot.refreshFrom (modMatrix);
    randomStepsSnapshot.refreshFrom (apvts.state);
}

void QuorvelAudioProcessor::timerCallback()
{
    // Edits arriving at least once per tick form one undo step; a quiet tick closes it.
    if (treeChangeCount == lastSeenChangeCount)
        undoManager.beginNewTransaction();

    // With counts of 5, 7 and 7 on successive ticks, the second tick keeps the step open and the
    // third closes it. Further quiet ticks add no empty steps, as JUCE starts the new transaction
    // only with the next action.
    lastSeenChangeCount = treeChangeCount;
}

//==============================================================================
// Modulation: LFO parameter caches, the per-block LFO step and the slot evaluation.
void QuorvelAudioProcessor::cacheLfoParameters()
{
    // LFOs are numbered from 1 in parameter IDs and from 0 in the array, so LFO 1 lands in entry
    // 0. Looking the IDs up here spares the audio thread the string work.
    for (int n = 1; n <= ParamIDs::numLfos; ++n)
    {
        auto& cache = lfoParameters[(size_t) (n - 1)];
        cache.shape = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Shape"));
        cache.rate = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Rate"));
        cache.sync = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Sync"));
        cache.division = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Div"));
        cache.depth = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Depth"));
        cache.phase = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Phase"));
        cache.chaos = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Chaos"));
        cache.lag = apvts.getRawParameterValue (ParamIDs::lfoParam (n, "Lag"));
        jassert (cache.shape != nullptr && cache.rate != nullptr && cache.sync != nullptr && cache.division != nullptr
                 && cache.depth != nullptr && cache.phase != nullptr && cache.chaos != nullptr && cache.lag != nullptr);
    }
}

void QuorvelAudioProcessor::stepLfos (int numSamples) noexcept
{
    // This stays empty when there is no play head or it reports no position; updateTransport is
    // still called.
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    const auto transport = lfoEngine.updateTransport (position);

    // One set of values is read for the whole block, so a parameter moved midway takes effect in
    // the next one.
    std::array<LfoEngine::Parameters, 4> parameters;
    for (size_t k = 0; k < parameters.size(); ++k)
    {
        const auto& cache = lfoParameters[k];
        auto& p = parameters[k];
        // Relaxed loads are enough because each value stands alone and no other data is published
        // through it.
        p.shape = cache.shape->load (std::memory_order_relaxed);
        p.rate = cache.rate->load (std::memory_order_relaxed);
        p.sync = cache.sync->load (std::memory_order_relaxed);
        p.division = cache.division->load (std::memory_order_relaxed);
        p.depth = cache.depth->load (std::memory_order_relaxed);
        p.phase = cache.phase->load (std::memory_order_relaxed);
        p.chaos = cache.chaos->load (std::memory_order_relaxed);
        p.lag = cache.lag->load (std::memory_order_relaxed);
    }

    lfoEngine.process (parameters,
                       randomStepsSnapshot,
                       numSamples,
                       getSampleRate(),
                       transport,
                       lfoPhaseBridge.nowMs(),
                       lfoPhaseBridge);

    // readEngineParameters uses these copies later in the same block, so every parameter sees the
    // same LFO step.
    lfoValues = lfoEngine.values();
    lfoDepths = lfoEngine.depths();
}

// The LFO values come in as arguments instead of being read from the members, so the caller
// decides which LFO step the slots are evaluated against.
float QuorvelAudioProcessor::computeModulated01 (int index,
                                                 float base01,
                                                 const std::array<float, 4>& values,
                                                 const std::array<float, 4>& depths) const noexcept
{
    return modSnapshot.modulate (index, base01, values, depths);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
