/*
 * Checks how modulation slots are named, stored and mirrored. Each assignable parameter has four
 * slots, one per LFO, and the enabled, depth and dir of a slot are properties of a matrix child in
 * the plugin state. ModMatrix reads and writes that tree by parameter id and slot number from 1,
 * while the snapshot holds a copy read by row and slot index from 0. The tests write to the tree,
 * with or without undo, and then compare both views, including what happens when the tree is
 * absent, removed or replaced.
 */
#include "ModulationTestSupport.h"

#include "modulation/ModMatrix.h"
#include "vocabulary/AssignableParams.h"

#include <gtest/gtest.h>

using namespace ModulationTestSupport;

TEST (ModMatrix, assignable_parameters_are_the_twelve_engine_parameters_in_order)
{
    const std::vector<std::pair<const char*, const char*>> expected {
        { "size", "size" },
        { "density", "density" },
        { "spray", "spray" },
        { "regen", "regen" },
        { "blend", "blend" },
        { "reverse", "reverse" },
        { "feedbackMode", "feedback" },
        { "damp", "damp" },
        { "drive", "drive" },
        { "fall", "fall" },
        { "contentionMode", "clip" },
        { "level", "level" },
    };

    const auto& all = AssignableParams::all();
    // Stops on a different count, since the loop reads both lists by the same index.
    ASSERT_EQ (all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (all[i].id, expected[i].first) << i;
        // Ids and labels are not interchangeable: "feedbackMode" is shown as "feedback" and
        // "contentionMode" as "clip".
        EXPECT_EQ (all[i].label, expected[i].second) << i;
        // The position in this list is the row number used with the snapshot, so changing the
        // order would move the rows.
        EXPECT_EQ (AssignableParams::indexOf (expected[i].first), (int) i);
    }

    // -1 marks a parameter that cannot be modulated, so callers must check for it before using the
    // result as a row.
    EXPECT_EQ (AssignableParams::indexOf (ParamIDs::stfu), -1);
    EXPECT_EQ (AssignableParams::indexOf ("lfo1Rate"), -1);
}

TEST (ModMatrix, slot_keys_are_the_parameter_id_lfo_number_and_field_joined)
{
    struct Case
    {
        const char* param;
        int slot;
        const char* enabled;
        const char* depth;
        const char* dir;
    };
    const Case cases[] {
        { "size", 1, "size_lfo1_enabled", "size_lfo1_depth", "size_lfo1_dir" },
        { "feedbackMode", 4, "feedbackMode_lfo4_enabled", "feedbackMode_lfo4_depth", "feedbackMode_lfo4_dir" },
        { "level", 3, "level_lfo3_enabled", "level_lfo3_depth", "level_lfo3_dir" },
        // Not assignable: served from the overflow cache.
        { "lfo1Rate", 1, "lfo1Rate_lfo1_enabled", "lfo1Rate_lfo1_depth", "lfo1Rate_lfo1_dir" },
        { "lfo1Rate", 2, "lfo1Rate_lfo2_enabled", "lfo1Rate_lfo2_depth", "lfo1Rate_lfo2_dir" },
        // Slot numbers outside 1..4 are clamped.
        { "size", 0, "size_lfo1_enabled", "size_lfo1_depth", "size_lfo1_dir" },
        { "size", -7, "size_lfo1_enabled", "size_lfo1_depth", "size_lfo1_dir" },
        { "size", 9, "size_lfo4_enabled", "size_lfo4_depth", "size_lfo4_dir" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.param) + " slot " + juce::String (c.slot));
        // Clamping happens before the names are looked up: slot -7 gives the keys of slot 1 and
        // slot 9 those of slot 4.
        const auto& keys = ModMatrix::keys (c.param, c.slot);
        EXPECT_EQ (keys.enabled.toString(), c.enabled);
        EXPECT_EQ (keys.depth.toString(), c.depth);
        EXPECT_EQ (keys.dir.toString(), c.dir);
    }

    // Builds the keys of all four slots for one id, indexed from 0, so made[3] belongs to slot 4.
    const auto made = ModMatrix::makeKeys ("spray");
    EXPECT_EQ (made[3].dir.toString(), "spray_lfo4_dir");

    // The cache hands out the same entry every time.
    EXPECT_EQ (&ModMatrix::keys ("lfo1Rate", 2), &ModMatrix::keys ("lfo1Rate", 2));
}

TEST (ModMatrix, a_fresh_state_has_every_slot_off_at_half_depth_going_up)
{
    QuorvelAudioProcessor p;
    // A fresh state has no matrix child at all, so the defaults below come from the readers and
    // not from stored properties.
    EXPECT_FALSE (p.apvts.state.getChildWithName (StateIds::modMatrix).isValid());
    EXPECT_FALSE (p.modMatrix.anyEnabled());

    for (size_t row = 0; row < AssignableParams::all().size(); ++row)
    {
        for (int slot = 1; slot <= ModMatrix::numSlots; ++slot)
        {
            // The matrix takes the parameter id and a slot from 1; the snapshot below takes the
            // row and a slot from 0. Both must give the same defaults.
            const auto s = p.modMatrix.getSlot (AssignableParams::all()[row].id, slot);
            EXPECT_FALSE (s.enabled);
            EXPECT_FLOAT_EQ (s.depth, 0.5f);
            EXPECT_EQ (s.dir, ModDirection::up);

            const auto snap = p.modSnapshot.getSlot ((int) row, slot - 1);
            EXPECT_FALSE (snap.enabled);
            EXPECT_FLOAT_EQ (snap.depth, 0.5f);
            EXPECT_EQ (snap.dir, ModDirection::up);
        }
    }
}

TEST (ModMatrix, slots_read_back_what_was_stored_with_defaults_for_missing_fields)
{
    QuorvelAudioProcessor p;
    juce::ValueTree matrix (StateIds::modMatrix);
    // A ValueTree is a handle to shared data, so the properties set on matrix after this line land
    // in the processor's state.
    p.apvts.state.appendChild (matrix, nullptr);

    matrix.setProperty ("size_lfo1_depth", 0.25, nullptr);
    matrix.setProperty ("size_lfo4_enabled", true, nullptr);
    matrix.setProperty ("size_lfo4_dir", 2.0, nullptr); // stored as a double by some older writer

    EXPECT_FLOAT_EQ (p.modMatrix.getSlot ("size", 1).depth, 0.25f);
    EXPECT_FALSE (p.modMatrix.getSlot ("size", 1).enabled);
    // Only the depth of this slot was stored. The missing enabled and dir fall back to off and up,
    // each on its own.
    EXPECT_EQ (p.modMatrix.getSlot ("size", 1).dir, ModDirection::up);

    // Slot numbers are clamped the same way as the keys.
    EXPECT_FLOAT_EQ (p.modMatrix.getSlot ("size", 0).depth, 0.25f);
    // Slot 9 is read as slot 4, which is enabled and stores 2, bipolar. Its depth was never
    // written and stays at 0.5.
    EXPECT_TRUE (p.modMatrix.getSlot ("size", 9).enabled);
    EXPECT_EQ (p.modMatrix.getSlot ("size", 9).dir, ModDirection::bipolar);
    EXPECT_FLOAT_EQ (p.modMatrix.getSlot ("size", 4).depth, 0.5f);
}

TEST (ModMatrix, enabling_a_slot_is_one_undoable_edit_that_reaches_the_snapshot)
{
    QuorvelAudioProcessor p;
    auto matrix = juce::ValueTree (StateIds::modMatrix);
    // Added without the undo manager, so the transaction below holds the slot edit alone and undo
    // cannot take the tree away as well.
    p.apvts.state.appendChild (matrix, nullptr);
    p.undoManager.beginNewTransaction();

    matrix.setProperty (ModMatrix::keys ("size", 2).enabled, true, &p.undoManager);

    EXPECT_TRUE (p.modMatrix.isAnyEnabled ("size"));
    EXPECT_FALSE (p.modMatrix.isAnyEnabled ("density"));
    EXPECT_TRUE (p.modMatrix.anyEnabled());
    // Row 0 is "size" and index 1 is slot 2. The snapshot has picked up the write without being
    // told to refresh.
    EXPECT_TRUE (p.modSnapshot.getSlot (0, 1).enabled);

    ASSERT_TRUE (p.undoManager.undo());

    EXPECT_FALSE (p.modMatrix.isAnyEnabled ("size"));
    EXPECT_FALSE (p.modMatrix.anyEnabled());
    // Undo changes the tree like any other write, so the snapshot has to follow it back too.
    EXPECT_FALSE (p.modSnapshot.getSlot (0, 1).enabled);
}

TEST (ModMatrix, the_snapshot_follows_slot_writes_added_trees_and_loads_but_not_removals)
{
    QuorvelAudioProcessor p;
    // The last argument is the stored direction, where 1 means down.
    writeSlot (p, ParamIDs::level, 3, true, 0.75, 1);

    const auto levelRow = AssignableParams::indexOf (ParamIDs::level);
    auto s = p.modSnapshot.getSlot (levelRow, 2);
    EXPECT_TRUE (s.enabled);
    EXPECT_FLOAT_EQ (s.depth, 0.75f);
    EXPECT_EQ (s.dir, ModDirection::down);

    // Removing the tree keeps the last settings.
    p.apvts.state.removeChild (p.apvts.state.getChildWithName (StateIds::modMatrix), nullptr);
    // Removing the child is no reason to refresh, so the snapshot and the tree differ until the
    // next write or added tree.
    EXPECT_TRUE (p.modSnapshot.getSlot (levelRow, 2).enabled);

    // Adding a whole tree refreshes from it.
    juce::ValueTree replacement (StateIds::modMatrix);
    replacement.setProperty ("spray_lfo1_enabled", true, nullptr);
    p.apvts.state.appendChild (replacement, nullptr);
    // The new tree says nothing about "level", so its slot returns to the default, off. The
    // refresh rereads every row instead of merging the new settings into the old ones.
    EXPECT_FALSE (p.modSnapshot.getSlot (levelRow, 2).enabled);
    EXPECT_TRUE (p.modSnapshot.getSlot (AssignableParams::indexOf (ParamIDs::spray), 0).enabled);
}

TEST (ModMatrix, writing_a_slot_adds_the_matrix_outside_the_undo_history_and_undoes_in_one_step)
{
    QuorvelAudioProcessor p;
    // The test needs a state without the matrix, so that setSlot() has to create it.
    ASSERT_FALSE (p.apvts.state.getChildWithName (StateIds::modMatrix).isValid());

    p.undoManager.beginNewTransaction();
    // Creates the missing child and writes all three fields, but only the fields go to the undo
    // manager.
    ModMatrix::setSlot (p.apvts.state, ParamIDs::damp, 3, { true, 0.3f, ModDirection::bipolar }, &p.undoManager);

    const auto written = p.modMatrix.getSlot (ParamIDs::damp, 3);
    EXPECT_TRUE (written.enabled);
    EXPECT_EQ (written.depth, 0.3f);
    EXPECT_EQ (written.dir, ModDirection::bipolar);
    // The snapshot follows even when the tree was created by this same write.
    EXPECT_TRUE (p.modSnapshot.getSlot (AssignableParams::indexOf (ParamIDs::damp), 2).enabled);

    // Undo takes the slot back but keeps the matrix, so later writes never lose their tree.
    p.undoManager.undo();
    EXPECT_TRUE (p.apvts.state.getChildWithName (StateIds::modMatrix).isValid());
    EXPECT_FALSE (p.modMatrix.getSlot (ParamIDs::damp, 3).enabled);
    // Undo removes the stored depth, so the reader gives its default 0.5 again and not the 0.3
    // that was written.
    EXPECT_EQ (p.modMatrix.getSlot (ParamIDs::damp, 3).depth, 0.5f);

    // One field alone leaves the others as they are.
    ModMatrix::setSlotProperty (p.apvts.state, ParamIDs::damp, 3, ModMatrix::Field::dir, (int) ModDirection::down, nullptr);
    EXPECT_EQ (p.modMatrix.getSlot (ParamIDs::damp, 3).dir, ModDirection::down);
    // The undo left the slot without fields and only dir has been written since, so enabled still
    // reads as off.
    EXPECT_FALSE (p.modMatrix.getSlot (ParamIDs::damp, 3).enabled);
}
