/*
 * Each test drives a SwitchRow against its own QuorvelAudioProcessor, without a window. The
 * processor is declared before the row, so the row is destroyed first while the parameters and
 * matrix it was given still exist. Clicks are made-up mouse events passed straight to the
 * ChoiceButton handlers. Their effect is read back from the box text, the raw parameter value, a
 * log of what the host saw, or the pixels of the rendered row. The modulation tests also switch
 * slots of the processor on and off and check how the row draws and repaints.
 */
#include "EditorTestHelpers.h"
#include "ModTestHelpers.h"

#include "editor/SwitchRow.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

using EditorTest::leftButton;
using EditorTest::mouseEvent;
using EditorTest::rightButton;

namespace
{
// The raw value of a choice or switch parameter is its index held as a float, so rounding gives
// the index. The id must belong to an existing parameter, because the returned pointer is
// dereferenced unchecked.
int choiceIndex (QuorvelAudioProcessor& processor, const juce::String& id)
{
    return juce::roundToInt (processor.apvts.getRawParameterValue (id)->load());
}

// Calls the handlers directly, with press and release at the same point, so the pair counts as a
// click and not a drag. The default is the left button; pass rightButton for a popup menu click.
void click (ChoiceButton& box, juce::ModifierKeys mods = leftButton)
{
    const juce::Point<float> at { 10.0f, 5.0f };
    box.mouseDown (mouseEvent (box, at, mods, at));
    box.mouseUp (mouseEvent (box, at, mods, at));
}

// The strongest alpha found in the short name's column of a fresh rendering. A result of 0 means
// nothing was drawn there.
int valueAlpha (SwitchRow& row)
{
    return EditorTest::maxAlpha (EditorTest::renderComponent (row), row.valueArea);
}
} // namespace

TEST (SwitchRow, clicks_cycle_the_choices_and_a_popup_menu_click_returns_to_the_default)
{
    QuorvelAudioProcessor processor;
    // The list holds the short names for the value column. The box itself shows the parameter's
    // own names, "limit" and not "lim".
    SwitchRow row (processor.apvts, ParamIDs::contentionMode, "clip", &processor.modMatrix, { "lim", "sat", "fold" });
    row.setBounds (0, 0, 324, 26);
    auto& box = row.choiceButton;

    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getName(), ParamIDs::contentionMode);
    EXPECT_EQ (box.getText(), "limit");

    // Each click writes the parameter at once.
    const char* expected[] { "saturate", "fold", "limit" };
    for (int i = 0; i < 3; ++i)
    {
        click (box);
        EXPECT_EQ (box.getText(), expected[i]);
        // Starting at 0, the three clicks give 1, 2 and then 0, so the last one checks the wrap
        // from the end to the start.
        EXPECT_EQ (choiceIndex (processor, ParamIDs::contentionMode), (i + 1) % 3);
    }

    click (box);
    click (box);
    ASSERT_EQ (choiceIndex (processor, ParamIDs::contentionMode), 2);

    // The log is made after the left clicks, so the counts below cover the right click alone.
    EditorTest::HostLog log (processor);
    click (box, rightButton);
    EXPECT_EQ (choiceIndex (processor, ParamIDs::contentionMode), 0);
    EXPECT_EQ (log.count ("value"), 1);
    // The change must arrive inside a single begin and end gesture, so that a host can record it
    // as one edit.
    EXPECT_TRUE (log.isOneGestureOn (processor.apvts.getParameter (ParamIDs::contentionMode)->getParameterIndex()));
}

TEST (SwitchRow, the_box_never_opens_a_list_from_the_mouse_or_the_keyboard)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::feedbackMode, "feedback", &processor.modMatrix, { "ow", "blnd" });
    row.setBounds (0, 0, 324, 26);

    // This one click moves "overwrite" to "blend". The key presses and the showPopup call after it
    // must neither open a list nor move the choice further.
    click (row.choiceButton);
    row.choiceButton.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    row.choiceButton.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    row.choiceButton.showPopup();
    // A combo box may open its list through the message queue, so pending messages have to run
    // before modal components are counted.
    EditorTest::dispatchPendingMessages();

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (row.choiceButton.getText(), "blend");
}

// The size parameter has no list of choices, so the box stays empty even though two short names
// are passed in.
TEST (SwitchRow, a_box_without_choices_ignores_clicks_and_shows_no_short_name)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::size, "size", nullptr, { "a", "b" });
    row.setBounds (0, 0, 324, 26);

    EXPECT_EQ (row.choiceButton.getNumItems(), 0);
    click (row.choiceButton);
    click (row.choiceButton, rightButton);
    // -1 is what a combo box reports when nothing is selected.
    EXPECT_EQ (row.choiceButton.getSelectedItemIndex(), -1);
    EXPECT_EQ (valueAlpha (row), 0);
}

TEST (SwitchRow, the_reset_index_comes_from_the_parameter_default)
{
    QuorvelAudioProcessor processor;
    SwitchRow feedback (processor.apvts, ParamIDs::feedbackMode, "feedback", nullptr, {});
    SwitchRow clip (processor.apvts, ParamIDs::contentionMode, "clip", nullptr, {});
    SwitchRow division (processor.apvts, ParamIDs::lfoParam (1, "Div"), "div", nullptr, {});

    EXPECT_EQ (feedback.choiceButton.defaultIndex, 0);
    EXPECT_EQ (clip.choiceButton.defaultIndex, 0);
    EXPECT_EQ (division.choiceButton.defaultIndex, 4);

    // The default here is 4, not 0, so this pair tells a reset to the parameter's default from a
    // reset to the first item.
    click (division.choiceButton);
    click (division.choiceButton, rightButton);
    EXPECT_EQ (choiceIndex (processor, ParamIDs::lfoParam (1, "Div")), 4);
}

TEST (SwitchRow, columns_follow_the_shared_row_layout)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::contentionMode, "clip", &processor.modMatrix, { "lim", "sat", "fold" });
    row.setBounds (0, 0, 324, 26);

    // The columns join without gaps across the 324 pixels: the box covers 82 to 254, the value 254
    // to 304 and the square 304 to 324. The box is inset by 3 pixels above and below, which leaves
    // 20 of 26.
    EXPECT_EQ (row.choiceButton.getBounds(), juce::Rectangle<int> (82, 3, 172, 20));
    EXPECT_EQ (row.valueArea, juce::Rectangle<int> (254, 0, 50, 26));
    // The square is a pointer and exists here because a matrix was passed. The assertion stops the
    // test before a null one is used.
    ASSERT_NE (row.modSquare, nullptr);
    EXPECT_EQ (row.modSquare->getBounds(), juce::Rectangle<int> (304, 0, 20, 26));
}

TEST (SwitchRow, the_whole_box_shows_the_pointing_hand)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::contentionMode, "clip", nullptr, {});

    EXPECT_EQ (row.choiceButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // The cursor comes from the innermost component under the mouse, so children need the hand
    // too. Without this assertion the loop would pass on a box with no children.
    ASSERT_GT (row.choiceButton.getNumChildComponents(), 0);
    for (auto* child : row.choiceButton.getChildren())
        EXPECT_EQ (child->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (SwitchRow, hovering_brightens_the_box_text)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::contentionMode, "clip", nullptr, {});
    auto& box = row.choiceButton;
    const juce::Point<float> at { 5.0f, 5.0f };

    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId).getAlpha(), 0x80);
    // Hovering is simulated by calling the handler, so the row needs no bounds. The alpha goes
    // from half to full and must return to half on exit.
    box.mouseEnter (mouseEvent (box, at, {}, at));
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId).getAlpha(), 0xff);
    box.mouseExit (mouseEvent (box, at, {}, at));
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId).getAlpha(), 0x80);
}

TEST (SwitchRow, the_short_name_follows_modulation_while_the_box_keeps_the_set_choice)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::feedbackMode, "feedback", &processor.modMatrix, { "ow", "blnd" });
    row.setBounds (0, 0, 324, 26);

    const auto unmodulated = EditorTest::renderComponent (row);
    EXPECT_LE (EditorTest::maxAlpha (unmodulated, row.valueArea), 0x80);
    // The lower limit proves that the short name is drawn at all, and the upper one that it is dim
    // while no modulation runs.
    EXPECT_GT (EditorTest::maxAlpha (unmodulated, row.valueArea), 0x40);
    const auto owInk = EditorTest::inkBounds (unmodulated, row.valueArea);

    // From the centre of "overwrite" (0.25) up by 0.5: past the middle, into "blend".
    EditorTest::holdLfo (processor, 3, true);
    EditorTest::setSlot (processor, ParamIDs::feedbackMode, 3, true, 0.5, 0);
    const auto modulated = EditorTest::renderComponent (row);

    // Modulation leaves the parameter itself alone, and the box follows the parameter. Only the
    // short name shows the modulated choice.
    EXPECT_EQ (row.choiceButton.getText(), "overwrite");
    EXPECT_GT (EditorTest::maxAlpha (modulated, row.valueArea), 0xc0);
    // "blnd" is wider than "ow", and both are right-aligned.
    const auto blndInk = EditorTest::inkBounds (modulated, row.valueArea);
    EXPECT_EQ (blndInk.getRight(), owInk.getRight());
    // The left edge must lie at least 5 pixels further left, which shows that the longer name was
    // drawn and not just a brighter "ow".
    EXPECT_LT (blndInk.getX(), owInk.getX() - 4);
}

TEST (SwitchRow, the_timer_repaints_only_while_modulated_and_once_after)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::contentionMode, "clip", &processor.modMatrix, { "lim", "sat", "fold" });
    row.setBounds (0, 0, 324, 26);
    row.setVisible (true);
    auto& counter = EditorTest::countRepaints (row);

    // Calls the timer callback by hand, so the result does not depend on real time. The count is
    // cleared first, so repaints caused by the setup between calls are left out.
    auto repaintsOver = [&] (int ticks) {
        counter.whole = 0;
        for (int i = 0; i < ticks; ++i)
            row.timerCallback();
        return counter.whole;
    };

    EXPECT_EQ (repaintsOver (5), 0);

    EditorTest::setSlot (processor, ParamIDs::contentionMode, 2, true);
    EXPECT_EQ (repaintsOver (5), 5);

    EditorTest::setSlot (processor, ParamIDs::contentionMode, 2, false);
    // The first tick after modulation ends repaints once to remove the modulated look. The other
    // four find nothing to do.
    EXPECT_EQ (repaintsOver (5), 1);

    // A hidden row does nothing, even while modulated.
    EditorTest::setSlot (processor, ParamIDs::contentionMode, 4, true);
    row.setVisible (false);
    EXPECT_EQ (repaintsOver (3), 0);
}

TEST (SwitchRow, rows_without_a_matrix_run_no_timer)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::lfoParam (1, "Shape"), "shape", nullptr, {});
    SwitchRow modulatable (processor.apvts, ParamIDs::contentionMode, "clip", &processor.modMatrix, {});

    EXPECT_FALSE (row.isTimerRunning());
    EXPECT_TRUE (modulatable.isTimerRunning());
    // 33 ms is about 30 ticks a second.
    EXPECT_EQ (modulatable.getTimerInterval(), 33);
}

TEST (SwitchRow, a_switch_parameter_steps_between_off_and_on_and_a_popup_menu_click_turns_it_back_off)
{
    QuorvelAudioProcessor processor;
    SwitchRow row (processor.apvts, ParamIDs::freeze, "freeze", nullptr, { "off", "on" });
    row.setBounds (0, 0, 324, 26);
    auto& box = row.choiceButton;

    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getText(), "off");
    EXPECT_EQ (box.defaultIndex, 0);

    click (box);
    EXPECT_EQ (box.getText(), "on");
    EXPECT_EQ (choiceIndex (processor, ParamIDs::freeze), 1);

    // The host's change reaches the box.
    processor.apvts.getParameter (ParamIDs::freeze)->setValueNotifyingHost (0.0f);
    // The text is read straight after the host's write with no messages dispatched, so the box has
    // to follow the parameter synchronously.
    EXPECT_EQ (box.getText(), "off");
    processor.apvts.getParameter (ParamIDs::freeze)->setValueNotifyingHost (1.0f);
    EXPECT_EQ (box.getText(), "on");

    // Created after the two host writes above, which would otherwise be counted as value changes.
    EditorTest::HostLog log (processor);
    click (box, rightButton);
    EXPECT_EQ (choiceIndex (processor, ParamIDs::freeze), 0);
    EXPECT_EQ (log.count ("value"), 1);
    EXPECT_TRUE (log.isOneGestureOn (processor.apvts.getParameter (ParamIDs::freeze)->getParameterIndex()));
}
