/*
 * Plays a random mix of editor and host actions against the processor from the message thread.
 * step() draws one action, performs it, bumps its counter and leaves its wording in lastAction,
 * then lets pending messages through before returning. The choices come from one seeded generator,
 * so adding, dropping or reordering a draw changes what a given seed does from there on. The
 * counters are plain integers without locking, to be read on the thread that calls step().
 */
#include "MessageThreadActivity.h"

#include "modulation/ModMatrix.h"
#include "modulation/RandomSteps.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/AssignableParams.h"
#include "vocabulary/ParamIDs.h"

#include <juce_events/juce_events.h>

#include "MessageQueueStep.h"

namespace
{
constexpr int keptStates = 8;
constexpr int presetNames = 3;          // saves cycle through "Soak 0" .. "Soak 2"
constexpr int maxMessagesPerStep = 100; // bounded, in case something keeps posting
} // namespace

MessageThreadActivity::MessageThreadActivity (QuorvelAudioProcessor& p, std::uint32_t seed)
    : processor (p), random ((juce::int64) seed), slotTouched ((size_t) numSlots, false)
{
}

int MessageThreadActivity::slotsEdited() const noexcept
{
    int n = 0;
    for (auto touched : slotTouched)
        n += touched ? 1 : 0;
    return n;
}

void MessageThreadActivity::step()
{
    // The thresholds are cumulative, so an action's share is its limit minus the one before: 30%
    // parameter edits, 25% slots, 5% step tables, 5% undo or redo, 10% preset loads, 5% saves, 15%
    // state, 5% clear requests. A roll of 57 lands in the step tables.
    const auto roll = random.nextInt (100);

    if (roll < 30)
        editParameter();
    else if (roll < 55)
        editSlot();
    else if (roll < 60)
    {
        const auto lfo = 1 + random.nextInt (ParamIDs::numLfos);
        if (random.nextInt (4) == 0)
            RandomSteps::reset (processor.apvts, lfo);
        else
            RandomSteps::regenerate (processor.apvts, lfo, random);
        ++stepTableEdits;
        lastAction = "step table of LFO " + juce::String (lfo);
    }
    else if (roll < 65)
    {
        if (random.nextBool())
            processor.undoManager.undo();
        else
            processor.undoManager.redo();
        ++undoSteps;
        lastAction = "undo or redo";
    }
    else if (roll < 75)
    {
        // nextInt needs a positive limit, so an empty preset list still draws from 1 and gives
        // index 0.
        const auto index = random.nextInt (juce::jmax (1, processor.presetManager.getNumPresets()));
        processor.presetManager.load (index);
        ++presetLoads;
        lastAction = "preset load of '" + processor.presetManager.getName (index) + "'";
    }
    else if (roll < 80)
    {
        const auto name = "Soak " + juce::String (random.nextInt (presetNames));
        processor.presetManager.saveAs (name);
        ++presetSaves;
        lastAction = "preset save as '" + name + "'";
    }
    else if (roll < 95)
        saveAndRestoreState();
    else
    {
        processor.silenceRequest.store (true);
        ++silenceRequests;
        lastAction = "memory-clear request";
    }

    dispatchMessages();
}

void MessageThreadActivity::editParameter()
{
    const auto& parameters = processor.getParameters();
    auto* parameter = parameters[random.nextInt (parameters.size())];

    // A drag: a gesture around a few values, as a slider attachment sends them.
    parameter->beginChangeGesture();
    for (int moves = 1 + random.nextInt (4); --moves >= 0;)
        parameter->setValueNotifyingHost (random.nextFloat());
    parameter->endChangeGesture();

    ++parameterEdits;
    lastAction = "parameter edit of " + parameter->getName (64);
}

void MessageThreadActivity::editSlot()
{
    const auto& assignable = AssignableParams::all();
    const auto row = random.nextInt ((int) assignable.size());
    const auto slot = 1 + random.nextInt (ModMatrix::numSlots);

    ModMatrix::Slot value;
    value.enabled = random.nextInt (3) != 0;
    value.depth = random.nextFloat();
    value.dir = (ModDirection) random.nextInt (3);
    ModMatrix::setSlot (processor.apvts.state, assignable[(size_t) row].id, slot, value, &processor.undoManager);

    // slot counts from 1 but the table from 0: row 2, slot 1 marks entry 2 * ModMatrix::numSlots.
    // The table is sized with ParamIDs::numLfos, so ModMatrix::numSlots must not exceed that.
    slotTouched[(size_t) (row * ModMatrix::numSlots + slot - 1)] = true;
    ++slotEdits;
    lastAction = "modulation slot " + assignable[(size_t) row].id + " LFO " + juce::String (slot);
}

void MessageThreadActivity::saveAndRestoreState()
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ++stateSaves;

    // The list grows to eight states; after that a new one replaces a random entry, so a state
    // from long ago can survive. Storing comes first, so the draw below never meets an empty list.
    if ((int) savedStates.size() < keptStates)
        savedStates.push_back (saved);
    else
        savedStates[(size_t) random.nextInt (keptStates)] = saved;

    // Mostly the state just saved; sometimes an older project.
    const auto& restored = random.nextInt (4) == 0 ? savedStates[(size_t) random.nextInt ((int) savedStates.size())] : saved;
    processor.setStateInformation (restored.getData(), (int) restored.getSize());
    ++stateRestores;
    lastAction = "host state save and restore";
}

void MessageThreadActivity::dispatchMessages()
{
    MessageQueueStep::deliverPending (maxMessagesPerStep);
    // Blocks for 1 to 3 ms, which paces the actions against the audio.
    juce::Thread::sleep (1 + random.nextInt (3));
}
