/*
 * Listens to the state tree and turns its changes into one modified flag. Loads raise the loading
 * flag to keep their own changes from counting.
 */
#include "presets/PresetTracking.h"

#include "vocabulary/StateIds.h"

PresetTracking::~PresetTracking()
{
    if (watched != nullptr)
        watched->removeListener (this);
}

void PresetTracking::watch (juce::ValueTree& state)
{
    if (watched != nullptr)
        watched->removeListener (this);

    watched = &state;
    watched->addListener (this);
}

void PresetTracking::pause()
{
    if (watched != nullptr)
        watched->removeListener (this);
}

void PresetTracking::resume()
{
    if (watched != nullptr)
        watched->addListener (this);
}

void PresetTracking::markCurrent (int index, const juce::String& name)
{
    currentIndex = index;

    if (watched != nullptr)
        watched->setProperty (StateIds::currentPreset, name, nullptr);
}

void PresetTracking::showUnmodified (int index)
{
    currentIndex = index;
    modified = false;
}

void PresetTracking::applyUnmodified (const std::function<void()>& apply)
{
    loading = true;
    apply();
    // Cleared before loading ends: in the other order, an edit noticed between the two lines would
    // be wiped out.
    modified = false;
    loading = false;
}

void PresetTracking::noteEdit()
{
    // exchange returns the previous value, so three edits after a load call onFirstEdit once.
    if (loading || modified.exchange (true))
        return;

    if (onFirstEdit != nullptr)
        onFirstEdit();
}

void PresetTracking::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The comparison is by shared node, so a property of the same name on a child tree still
    // counts as an edit.
    if (watched != nullptr && tree == *watched && StateIds::isBookkeepingProperty (property))
        return;

    noteEdit();
}
