#pragma once

#include "vocabulary/AssignableParams.h"
#include "vocabulary/ParamIDs.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class QuorvelAudioProcessor;

// What the editor and the host do on the message thread while audio runs, chosen at random from
// a seed: parameter edits inside gestures, modulation-slot and step-table edits, undo and redo,
// preset loads and saves, host state saves and restores (some of an older state), memory-clear
// requests, and the message loop's timers in between.
class MessageThreadActivity
{
public:
    MessageThreadActivity (QuorvelAudioProcessor& processor, std::uint32_t seed);

    // One action, then the pending messages and timers.
    void step();

    std::int64_t parameterEdits = 0;
    std::int64_t slotEdits = 0;
    std::int64_t stepTableEdits = 0;
    std::int64_t undoSteps = 0;
    std::int64_t presetLoads = 0;
    std::int64_t presetSaves = 0;
    std::int64_t stateSaves = 0;
    std::int64_t stateRestores = 0;
    std::int64_t silenceRequests = 0;

    std::int64_t presetOperations() const noexcept { return presetLoads + presetSaves; }

    // How many of the modulation slots (every assignable parameter's, one per LFO) have been
    // written at least once.
    int slotsEdited() const noexcept;
    static constexpr int numSlots = AssignableParams::count * ParamIDs::numLfos;

    juce::String lastAction;

private:
    void editParameter();
    void editSlot();
    void saveAndRestoreState();
    void dispatchMessages();

    QuorvelAudioProcessor& processor;
    juce::Random random;
    std::vector<bool> slotTouched;
    std::vector<juce::MemoryBlock> savedStates; // older projects the host may come back to
};
