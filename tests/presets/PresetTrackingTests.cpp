/*
 * Drives the tracker with plain state trees, without a processor or files, and checks when a
 * change counts as an edit. The fixture connects a tracker to a tree and counts its reports; the
 * tests then change the tree directly, inside a load, while paused or after swapping it. Modified
 * stays set after the first edit, so a test that needs another first edit has to clear it with
 * showUnmodified.
 */
#include "presets/PresetTracking.h"
#include "vocabulary/StateIds.h"

#include <gtest/gtest.h>

namespace
{
// A state tree watched by a tracker, with the reports it made.
struct Tracked : ::testing::Test
{
    // Declared before the tracker, so the watched tree is still there when the tracker is
    // destroyed.
    juce::ValueTree state { StateIds::root };
    PresetTracking tracking;
    int firstEdits = 0;

    void SetUp() override
    {
        tracking.onFirstEdit = [this] { ++firstEdits; };
        tracking.watch (state);
    }
};
} // namespace

TEST_F (Tracked, the_first_edit_marks_the_state_modified_and_reports_once)
{
    // One entry for each kind of tree change: a property on the root or on a child, and a child
    // added or removed.
    const std::pair<const char*, std::function<void (juce::ValueTree&)>> edits[] {
        { "a root property", [] (juce::ValueTree& s) { s.setProperty ("somethingNew", 1, nullptr); } },
        { "a child added", [] (juce::ValueTree& s) { s.appendChild (juce::ValueTree (StateIds::modMatrix), nullptr); } },
        { "a child's property", [] (juce::ValueTree& s) { s.getOrCreateChildWithName (StateIds::randomSteps, nullptr).setProperty (StateIds::lfoStep (1, 0), 0.5, nullptr); } },
        { "a child removed", [] (juce::ValueTree& s) { s.removeAllChildren (nullptr); } },
    };

    for (const auto& [name, edit] : edits)
    {
        SCOPED_TRACE (name);
        state.removeAllChildren (nullptr);
        tracking.showUnmodified (0);
        // Gives the removal case a child to remove. Adding it is itself an edit, so the mark is
        // cleared once more and the counter reset afterwards.
        state.appendChild (juce::ValueTree (StateIds::param), nullptr);
        tracking.showUnmodified (0);
        firstEdits = 0;

        edit (state);
        EXPECT_TRUE (tracking.modified);
        EXPECT_EQ (firstEdits, 1);

        // Further changes to an already modified state must stay silent: the report marks the step
        // from unmodified to modified.
        edit (state);
        state.setProperty ("another", 2, nullptr);
        EXPECT_EQ (firstEdits, 1);
    }
}

TEST_F (Tracked, bookkeeping_properties_of_the_root_are_not_edits_but_the_same_names_on_a_child_are)
{
    // A write to the root under one of these names is bookkeeping, so the value does not matter.
    for (const auto& property : StateIds::instanceProperties)
        state.setProperty (property, "x", nullptr);
    state.setProperty (StateIds::stateVersion, 1, nullptr);
    EXPECT_FALSE (tracking.modified);
    EXPECT_EQ (firstEdits, 0);

    juce::ValueTree child (StateIds::param);
    state.appendChild (child, nullptr);
    // Adding the child counted as an edit; it is cleared so that the next check can only be met by
    // the property.
    tracking.showUnmodified (0);
    child.setProperty (StateIds::currentPreset, "x", nullptr);
    EXPECT_TRUE (tracking.modified);
}

TEST_F (Tracked, a_load_is_not_an_edit_and_leaves_the_state_unmodified)
{
    state.setProperty ("before", 1, nullptr);
    // Begins from a modified state to show that a load clears an earlier mark as well as not
    // setting a new one.
    ASSERT_TRUE (tracking.modified);
    firstEdits = 0;

    tracking.applyUnmodified ([this] {
        // The flag holds just for the duration of the callback; the check after the call expects
        // it to be down again.
        EXPECT_TRUE (tracking.loading);
        state.setProperty ("loaded", 1, nullptr);
        state.appendChild (juce::ValueTree (StateIds::modMatrix), nullptr);
    });

    EXPECT_FALSE (tracking.modified);
    EXPECT_FALSE (tracking.loading);
    EXPECT_EQ (firstEdits, 0);
}

TEST_F (Tracked, marking_a_preset_current_records_its_name_in_the_state_without_an_edit)
{
    tracking.markCurrent (3, "Fog");
    EXPECT_EQ (tracking.currentIndex, 3);
    // Writing the name changes the watched tree, yet currentPreset on the root is not an edit, so
    // selecting a preset leaves it unmodified.
    EXPECT_EQ (state[StateIds::currentPreset].toString(), "Fog");
    EXPECT_FALSE (tracking.modified);
}

TEST_F (Tracked, a_state_swapped_into_the_watched_tree_is_watched)
{
    // What the processor's parameter state does on a host restore.
    state = juce::ValueTree (StateIds::root);
    state.setProperty ("afterSwap", 1, nullptr);
    EXPECT_TRUE (tracking.modified);
    EXPECT_EQ (firstEdits, 1);
}

TEST_F (Tracked, while_paused_nothing_is_an_edit_and_after_resuming_edits_count_again)
{
    tracking.pause();
    state.setProperty ("replaced", 1, nullptr);
    state.appendChild (juce::ValueTree (StateIds::modMatrix), nullptr);
    EXPECT_FALSE (tracking.modified);

    tracking.resume();
    state.setProperty ("edited", 1, nullptr);
    EXPECT_TRUE (tracking.modified);
    // The counter was not reset after the pause, so a count of 1 also shows that the paused
    // changes were not reported.
    EXPECT_EQ (firstEdits, 1);
}
