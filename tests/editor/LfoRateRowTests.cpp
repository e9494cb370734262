/*
 * Exercises LfoRateRow, which edits an LFO's speed either as a free rate in hertz or as a tempo
 * division. The fixture holds a processor and a row for LFO 2, and the tests act on the row
 * through its callbacks and then read the parameters back, or set parameters and call
 * timerCallback by hand. The mode button switches the slider between the "Rate" and "Div"
 * parameters, and a change of "Sync" from outside reaches the row at its next tick. Further tests
 * check that a typed rate is shown whole in its narrow field, both on the bare row and inside the
 * scaled editor.
 */
#include "../modulation/ModulationTestSupport.h"

#include "editor/EditorFixture.h"
#include "editor/LfoRateRow.h"
#include "editor/QuorvelLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

using ModulationTestSupport::setLfo;

namespace
{
// The row as an LFO block holds it, for LFO 2.
struct LfoRateRowOnProcessor : ::testing::Test
{
    // Declared before the row, so it is destroyed after it: the row is bound to parameters that
    // live in the processor.
    QuorvelAudioProcessor processor;
    std::unique_ptr<LfoRateRow> row;

    LfoRateRowOnProcessor() { makeRow(); }

    // Called again by tests that need a row built from parameters they have just set. The new row
    // is constructed before the assignment destroys the old one.
    void makeRow()
    {
        row = std::make_unique<LfoRateRow> (processor.apvts, 2, "rate");
        row->setBounds (0, 0, 324, 26);
        row->setVisible (true);
    }

    // The pointer is dereferenced unchecked, so the suffix has to name a parameter that exists for
    // LFO 2.
    juce::RangedAudioParameter& parameter (const char* suffix)
    {
        return *processor.apvts.getParameter (ParamIDs::lfoParam (2, suffix));
    }

    // Gives the value in the parameter's own units, such as hertz or a division index, not
    // normalised to 0 to 1.
    float raw (const char* suffix) { return processor.apvts.getRawParameterValue (ParamIDs::lfoParam (2, suffix))->load(); }

    // Range, gesture parameter and reset value are checked along with the flag, since a mode
    // switch that missed one of them would leave the slider partly bound to the other parameter.
    void expectFreeMode()
    {
        EXPECT_FALSE (row->syncMode);
        EXPECT_EQ (row->modeButton.getButtonText(), "hz");
        // A tolerance is needed because 0.01 has no exact float value, while 20 does and can be
        // compared exactly.
        EXPECT_NEAR (row->slider.getMinimum(), 0.01, 1.0e-6);
        EXPECT_DOUBLE_EQ (row->slider.getMaximum(), 20.0);
        EXPECT_EQ (row->slider.gestureParameter, &parameter ("Rate"));
        EXPECT_NEAR (row->slider.resetValue, 1.0, 1.0e-6);
    }

    void expectSyncMode()
    {
        EXPECT_TRUE (row->syncMode);
        EXPECT_EQ (row->modeButton.getButtonText(), "bpm");
        EXPECT_DOUBLE_EQ (row->slider.getMinimum(), 0.0);
        // Indices 0 to 11 make twelve divisions; index 4 is the reset value.
        EXPECT_DOUBLE_EQ (row->slider.getMaximum(), 11.0);
        EXPECT_EQ (row->slider.gestureParameter, &parameter ("Div"));
        EXPECT_DOUBLE_EQ (row->slider.resetValue, 4.0); // "1/4"
    }
};

// Whether an open field shows all of its text inside its border, with the caret after the last
// character (where select-all on focus leaves it) and at the start.
bool showsWholeText (InlineValueEditor& field)
{
    const auto inside = field.getBorder().subtractedFrom (field.getLocalBounds());
    const auto textInside = [&] {
        const auto text = field.getTextBounds ({ 0, field.getTotalNumChars() }).getBounds();
        return ! text.isEmpty() && inside.contains (text);
    };

    // The caret starts at 0 and selects to the end, which leaves it after the last character. A
    // field scrolls to keep its caret in view, so text that is too wide loses its start here and
    // its end once the caret goes back to the top. Text that fits passes in both places.
    field.setCaretPosition (0);
    field.moveCaretToEnd (true);
    const auto atEnd = textInside();
    field.moveCaretToTop (false);
    return atEnd && textInside();
}

int decimalsIn (const juce::String& text)
{
    // For "12.5" the point is at index 2 of 4 characters, giving 4 - 2 - 1 = 1. Text without a
    // point has 0 decimals.
    const auto point = text.indexOfChar ('.');
    return point < 0 ? 0 : text.length() - point - 1;
}
} // namespace

TEST (LfoRateRow, writes_rates_with_two_decimals_below_ten_and_names_divisions_clamped_to_the_table)
{
    struct Case
    {
        bool sync;
        double value;
        const char* text;
    };
    // The switch to one decimal happens at 10 exactly: 9.99 keeps two, 10.0 has one. Division
    // values drop their fraction, so 4.7 still names index 4, and values outside 0 to 11 take the
    // nearest end of the table, as -3 and 15 show.
    for (const auto c : { Case { false, 9.99, "9.99" }, Case { false, 10.0, "10.0" }, Case { false, 0.25, "0.25" },
                          Case { false, 12.5, "12.5" }, Case { false, 0.01, "0.01" }, Case { false, 20.0, "20.0" },
                          Case { true, 0.0, "1/64" }, Case { true, 4.0, "1/4" }, Case { true, 4.7, "1/4" },
                          Case { true, 11.0, "32" }, Case { true, -3.0, "1/64" }, Case { true, -0.5, "1/64" },
                          Case { true, 15.0, "32" } })
        EXPECT_EQ (LfoRateRow::valueText (c.sync, c.value), c.text) << c.sync << " " << c.value;
}

TEST_F (LfoRateRowOnProcessor, lays_out_the_slider_value_and_mode_button_in_the_shared_columns)
{
    // The columns join without gaps: the slider ends at 82 + 172 = 254, the value at 254 + 26 =
    // 280 and the button at 280 + 24 = 304, which leaves 20 px free at the right of the 324. The
    // 10 px slider is centred in the 26 px height, hence y 8.
    EXPECT_EQ (row->slider.getBounds(), juce::Rectangle<int> (82, 8, 172, 10));
    EXPECT_EQ (row->valueArea, juce::Rectangle<int> (254, 0, 26, 26));
    EXPECT_EQ (row->editorArea, row->valueArea);
    EXPECT_EQ (row->modeButton.getBounds(), juce::Rectangle<int> (280, 0, 24, 26));
    EXPECT_EQ (row->modeButton.justification, juce::Justification::centredRight);
    EXPECT_EQ (row->slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (&row->slider.getLookAndFeel(), &sharedLookAndFeel());

    // Narrower than its fixed columns: nothing negative.
    row->setSize (60, 10);
    // At 60 px the row ends before the slider's left edge at 82, so the remaining width has to be
    // held at zero.
    EXPECT_EQ (row->slider.getWidth(), 0);
    EXPECT_EQ (row->modeButton.getWidth(), 0);
}

TEST_F (LfoRateRowOnProcessor, starts_in_the_mode_of_the_sync_parameter)
{
    expectFreeMode();
    EXPECT_NEAR (row->slider.getValue(), 1.0, 1.0e-6);

    // Both parameters are set before the row is rebuilt, so this shows what the constructor reads,
    // with no timer tick involved.
    setLfo (processor.apvts, 2, "Sync", 1.0f);
    setLfo (processor.apvts, 2, "Div", 7.0f);
    makeRow();
    expectSyncMode();
    EXPECT_DOUBLE_EQ (row->slider.getValue(), 7.0);
}

TEST_F (LfoRateRowOnProcessor, the_mode_button_flips_the_sync_parameter_and_the_slider_binding)
{
    ASSERT_TRUE (row->modeButton.onClick != nullptr);
    // Calling the handler directly runs the switch at once, without a mouse event or a message
    // loop.
    row->modeButton.onClick();
    EXPECT_EQ (raw ("Sync"), 1.0f);
    expectSyncMode();

    // The slider now drives the division.
    row->slider.setValue (9.0, juce::sendNotificationSync);
    EXPECT_EQ (raw ("Div"), 9.0f);
    // The rate keeps its value while the division is edited, so going back to hertz finds the old
    // speed again. The same is checked the other way round at the end of the test.
    EXPECT_NEAR (raw ("Rate"), 1.0f, 1.0e-6f);

    row->modeButton.onClick();
    EXPECT_EQ (raw ("Sync"), 0.0f);
    expectFreeMode();
    row->slider.setValue (3.5, juce::sendNotificationSync);
    EXPECT_NEAR (raw ("Rate"), 3.5f, 1.0e-6f);
    EXPECT_EQ (raw ("Div"), 9.0f);
}

TEST_F (LfoRateRowOnProcessor, follows_automation_of_sync_on_its_next_tick_and_drops_an_open_editor)
{
    row->showValueEditor();
    ASSERT_NE (row->valueEditor, nullptr);
    EXPECT_EQ (row->valueEditor->getText(), "1.00");
    EXPECT_EQ (row->valueEditor->getBounds(), row->editorArea);
    // Text is left uncommitted on purpose. Had it been applied during the switch, 7 would have
    // ended up as a rate or as a division index.
    row->valueEditor->setText ("7");

    setLfo (processor.apvts, 2, "Sync", 1.0f);
    EXPECT_FALSE (row->syncMode); // not before the tick
    // Stands in for the timer. The row compares itself with the parameter here, so a change from
    // outside stays unseen until this call.
    row->timerCallback();

    expectSyncMode();
    EXPECT_EQ (row->valueEditor, nullptr);
    EXPECT_NEAR (raw ("Rate"), 1.0f, 1.0e-6f); // the typed text was not applied
    EXPECT_EQ (LfoRateRow::valueText (row->syncMode, row->slider.getValue()), "1/4");

    // Undo, presets and the page's reset reach the row the same way.
    setLfo (processor.apvts, 2, "Sync", 0.0f);
    row->timerCallback();
    expectFreeMode();
}

TEST_F (LfoRateRowOnProcessor, a_double_click_types_a_free_rate_but_never_a_division)
{
    ASSERT_TRUE (row->slider.onDoubleClick != nullptr);
    row->slider.onDoubleClick();
    ASSERT_NE (row->valueEditor, nullptr);
    EXPECT_EQ (row->valueEditor->getParentComponent(), row.get());

    // A second double-click keeps the open field.
    auto* open = row->valueEditor.get();
    // Reopening would replace the field and lose whatever had been typed, so the pointer must stay
    // the same.
    row->slider.onDoubleClick();
    EXPECT_EQ (row->valueEditor.get(), open);

    row->valueEditor->setText ("12.5");
    // Return applies the text and closes the field, after which valueEditor is empty again.
    row->valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (row->valueEditor, nullptr);
    EXPECT_NEAR (raw ("Rate"), 12.5f, 1.0e-6f);
    EXPECT_EQ (LfoRateRow::valueText (false, row->slider.getValue()), "12.5");

    row->modeButton.onClick();
    // In division mode the same handler runs but opens nothing, as the value is a name from a
    // table and not a number to type.
    row->slider.onDoubleClick();
    EXPECT_EQ (row->valueEditor, nullptr);
}

TEST_F (LfoRateRowOnProcessor, a_row_for_an_lfo_without_parameters_stays_unbound_and_harmless)
{
    // There are no parameters for LFO 9, so the row has nothing to attach to. It starts in free
    // mode with its reset value at 0.
    LfoRateRow orphan (processor.apvts, 9, "rate");
    orphan.setBounds (0, 0, 324, 26);
    EXPECT_FALSE (orphan.syncMode);
    EXPECT_EQ (orphan.attachment, nullptr);
    EXPECT_EQ (orphan.slider.gestureParameter, nullptr);
    EXPECT_EQ (orphan.slider.resetValue, 0.0);

    orphan.modeButton.onClick();
    // With no parameter to write, the button flips the row's own flag. LFO 2 must not notice,
    // which the last expectation checks.
    EXPECT_TRUE (orphan.syncMode);
    orphan.timerCallback(); // no parameter to follow: the mode stays
    EXPECT_TRUE (orphan.syncMode);
    EXPECT_EQ (raw ("Sync"), 0.0f);
}

TEST_F (LfoRateRowOnProcessor, a_typed_rate_opens_with_as_many_decimals_as_its_narrow_field_shows_whole)
{
    // The parameter's range is 0.01 to 20 in steps of 0.001; three decimals never fit in 26 px.
    struct Case
    {
        double rate;
        const char* text;
    };
    // Rounding can change the text's length: 19.999 is shown with one decimal and becomes "20.0",
    // and 0.057 becomes "0.06".
    const Case cases[] {
        { 0.01, "0.01" },
        { 0.057, "0.06" },
        { 0.5, "0.50" },
        { 1.0, "1.00" },
        { 3.0, "3.00" },
        { 9.99, "9.99" },
        { 10.0, "10.0" },
        { 12.5, "12.5" },
        { 19.999, "20.0" },
        { 20.0, "20.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        row->slider.setValue (c.rate, juce::sendNotificationSync);
        // Read back from the slider because its step may have adjusted the number; the later
        // checks compare with what the row really holds.
        const auto value = row->slider.getValue();

        row->showValueEditor();
        ASSERT_NE (row->valueEditor, nullptr);
        auto& field = *row->valueEditor;
        const auto text = field.getText();

        EXPECT_EQ (text, c.text);
        EXPECT_TRUE (showsWholeText (field)) << text;
        // Read back, it is the rate to the precision shown.
        EXPECT_NEAR (text.getDoubleValue(), value, 0.5 * std::pow (10.0, -decimalsIn (text)) + 1.0e-9) << text;

        // What the field opened with before: scrolled, it lost its first characters.
        field.setText (juce::String (value, 3), false);
        EXPECT_FALSE (showsWholeText (field)) << field.getText();

        // Escape closes the field and leaves the slider's value as it was. The reference `field`
        // must not be used after this, since closing empties valueEditor.
        field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_EQ (row->valueEditor, nullptr);
        EXPECT_EQ (row->slider.getValue(), value);
    }

    // What can be typed is unchanged: three decimals are still taken.
    row->showValueEditor();
    ASSERT_NE (row->valueEditor, nullptr);
    row->valueEditor->setText ("12.345");
    row->valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The short opening text limits what is displayed, not the precision of what is accepted:
    // 12.345 arrives without being rounded to 12.3.
    EXPECT_NEAR (raw ("Rate"), 12.345f, 1.0e-5f);
}

namespace
{
struct LfoRateRowInEditor : EditorTest::EditorFixture
{
    // Opens the editor before the test body runs, so the body can use `editor` straight away.
    void SetUp() override { openEditor(); }
};
} // namespace

TEST_F (LfoRateRowInEditor, the_typed_rate_shows_the_same_whole_text_at_100_and_150_percent)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        editor->setScale (scale);
        auto& row = editor->modulationPage.blocks[0]->rate;
        // The value has three digits and a point, "12.5", so it nearly fills the field and would
        // show any loss of width.
        row.slider.setValue (12.5, juce::sendNotificationSync);

        row.showValueEditor();
        ASSERT_NE (row.valueEditor, nullptr);
        auto& field = *row.valueEditor;

        // The editor scales the page as a whole: the field keeps its 26 px and so its text.
        EXPECT_EQ (field.getWidth(), 26);
        // Measured in the editor's coordinates the field does grow: 26 px at 100 percent and 39 px
        // at 150 percent.
        EXPECT_EQ (editor->getLocalArea (&field, field.getLocalBounds()).getWidth(), juce::roundToInt (26 * scale));
        EXPECT_EQ (field.getText(), "12.5");
        EXPECT_TRUE (showsWholeText (field));

        field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_EQ (row.valueEditor, nullptr);
    }
}
