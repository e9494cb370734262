/*
 * Follows the random step tables from the state tree, where each step is a property, to the
 * snapshot that the processor reads by row. Tests that use a processor edit its tree through
 * RandomSteps or directly and expect the snapshot to have changed by the next line, with no
 * explicit refresh. The others cover odd stored values, undo, and indices outside the table. LFO
 * numbers start at 1 in the tree functions and at 0 in copyRow.
 */
#include "ModulationTestSupport.h"

#include "modulation/LfoPreview.h"
#include "modulation/RandomSteps.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ModulationTestSupport;

namespace
{
RandomSteps::Table snapshotRow (const QuorvelAudioProcessor& p, int lfo)
{
    RandomSteps::Table row {};
    p.randomStepsSnapshot.copyRow (lfo - 1, row);
    return row;
}

// Gives an invalid tree when the child does not exist, and creates nothing, so tests can check for
// its absence.
juce::ValueTree stepsTree (QuorvelAudioProcessor& p)
{
    return p.apvts.state.getChildWithName (StateIds::randomSteps);
}
} // namespace

TEST (RandomSteps, step_names_join_lfo_number_and_step_without_separators)
{
    struct Case
    {
        int lfo, step;
        const char* name;
    };
    const Case cases[] { { 1, 0, "lfo1step0" }, { 1, 15, "lfo1step15" }, { 4, 9, "lfo4step9" }, { 2, 10, "lfo2step10" } };
    for (const auto& c : cases)
        EXPECT_EQ (StateIds::lfoStep (c.lfo, c.step), c.name);
}

TEST (RandomSteps, a_fresh_instance_has_all_zero_tables)
{
    QuorvelAudioProcessor p;
    EXPECT_FALSE (stepsTree (p).isValid());
    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
    {
        for (auto v : snapshotRow (p, lfo))
            EXPECT_EQ (v, 0.0f);
        // The preview reads through the parameter state, not the snapshot, so both paths are
        // checked against a missing tree.
        for (auto v : LfoPreview::readRandomSteps (p.apvts, lfo))
            EXPECT_EQ (v, 0.0f);
    }
}

TEST (RandomSteps, missing_steps_read_zero_and_numeric_text_reads_as_its_number)
{
    juce::ValueTree root ("PARAMETERS");
    juce::ValueTree child (StateIds::randomSteps);
    child.setProperty ("lfo1step3", "0.5", nullptr);
    // Text without a leading number converts to 0, the same result as a missing step.
    child.setProperty ("lfo1step4", "loud", nullptr);
    child.setProperty ("lfo2step15", -0.25, nullptr);
    child.setProperty ("lfo3step0", 3, nullptr);
    root.appendChild (child, nullptr);

    RandomStepsSnapshot snapshot;
    snapshot.refreshFrom (root);

    RandomSteps::Table row {};
    snapshot.copyRow (0, row);
    EXPECT_FLOAT_EQ (row[3], 0.5f);
    EXPECT_EQ (row[4], 0.0f);
    EXPECT_EQ (row[0], 0.0f);

    snapshot.copyRow (1, row);
    EXPECT_FLOAT_EQ (row[15], -0.25f);

    // Values outside [-1, 1] from edited files are used as they stand.
    snapshot.copyRow (2, row);
    EXPECT_FLOAT_EQ (row[0], 3.0f);

    // The same table by both routes: readTable counts LFO 1 as 1, copyRow counts it as 0.
    EXPECT_EQ (RandomSteps::readTable (root, 1), [&] { RandomSteps::Table t; snapshot.copyRow (0, t); return t; }());

    // Unknown rows come back empty instead of reading past the table.
    row.fill (9.0f);
    // Row 4 is one past the last LFO. Filling with 9 first shows that copyRow clears the
    // destination and does not merely leave it alone.
    snapshot.copyRow (4, row);
    EXPECT_EQ (row[0], 0.0f);
    EXPECT_EQ (RandomSteps::readTable (root, 0)[3], 0.0f);
}

TEST (RandomSteps, regenerating_one_lfo_writes_only_its_steps_and_undoes_in_one_step)
{
    QuorvelAudioProcessor p;
    RandomSteps::reset (p.apvts, 1);
    RandomSteps::reset (p.apvts, 2);
    // Both resets stay in an earlier transaction, so the undo below takes back the regeneration
    // alone and lands on zeros.
    p.undoManager.beginNewTransaction();

    juce::Random random (1234);
    RandomSteps::regenerate (p.apvts, 2, random);

    const auto child = stepsTree (p);
    ASSERT_TRUE (child.isValid());
    // Two LFOs with 16 steps each; a regeneration that touched another LFO would add properties.
    EXPECT_EQ (child.getNumProperties(), 32);

    // The same seed repeats the draws, one per step in step order. A draw of 0.75 becomes 2 * 0.75
    // - 1 = 0.5, and since draws lie in [0, 1), results lie in [-1, 1).
    juce::Random replay (1234);
    const auto regenerated = snapshotRow (p, 2);
    bool anyNonZero = false;
    for (int s = 0; s < 16; ++s)
    {
        const auto expected = 2.0 * (double) replay.nextFloat() - 1.0;
        EXPECT_EQ ((double) child.getProperty (StateIds::lfoStep (2, s)), expected) << s;
        // The tree keeps the double, while the snapshot holds it rounded to float.
        EXPECT_EQ (regenerated[(size_t) s], (float) expected) << s;
        EXPECT_GE (expected, -1.0);
        EXPECT_LT (expected, 1.0);
        anyNonZero = anyNonZero || std::abs (expected) > 0.0;
        EXPECT_EQ ((double) child.getProperty (StateIds::lfoStep (1, s)), 0.0);
    }
    EXPECT_TRUE (anyNonZero);

    ASSERT_TRUE (p.undoManager.undo());
    for (auto v : snapshotRow (p, 2))
        EXPECT_EQ (v, 0.0f);
}

TEST (RandomSteps, the_first_write_appends_the_tree_outside_the_undo_history)
{
    QuorvelAudioProcessor p;
    p.undoManager.beginNewTransaction();
    RandomSteps::regenerate (p.apvts, 4);
    ASSERT_TRUE (stepsTree (p).isValid());

    // The step writes are undoable but the append is not, so undo empties the tree without
    // detaching it.
    ASSERT_TRUE (p.undoManager.undo());
    // The properties are gone but the (now empty) tree stays.
    ASSERT_TRUE (stepsTree (p).isValid());
    EXPECT_EQ (stepsTree (p).getNumProperties(), 0);
    for (auto v : snapshotRow (p, 4))
        EXPECT_EQ (v, 0.0f);
}

TEST (RandomSteps, reset_zeroes_one_table_and_out_of_range_lfos_are_ignored)
{
    QuorvelAudioProcessor p;
    RandomSteps::regenerate (p.apvts, 1);
    RandomSteps::regenerate (p.apvts, 3);
    RandomSteps::reset (p.apvts, 3);

    for (auto v : snapshotRow (p, 3))
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (snapshotRow (p, 1), LfoPreview::readRandomSteps (p.apvts, 1));

    const auto propertiesBefore = stepsTree (p).getNumProperties();
    // 0 and 5 lie just outside the valid LFO numbers 1 to 4; writing either would add properties
    // and change the count.
    RandomSteps::regenerate (p.apvts, 0);
    RandomSteps::reset (p.apvts, 5);
    EXPECT_EQ (stepsTree (p).getNumProperties(), propertiesBefore);
}

TEST (RandomSteps, the_snapshot_follows_edits_and_added_trees_but_not_removals)
{
    QuorvelAudioProcessor p;

    juce::ValueTree child (StateIds::randomSteps);
    // Set before the tree is attached, so the value can reach the snapshot only through the
    // append.
    child.setProperty ("lfo1step2", 0.75, nullptr);
    p.apvts.state.appendChild (child, nullptr);
    EXPECT_FLOAT_EQ (snapshotRow (p, 1)[2], 0.75f);

    // The handle still refers to the attached tree, so this is an edit of the live state.
    child.setProperty ("lfo1step2", -0.5, &p.undoManager);
    EXPECT_FLOAT_EQ (snapshotRow (p, 1)[2], -0.5f);

    p.apvts.state.removeChild (child, nullptr);
    // The last value read stays in the snapshot after its tree has gone; it does not fall back to
    // zero.
    EXPECT_FLOAT_EQ (snapshotRow (p, 1)[2], -0.5f);
}
