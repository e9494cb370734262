#pragma once

#include "vocabulary/ParamIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// How a slot's LFO moves its parameter; the editor cycles up -> down -> bipolar.
enum class ModDirection : int
{
    up = 0,     // LFO mapped to 0..1
    down = 1,   // LFO mapped to 0..-1
    bipolar = 2 // LFO as it is, -1..1
};

// View of the modulation slots kept in the StateIds::modMatrix child of the state tree, and the one
// way to write them. Slot n of a parameter is the routing from LFO n. Message thread only.
class ModMatrix
{
public:
    static constexpr int numSlots = ParamIDs::numLfos;

    struct Slot
    {
        bool enabled = false;
        float depth = 0.5f;
        ModDirection dir = ModDirection::up;
    };

    // Property names of one slot (StateIds::slotProperty).
    struct SlotKeys
    {
        juce::Identifier enabled, depth, dir;
    };

    explicit ModMatrix (juce::AudioProcessorValueTreeState& stateToView) : apvts (stateToView) {}

    static std::array<SlotKeys, numSlots> makeKeys (const juce::String& paramID);

    // Cached names of one slot; slot is clamped to 1..numSlots.
    static const SlotKeys& keys (const juce::String& paramID, int slot);

    // Missing tree or properties read as the defaults of Slot.
    Slot getSlot (const juce::String& paramID, int slot) const;

    enum class Field
    {
        enabled,
        depth,
        dir
    };

    // Writes one property of a slot through undoManager. The matrix child is added
    // outside the undo history when missing, so undoing the write leaves an empty matrix.
    static void setSlotProperty (juce::ValueTree& state, const juce::String& paramID, int slot,
                                 Field field, const juce::var& value, juce::UndoManager* undoManager);

    // Writes all three properties of a slot, the depth as the float the engine uses.
    static void setSlot (juce::ValueTree& state, const juce::String& paramID, int slot,
                         const Slot& value, juce::UndoManager* undoManager);

    bool isAnyEnabled (const juce::String& paramID) const;
    bool anyEnabled() const;

private:
    juce::AudioProcessorValueTreeState& apvts;
};
