#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

// Which preset is current, and whether the state has been edited since it was loaded, saved or
// restored by the host. Edits are noticed through the state tree; the root's bookkeeping
// properties (StateIds::isBookkeepingProperty) are not edits.
class PresetTracking : private juce::ValueTree::Listener
{
public:
    PresetTracking() = default;
    ~PresetTracking() override;

    // Starts noticing edits of state. The tree object itself is watched, so a state swapped into
    // it later is watched too; it must outlive this.
    void watch (juce::ValueTree& state);

    // Stops and restarts noticing edits of the watched state, around a change that is no edit.
    void pause();
    void resume();

    // Makes index current and records name in the watched state as its current preset.
    void markCurrent (int index, const juce::String& name);

    // Makes index current and shows the state unmodified.
    void showUnmodified (int index);

    // Runs apply (a load) without counting what it changes as edits; the state then shows unmodified.
    void applyUnmodified (const std::function<void()>& apply);

    // Called by the edit that turns modified on, inside JUCE's own state lock when it flushes
    // parameter values: it must take no lock that a preset operation holds while editing the state.
    std::function<void()> onFirstEdit;

    // Atomic: a host restore on another thread writes them while the editor reads them.
    std::atomic<int> currentIndex { 0 };
    std::atomic<bool> modified { false };
    std::atomic<bool> loading { false };

private:
    void noteEdit();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { noteEdit(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { noteEdit(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    juce::ValueTree* watched = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PresetTracking)
};
