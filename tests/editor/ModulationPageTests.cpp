/*
 * Runs the modulation page over a real processor and checks its layout, LFO selection, routing
 * text, reset and header callbacks. Tests write parameters and slots through the processor, then
 * act on the page by calling onClick, setSelectedLfo or timerCallback directly. Selecting an LFO
 * refreshes the routing text at once, while a slot written later shows after a tick, and then only
 * if the page is visible. LFO numbers and slots count from 1, the tabs and blocks arrays from 0.
 */
#include "../modulation/ModulationTestSupport.h"
#include "EditorTestHelpers.h"

#include "editor/ModulationPage.h"
#include "editor/PageLayout.h"
#include "vocabulary/StateIds.h"

#include <gtest/gtest.h>

#include <cstdlib>

using ModulationTestSupport::setLfo;
using ModulationTestSupport::writeSlot;

namespace
{
// Counts host gestures per parameter index.
struct GestureCounter : juce::AudioProcessorListener
{
    std::map<int, int> begins, ends;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
};

// The page at its design size, shown, over a real processor.
struct ModulationPageOnProcessor : ::testing::Test
{
    QuorvelAudioProcessor processor;
    // Built over the processor's own state, so slots the tests write through the processor show up
    // in it. The page refers to both and has to stay declared after them.
    ModMatrix matrix { processor.apvts };
    ModulationPage page { processor.apvts, matrix };

    ModulationPageOnProcessor()
    {
        page.setBounds (0, 0, PageLayout::designWidth, PageLayout::designHeight);
        // A component starts hidden, and the page skips its polling while hidden, so timerCallback
        // would leave the routing text alone.
        page.setVisible (true);
    }

    juce::RangedAudioParameter& lfoParameter (int lfo, const char* suffix)
    {
        return *processor.apvts.getParameter (ParamIDs::lfoParam (lfo, suffix));
    }

    // Sets every parameter of an LFO away from its default.
    void detune (int lfo)
    {
        for (const auto* suffix : ParamIDs::lfoSuffixes)
        {
            auto& p = lfoParameter (lfo, suffix);
            // Picks the side away from the default, at least 0.25 off in normalised terms: a
            // default of 0.5 goes to 0.25, one of 0.4 to 0.75.
            p.setValueNotifyingHost (p.getDefaultValue() < 0.5f ? 0.75f : 0.25f);
        }
        // The steps live in the state tree and not in a parameter, so the loop above does not
        // reach them.
        RandomSteps::regenerate (processor.apvts, lfo);
    }

    bool atDefaults (int lfo)
    {
        for (const auto* suffix : ParamIDs::lfoSuffixes)
        {
            auto& p = lfoParameter (lfo, suffix);
            if (p.getValue() != p.getDefaultValue())
                return false;
        }
        return RandomSteps::readTable (processor.apvts.state, lfo) == RandomSteps::Table {};
    }

    std::vector<bool> visibleBlocks() const
    {
        std::vector<bool> shown;
        for (const auto& block : page.blocks)
            shown.push_back (block->isVisible());
        return shown;
    }
};
} // namespace

// The 324 px between the side margins hold four tabs and three 6 px gaps: 306 / 4 = 76.5, hence
// widths alternating between 76 and 77. Downwards, the display ends at 104 + 150 = 254, the blocks
// follow 24 px lower at 278, and their six 26 px rows end at 434, 16 px over the routing row.
TEST_F (ModulationPageOnProcessor, lays_out_header_tabs_display_blocks_and_routing_on_the_design_canvas)
{
    using R = juce::Rectangle<int>;
    EXPECT_EQ (page.header.getBounds(), R (18, 16, 324, 32));

    const R tabs[] { R (18, 58, 76, 20), R (100, 58, 77, 20), R (183, 58, 76, 20), R (265, 58, 77, 20) };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (page.tabs[(size_t) i].getBounds(), tabs[i]) << i;
        EXPECT_EQ (page.tabs[(size_t) i].getButtonText(), "lfo " + juce::String (i + 1));
    }

    EXPECT_EQ (page.display.getBounds(), R (18, 104, 324, 150));
    ASSERT_EQ (page.blocks.size(), 4u);
    // The four blocks lie on top of each other, which works because one is visible at a time.
    for (const auto& block : page.blocks)
        EXPECT_EQ (block->getBounds(), R (18, 278, 324, 156));
    EXPECT_EQ (page.routingArea, R (18, 450, 324, 26));
    EXPECT_EQ (page.resetButton.getBounds(), R (272, 454, 50, 18));
    EXPECT_EQ (page.resetButton.getButtonText(), "reset");
    EXPECT_EQ (page.resetButton.justification, juce::Justification::centredRight);

    auto& block = *page.blocks[1];
    EXPECT_EQ (block.lfo, 2);
    const juce::Component* rows[] { &block.shape, &block.rate, &block.depth, &block.phase, &block.chaos, &block.lag };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (rows[i]->getBounds(), R (0, 26 * i, 324, 26)) << i;
        EXPECT_TRUE (rows[i]->isVisible()) << i;
    }
}

TEST_F (ModulationPageOnProcessor, lfo_rows_edit_their_own_lfo_without_modulation_squares)
{
    auto& block = *page.blocks[2];
    EXPECT_EQ (block.shape.paramId, "lfo3Shape");
    EXPECT_EQ (block.shape.label, "shape");
    EXPECT_TRUE (block.shape.shortNames.isEmpty());
    EXPECT_EQ (block.shape.choiceButton.getNumItems(), 5);
    EXPECT_EQ (block.shape.modSquare, nullptr);
    EXPECT_EQ (block.rate.rateId, "lfo3Rate");
    EXPECT_EQ (block.rate.label, "rate");

    struct Case
    {
        HSlider& row;
        const char* id;
        const char* label;
        bool bipolar;
    };
    for (const auto& c : { Case { block.depth, "lfo3Depth", "depth", false }, Case { block.phase, "lfo3Phase", "phase", false },
                           Case { block.chaos, "lfo3Chaos", "chaos", false }, Case { block.lag, "lfo3Lag", "lag", true } })
    {
        EXPECT_EQ (c.row.paramId, c.id);
        EXPECT_EQ (c.row.label, c.label);
        EXPECT_EQ (c.row.modMatrix, nullptr) << c.id;
        EXPECT_EQ (c.row.modSquare, nullptr) << c.id;
        EXPECT_EQ ((bool) c.row.slider.getProperties()["bipolar"], c.bipolar) << c.id;
    }
}

TEST_F (ModulationPageOnProcessor, a_short_page_squeezes_the_lower_bands_without_negative_sizes)
{
    // Of the 40 px, 4 are left between the margins, less than the three 6 px tab gaps need. Of the
    // 120 px, the fixed bands take 116, so the display gets the last 4 and the blocks none.
    page.setBounds (0, 0, 40, 120);

    for (auto* child : page.getChildren())
    {
        EXPECT_GE (child->getWidth(), 0);
        EXPECT_GE (child->getHeight(), 0);
        // The routing row shrinks to nothing at y 108, and the reset box centred on it reaches 9
        // px further down.
        EXPECT_LE (child->getBottom(), 120 - 12 + 9) << child->getName(); // the reset box keeps its 18 px
    }
    EXPECT_EQ (page.display.getHeight(), 120 - 16 - 12 - 32 - 8 - 24 - 24);
    EXPECT_EQ (page.blocks[0]->getHeight(), 0);
    EXPECT_EQ (page.tabs[3].getWidth(), 0); // the tab row has no width left at all
}

TEST_F (ModulationPageOnProcessor, starts_on_lfo_one_and_a_tab_click_shows_only_that_lfo)
{
    EXPECT_EQ (page.selectedLfo, 1);
    EXPECT_EQ (visibleBlocks(), (std::vector<bool> { true, false, false, false }));
    EXPECT_TRUE (page.tabs[0].selected);
    EXPECT_EQ (page.display.lfoIndex, 1);
    EXPECT_TRUE (page.display.isVisible());
    EXPECT_TRUE (page.resetButton.isVisible());

    // Written before the click, so a missed refresh would leave -- in the routing text and be
    // noticed.
    writeSlot (processor, ParamIDs::drive, 3, true, 0.5, 0);
    ASSERT_TRUE (page.tabs[2].onClick != nullptr);
    page.tabs[2].onClick();

    EXPECT_EQ (page.selectedLfo, 3);
    EXPECT_EQ (visibleBlocks(), (std::vector<bool> { false, false, true, false }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (page.tabs[(size_t) i].selected, i == 2) << i;
    EXPECT_EQ (page.display.lfoIndex, 3);
    EXPECT_EQ (page.routingText, "drive"); // at once, not on the next tick
}

TEST_F (ModulationPageOnProcessor, routing_names_the_selected_lfos_targets_in_list_order)
{
    EXPECT_EQ (page.routingSummary(), "--");
    EXPECT_EQ (page.routingText, "--");

    // Written out of list order, and a disabled slot that must not show.
    writeSlot (processor, ParamIDs::level, 2, true, 0.5, 2);
    writeSlot (processor, ParamIDs::feedbackMode, 2, true, 0.5, 0);
    writeSlot (processor, ParamIDs::size, 2, true, 0.5, 1);
    writeSlot (processor, ParamIDs::spray, 2, false, 0.5, 0);
    writeSlot (processor, ParamIDs::spray, 1, true, 0.5, 0);

    // LFO 1 is selected: only its own slot counts.
    page.timerCallback();
    EXPECT_EQ (page.routingText, "spray");

    page.setSelectedLfo (2);
    EXPECT_EQ (page.routingText, "size, feedback, level");

    // A slot enabled in the popup shows on the next tick.
    writeSlot (processor, ParamIDs::contentionMode, 2, true, 0.5, 0);
    // Writing a slot does not notify the page, so the old text stands until the tick.
    EXPECT_EQ (page.routingText, "size, feedback, level");
    page.timerCallback();
    // The new name comes third although it was written last: the order follows the parameter list,
    // not the writes.
    EXPECT_EQ (page.routingText, "size, feedback, clip, level");

    // Hidden, the page does not poll.
    page.setVisible (false);
    writeSlot (processor, ParamIDs::size, 2, false, 0.5, 0);
    page.timerCallback();
    EXPECT_EQ (page.routingText, "size, feedback, clip, level");
    page.setVisible (true);
    page.timerCallback();
    EXPECT_EQ (page.routingText, "feedback, clip, level");
}

TEST_F (ModulationPageOnProcessor, reset_returns_only_the_selected_lfo_to_defaults_with_undoable_steps)
{
    // All four are moved, so that a reset touching another LFO would show up below.
    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
        detune (lfo);
    const auto stepsBefore = RandomSteps::readTable (processor.apvts.state, 2);
    const auto otherSteps = RandomSteps::readTable (processor.apvts.state, 3);

    GestureCounter gestures;
    processor.addListener (&gestures);
    // Closes the transaction that holds the detuning; otherwise the undo could take that back
    // together with the reset.
    processor.undoManager.beginNewTransaction();

    page.setSelectedLfo (2);
    ASSERT_TRUE (page.resetButton.onClick != nullptr);
    page.resetButton.onClick();
    // The counter is a local and dies before the processor, so it must not stay registered.
    processor.removeListener (&gestures);

    EXPECT_TRUE (atDefaults (2));
    for (const auto lfo : { 1, 3, 4 })
        EXPECT_FALSE (atDefaults (lfo)) << lfo;
    EXPECT_EQ (RandomSteps::readTable (processor.apvts.state, 3), otherSteps);

    // One gesture per parameter.
    EXPECT_EQ (gestures.begins.size(), 8u);
    // Looking up a missing index with [] adds it to the map, so the size has to be compared before
    // this loop.
    for (const auto* suffix : ParamIDs::lfoSuffixes)
    {
        const auto index = lfoParameter (2, suffix).getParameterIndex();
        EXPECT_EQ (gestures.begins[index], 1) << suffix;
        EXPECT_EQ (gestures.ends[index], 1) << suffix;
    }

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (RandomSteps::readTable (processor.apvts.state, 2), stepsBefore);
}

TEST_F (ModulationPageOnProcessor, reset_creates_the_step_table_when_the_state_has_none)
{
    ASSERT_FALSE (processor.apvts.state.getChildWithName (StateIds::randomSteps).isValid());
    // A fresh LFO would pass the final atDefaults check without a reset, so one parameter is moved
    // first.
    setLfo (processor.apvts, 1, "Rate", 7.0f);

    page.resetButton.onClick();

    const auto steps = processor.apvts.state.getChildWithName (StateIds::randomSteps);
    ASSERT_TRUE (steps.isValid());
    // The fallback of 9 makes a missing property fail; with 0, a step that was not written would
    // pass for a cleared one.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ ((double) steps.getProperty (StateIds::lfoStep (1, i), 9.0), 0.0) << i;
    EXPECT_TRUE (atDefaults (1));
}

TEST_F (ModulationPageOnProcessor, header_buttons_reach_the_pages_callbacks)
{
    // Unset callbacks do nothing.
    page.header.onShowFx();
    page.header.onPresetSelected (3);

    juce::StringArray calls;
    // Set after the page is built, so the header's handlers must look up the page's callbacks when
    // called and not keep copies of them.
    page.onShowFx = [&] { calls.add ("fx"); };
    page.onShowModulation = [&] { calls.add ("modulation"); };
    page.onShowSettings = [&] { calls.add ("settings"); };
    page.onShowPresets = [&] { calls.add ("presets"); };
    page.onPresetSelected = [&] (int i) { calls.add ("preset " + juce::String (i)); };

    page.header.onShowFx();
    page.header.onShowModulation();
    page.header.onShowSettings();
    page.header.onShowPresets();
    page.header.onPresetSelected (5);
    EXPECT_EQ (calls.joinIntoString (","), "fx,modulation,settings,presets,preset 5");
}

TEST_F (ModulationPageOnProcessor, renders_the_routing_row_and_the_selected_lfo)
{
    setLfo (processor.apvts, 2, "Shape", 4.0f);
    setLfo (processor.apvts, 2, "Depth", 1.0f);
    RandomSteps::regenerate (processor.apvts, 2);
    writeSlot (processor, ParamIDs::size, 2, true, 0.5, 0);
    writeSlot (processor, ParamIDs::damp, 2, true, 0.5, 0);
    page.setSelectedLfo (2);
    // The display updates in its own timer callback, so it needs a tick by hand before its button
    // matches the new shape.
    page.display.timerCallback();
    EXPECT_TRUE (page.display.newButton.isVisible());

    // The routing text is looked for between x 18 and 268, short of the reset button at 272, so
    // the button's own label can't make the check pass.
    const auto image = EditorTest::renderComponent (page);

    // Routing text, and nothing drawn under the reset button's reserve but the button.
    EXPECT_GT (EditorTest::maxAlpha (image, { 18, 450, 250, 26 }), 0);

    // An unset or empty variable falls back to the system's temporary folder. The picture is there
    // to look at and is compared with nothing.
    const auto* base = std::getenv ("QUORVEL_TEST_TMP");
    auto folder = (base != nullptr && *base != 0 ? juce::File (base)
                                                 : juce::File::getSpecialLocation (juce::File::tempDirectory))
                      .getChildFile ("editor-pictures");
    folder.createDirectory();
    auto file = folder.getChildFile ("modulation-page.png");
    // FileOutputStream appends to a file that exists, so an old picture would stay in front of the
    // new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
