#include "../modulation/ModulationTestSupport.h"

#include "editor/LfoRateRow.h"
#include "editor/QuorvelLookAndFeel.h"

#include <gtest/gtest.h>

using ModulationTestSupport::setLfo;

namespace
{
// The row as an LFO block holds it, for LFO 2.
struct LfoRateRowOnProcessor : ::testing::Test
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<LfoRateRow> row;

    LfoRateRowOnProcessor() { makeRow(); }

    void makeRow()
    {
        row = std::make_unique<LfoRateRow> (processor.apvts, 2, "rate");
        row->setBounds (0, 0, 324, 26);
        row->setVisible (true);
    }

    juce::RangedAudioParameter& parameter (const char* suffix)
    {
        return *processor.apvts.getParameter (ParamIDs::lfoParam (2, suffix));
    }

    float raw (const char* suffix) { return processor.apvts.getRawParameterValue (ParamIDs::lfoParam (2, suffix))->load(); }

    void expectFreeMode()
    {
        EXPECT_FALSE (row->syncMode);
        EXPECT_EQ (row->modeButton.getButtonText(), "hz");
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
        EXPECT_DOUBLE_EQ (row->slider.getMaximum(), 11.0);
        EXPECT_EQ (row->slider.gestureParameter, &parameter ("Div"));
        EXPECT_DOUBLE_EQ (row->slider.resetValue, 4.0); // "1/4"
    }
};
} // namespace

TEST (LfoRateRow, writes_rates_with_two_decimals_below_ten_and_names_divisions_clamped_to_the_table)
{
    struct Case { bool sync; double value; const char* text; };
    for (const auto c : { Case { false, 9.99, "9.99" }, Case { false, 10.0, "10.0" }, Case { false, 0.25, "0.25" },
                          Case { false, 12.5, "12.5" }, Case { false, 0.01, "0.01" }, Case { false, 20.0, "20.0" },
                          Case { true, 0.0, "1/64" }, Case { true, 4.0, "1/4" }, Case { true, 4.7, "1/4" },
                          Case { true, 11.0, "32" }, Case { true, -3.0, "1/64" }, Case { true, -0.5, "1/64" },
                          Case { true, 15.0, "32" } })
        EXPECT_EQ (LfoRateRow::valueText (c.sync, c.value), c.text) << c.sync << " " << c.value;
}

TEST_F (LfoRateRowOnProcessor, lays_out_the_slider_value_and_mode_button_in_the_shared_columns)
{
    EXPECT_EQ (row->slider.getBounds(), juce::Rectangle<int> (82, 8, 172, 10));
    EXPECT_EQ (row->valueArea, juce::Rectangle<int> (254, 0, 26, 26));
    EXPECT_EQ (row->editorArea, row->valueArea);
    EXPECT_EQ (row->modeButton.getBounds(), juce::Rectangle<int> (280, 0, 24, 26));
    EXPECT_EQ (row->modeButton.justification, juce::Justification::centredRight);
    EXPECT_EQ (row->slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (&row->slider.getLookAndFeel(), &sharedLookAndFeel());

    // Narrower than its fixed columns: nothing negative.
    row->setSize (60, 10);
    EXPECT_EQ (row->slider.getWidth(), 0);
    EXPECT_EQ (row->modeButton.getWidth(), 0);
}

TEST_F (LfoRateRowOnProcessor, starts_in_the_mode_of_the_sync_parameter)
{
    expectFreeMode();
    EXPECT_NEAR (row->slider.getValue(), 1.0, 1.0e-6);

    setLfo (processor.apvts, 2, "Sync", 1.0f);
    setLfo (processor.apvts, 2, "Div", 7.0f);
    makeRow();
    expectSyncMode();
    EXPECT_DOUBLE_EQ (row->slider.getValue(), 7.0);
}

TEST_F (LfoRateRowOnProcessor, the_mode_button_flips_the_sync_parameter_and_the_slider_binding)
{
    ASSERT_TRUE (row->modeButton.onClick != nullptr);
    row->modeButton.onClick();
    EXPECT_EQ (raw ("Sync"), 1.0f);
    expectSyncMode();

    // The slider now drives the division.
    row->slider.setValue (9.0, juce::sendNotificationSync);
    EXPECT_EQ (raw ("Div"), 9.0f);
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
    EXPECT_EQ (row->valueEditor->getText(), "1.000");
    EXPECT_EQ (row->valueEditor->getBounds(), row->editorArea);
    row->valueEditor->setText ("7");

    setLfo (processor.apvts, 2, "Sync", 1.0f);
    EXPECT_FALSE (row->syncMode); // not before the tick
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
    row->slider.onDoubleClick();
    EXPECT_EQ (row->valueEditor.get(), open);

    row->valueEditor->setText ("12.5");
    row->valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (row->valueEditor, nullptr);
    EXPECT_NEAR (raw ("Rate"), 12.5f, 1.0e-6f);
    EXPECT_EQ (LfoRateRow::valueText (false, row->slider.getValue()), "12.5");

    row->modeButton.onClick();
    row->slider.onDoubleClick();
    EXPECT_EQ (row->valueEditor, nullptr);
}

TEST_F (LfoRateRowOnProcessor, a_row_for_an_lfo_without_parameters_stays_unbound_and_harmless)
{
    LfoRateRow orphan (processor.apvts, 9, "rate");
    orphan.setBounds (0, 0, 324, 26);
    EXPECT_FALSE (orphan.syncMode);
    EXPECT_EQ (orphan.attachment, nullptr);
    EXPECT_EQ (orphan.slider.gestureParameter, nullptr);
    EXPECT_EQ (orphan.slider.resetValue, 0.0);

    orphan.modeButton.onClick();
    EXPECT_TRUE (orphan.syncMode);
    orphan.timerCallback(); // no parameter to follow: the mode stays
    EXPECT_TRUE (orphan.syncMode);
    EXPECT_EQ (raw ("Sync"), 0.0f);
}
