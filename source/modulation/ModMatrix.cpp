/*
 * Reads and writes modulation slots as flat properties of one child of the state tree, three
 * properties per parameter and slot. Both directions get their property names from keys(), so a
 * written slot is found again under the same names. Reads fall back to the defaults of Slot, while
 * writes create the child when it is missing. The two enabled queries go through getSlot and stop
 * at the first slot that is on.
 */
#include "modulation/ModMatrix.h"

#include "vocabulary/AssignableParams.h"
#include "vocabulary/StateIds.h"

#include <map>

// Slot numbers count from 1 in the property names but from 0 in the array, so slot 1 lands at
// index 0.
std::array<ModMatrix::SlotKeys, ModMatrix::numSlots> ModMatrix::makeKeys (const juce::String& paramID)
{
    std::array<SlotKeys, numSlots> result;
    for (int n = 1; n <= numSlots; ++n)
    {
        result[(size_t) (n - 1)] = { StateIds::slotProperty (paramID, n, StateIds::slotEnabled),
                                     StateIds::slotProperty (paramID, n, StateIds::slotDepth),
                                     StateIds::slotProperty (paramID, n, StateIds::slotDir) };
    }
    return result;
}

// Looks in the fixed table first, then in overflow, which gains an entry the first time an
// unlisted ID is asked for. References stay valid because std::map never moves its nodes on
// insertion. overflow has no lock, so calls must stay on one thread.
const ModMatrix::SlotKeys& ModMatrix::keys (const juce::String& paramID, int slot)
{
    using KeyMap = std::map<juce::String, std::array<SlotKeys, numSlots>>;

    // Building identifiers is slow and the editor asks on every paint, so names live until exit.
    static const KeyMap table = [] {
        KeyMap built;
        for (const auto& entry : AssignableParams::all())
            built.emplace (entry.id, makeKeys (entry.id));
        return built;
    }();

    // Editor controls may ask for parameters that cannot be assigned.
    static KeyMap overflow;

    // Clamping keeps the index in range: slot 0 reads as slot 1, and a slot above numSlots reads
    // as the last.
    const auto index = (size_t) (juce::jlimit (1, numSlots, slot) - 1);

    if (const auto found = table.find (paramID); found != table.end())
        return found->second[index];

    auto found = overflow.find (paramID);
    if (found == overflow.end())
        found = overflow.emplace (paramID, makeKeys (paramID)).first;

    return found->second[index];
}

ModMatrix::Slot ModMatrix::getSlot (const juce::String& paramID, int slot) const
{
    Slot result;
    const auto matrix = apvts.state.getChildWithName (StateIds::modMatrix);
    if (! matrix.isValid())
        return result;

    const auto& k = keys (paramID, slot);
    result.enabled = (bool) matrix.getProperty (k.enabled, result.enabled);
    result.depth = (float) (double) matrix.getProperty (k.depth, (double) result.depth);
    // The integer is cast unchecked, so a stored value outside 0..2 survives here;
    // ModulationRule::shaped treats it as bipolar.
    result.dir = static_cast<ModDirection> ((int) matrix.getProperty (k.dir, (int) result.dir));
    return result;
}

void ModMatrix::setSlotProperty (juce::ValueTree& state, const juce::String& paramID, int slot,
                                 Field field, const juce::var& value, juce::UndoManager* undoManager)
{
    auto matrix = state.getOrCreateChildWithName (StateIds::modMatrix, nullptr);
    const auto& k = keys (paramID, slot);
    const auto& key = field == Field::enabled ? k.enabled : field == Field::depth ? k.depth
                                                                                  : k.dir;
    matrix.setProperty (key, value, undoManager);
}

void ModMatrix::setSlot (juce::ValueTree& state, const juce::String& paramID, int slot,
                         const Slot& value, juce::UndoManager* undoManager)
{
    // These are three separate property changes, so a tree listener called after the first sees
    // the new enabled flag beside the old depth and direction.
    setSlotProperty (state, paramID, slot, Field::enabled, value.enabled, undoManager);
    setSlotProperty (state, paramID, slot, Field::depth, (double) value.depth, undoManager);
    setSlotProperty (state, paramID, slot, Field::dir, (int) value.dir, undoManager);
}

bool ModMatrix::isAnyEnabled (const juce::String& paramID) const
{
    for (int slot = 1; slot <= numSlots; ++slot)
        if (getSlot (paramID, slot).enabled)
            return true;

    return false;
}

bool ModMatrix::anyEnabled() const
{
    for (const auto& entry : AssignableParams::all())
        if (isAnyEnabled (entry.id))
            return true;

    return false;
}
