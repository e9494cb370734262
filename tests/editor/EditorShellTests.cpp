/*
 * Opens the plugin's editor on a live processor and checks the window as a whole: scaling and
 * resize limits, the stored scale, popup ownership, undo keys, page switching and preset display.
 * The fixture keeps the processor for the whole test, while openEditor() and editor.reset() begin
 * and end an editor's life, so state that must or must not survive a reopening can be told apart.
 * Handlers such as keyPressed, onClick and menuFinished are called directly and act at once. Work
 * handed over from another thread waits in the message queue until dispatchPendingMessages()
 * delivers it.
 */
#include "editor/EditorFixture.h"

#include <thread>

using namespace EditorTest;

namespace
{
juce::Rectangle<int> sizeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }
} // namespace

using EditorShell = EditorFixture;

TEST_F (EditorShell, every_page_keeps_the_design_size_and_the_canvas_is_scaled_as_a_whole)
{
    auto& e = openEditor();
    e.setSize (designAt (150).getWidth(), designAt (150).getHeight());

    const auto design = designAt (100);
    EXPECT_EQ (design, juce::Rectangle<int> (0, 0, PageLayout::designWidth, PageLayout::designHeight));
    EXPECT_EQ (e.content.getBounds(), design);
    for (auto* page : pages())
        EXPECT_EQ (page->getBounds(), design);

    // A component's own bounds leave its transform out, so the scale shows up here and not in the
    // checks above. The header bounds below give a design width of 18 + 324 + 18 = 360, which 150
    // % turns into 540.
    const auto scaled = design.toFloat().transformedBy (e.content.getTransform());
    EXPECT_EQ (scaled, designAt (150).toFloat());

    // Every page carries its header across the top, 18 px in from each side.
    for (auto* header : headers())
        EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (18, 16, 324, 32));

    // The pages in order, on the canvas, and the canvas on the editor.
    ASSERT_EQ (e.content.getNumChildComponents(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (e.content.getChildComponent (i), pages()[(size_t) i]);
    EXPECT_EQ (e.content.getParentComponent(), &e);
}

TEST_F (EditorShell, corner_and_host_resizing_keep_the_aspect_ratio_within_half_and_three_times_the_design_size)
{
    auto& e = openEditor();
    ASSERT_EQ (e.getConstrainer(), &e.constrainer);
    EXPECT_TRUE (e.isResizable());

    struct Case
    {
        juce::Rectangle<int> requested;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { { 0, 0, 100, 100 }, designAt (50) },
        { { 0, 0, 5000, 5000 }, designAt (300) },
        { designAt (200), designAt (200) },
    };

    for (const auto& c : cases)
    {
        e.setBoundsConstrained (c.requested);
        EXPECT_EQ (e.getBounds(), c.expected) << c.requested.toString();
    }

    // Requests of very different shape, with ratios of 1.4 and about 0.33. Which side gives way is
    // left open; the ratio must hold to within 0.005, which leaves room for rounding to whole
    // pixels.
    for (const auto& requested : { juce::Rectangle<int> (0, 0, 700, 500), juce::Rectangle<int> (0, 0, 300, 900) })
    {
        e.setBoundsConstrained (requested);
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), (double) PageLayout::designWidth / PageLayout::designHeight, 0.005)
            << requested.toString();
        EXPECT_GE (e.getWidth(), designAt (50).getWidth());
        EXPECT_LE (e.getWidth(), designAt (300).getWidth());
    }
}

TEST_F (EditorShell, a_resize_records_the_scale_in_the_state_without_undo_or_a_modified_mark)
{
    auto& e = openEditor();
    processor.undoManager.clearUndoHistory();
    processor.presetManager.modified = false;

    e.setSize (designAt (150).getWidth(), designAt (150).getHeight());

    // Stored as a percentage, not a factor: 150.0 rather than 1.5.
    EXPECT_DOUBLE_EQ ((double) processor.apvts.state["uiScalePercent"], 150.0);
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FALSE (processor.presetManager.modified);
}

TEST_F (EditorShell, a_resize_closes_the_open_popup)
{
    auto& e = openEditor();
    auto popup = std::make_unique<juce::Component>();
    // Ownership moves into the editor below; a SafePointer turns null when the component is
    // deleted, so the test can still see its end.
    juce::Component::SafePointer<juce::Component> watch (popup.get());
    e.popupParent()->addAndMakeVisible (*popup);
    e.adoptPopup (std::move (popup));

    EXPECT_EQ (e.popupParent(), &e.content);
    ASSERT_NE (watch.getComponent(), nullptr);

    e.setSize (designAt (125).getWidth(), designAt (125).getHeight());
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (e.activePopup, nullptr);

    e.closePopup(); // nothing open: nothing happens
}

TEST_F (EditorShell, adopting_a_second_popup_destroys_the_first)
{
    auto& e = openEditor();
    auto first = std::make_unique<juce::Component>();
    juce::Component::SafePointer<juce::Component> watch (first.get());
    e.adoptPopup (std::move (first));
    e.adoptPopup (std::make_unique<juce::Component>());
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_NE (e.activePopup, nullptr);
}

TEST_F (EditorShell, the_window_opens_at_the_stored_scale_else_the_setting_else_full_design_size)
{
    struct Case
    {
        const char* name;
        // A void value leaves the property out of the state, which differs from a stored 0.0 that
        // is found and turned down.
        juce::var stored;
        // In percent; 0 stands for no settings file at all.
        double setting;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { "state 150", 150.0, 0.0, designAt (150) },
        { "state 150 beats setting 80", 150.0, 80.0, designAt (150) },
        { "setting 125", {}, 125.0, designAt (125) },
        { "neither", {}, 0.0, designAt (100) },
        // Sizes a window cannot take fall back or are brought within the resize limits.
        { "state 0 falls back to the setting", 0.0, 125.0, designAt (125) },
        { "state not a number", std::numeric_limits<double>::quiet_NaN(), 0.0, designAt (100) },
        { "state beyond the limits", 10000.0, 0.0, designAt (300) },
        { "setting below the limits", {}, 10.0, designAt (50) },
    };

    // Cases share one processor and one settings file, so both sources are emptied first;
    // otherwise a scale left by the case before could win over the one under test. Passing null as
    // undo manager keeps these writes out of the undo history.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppSettings::settingsFile().deleteFile();
        if (c.setting > 0.0)
            AppSettings::save (c.setting, true);

        processor.apvts.state.removeProperty ("uiScalePercent", nullptr);
        if (! c.stored.isVoid())
            processor.apvts.state.setProperty ("uiScalePercent", c.stored, nullptr);

        EXPECT_EQ (sizeOf (openEditor()), c.expected);
        editor.reset();
    }
    // The file outlives the fixture; the last case's 10 % could otherwise reach later tests.
    AppSettings::settingsFile().deleteFile();
}

TEST_F (EditorShell, command_z_undoes_and_command_shift_z_or_command_y_redo_while_other_modifiers_are_not_consumed)
{
    auto& e = openEditor();
    EXPECT_TRUE (e.getWantsKeyboardFocus());

    auto blend = processor.apvts.state.getChildWithProperty ("id", "blend");
    // A transaction on each side makes the edit one undo step of its own, so a single command-z
    // takes back this change and nothing else.
    processor.undoManager.beginNewTransaction();
    blend.setProperty ("value", 0.25f, &processor.undoManager);
    processor.undoManager.beginNewTransaction();
    const auto edited = (float) blend["value"];
    ASSERT_FLOAT_EQ (edited, 0.25f);

    using MK = juce::ModifierKeys;
    const auto cmd = MK::commandModifier;

    // Keys that must be left to the host, whatever the platform calls command.
    for (const auto& key : { juce::KeyPress ('z', MK (cmd | MK::altModifier), 0),
                             juce::KeyPress ('z', MK (cmd | MK::shiftModifier | MK::altModifier), 0),
                             juce::KeyPress ('y', MK (cmd | MK::shiftModifier), 0),
                             juce::KeyPress ('z', MK(), 0),
                             juce::KeyPress ('z', MK (MK::shiftModifier), 0),
                             juce::KeyPress ('x', MK (cmd), 0) })
    {
        // False hands the key on to the host. The value is checked as well, since a handler could
        // undo and still return false.
        EXPECT_FALSE (e.keyPressed (key)) << key.getTextDescription();
        EXPECT_FLOAT_EQ ((float) blend["value"], edited) << key.getTextDescription();
    }
#if JUCE_MAC
    // On macOS ctrl and command are separate flags. Elsewhere JUCE maps command to ctrl, where
    // this very key must undo, hence the platform guard.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z', MK (MK::ctrlModifier), 0)));
#endif

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', MK (cmd), 0)));
    EXPECT_NE ((float) blend["value"], edited);

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('Z', MK (cmd | MK::shiftModifier), 0)));
    EXPECT_FLOAT_EQ ((float) blend["value"], edited);

    // A capital Z without the shift flag still undoes: the modifier picks the direction, not the
    // letter's case.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('Z', MK (cmd), 0)));
    EXPECT_NE ((float) blend["value"], edited);

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('y', MK (cmd), 0)));
    EXPECT_FLOAT_EQ ((float) blend["value"], edited);
}

TEST_F (EditorShell, every_header_page_button_shows_its_page_and_hides_the_others)
{
    auto& e = openEditor();
    ASSERT_EQ (visiblePage(), 0);

    for (auto* header : headers())
    {
        const std::pair<juce::Button*, int> buttons[] = { { &header->logoButton, 0 }, { &header->modulationButton, 1 }, { &header->presetsButton, 2 }, { &header->settingsButton, 3 } };
        for (const auto& [button, page] : buttons)
        {
            // Show the header's own page first, as only a shown page's header can be clicked.
            const auto all = headers();
            // headers() and pages() run in the same order, so a header's position is also its
            // page's. The list is kept in a local so that begin() and end() belong to the same
            // one.
            const auto own = (int) (std::find (all.begin(), all.end(), header) - all.begin());
            e.showPage (*pages()[(size_t) own]);

            button->onClick();
            EXPECT_EQ (visiblePage(), page) << "header " << own << " button " << page;
        }
    }
}

TEST_F (EditorShell, a_new_editor_always_opens_on_the_fx_page)
{
    openEditor().settingsPage.header.onShowSettings();
    ASSERT_EQ (visiblePage(), 3);
    // The processor stays alive, so a page remembered there would show up in the second editor.
    editor.reset();

    openEditor();
    EXPECT_EQ (visiblePage(), 0);
}

TEST_F (EditorShell, choosing_a_preset_in_any_header_loads_it_and_every_header_shows_the_same_name_and_mark)
{
    StateTest::writeRawFile (dir.file ("Bright.quorvel"),
                             StateTest::presetText ("<PARAMETERS><PARAM id=\"blend\" value=\"0.9\"/></PARAMETERS>"));
    processor.presetManager.rescan();
    auto& e = openEditor();

    for (auto* header : headers())
        EXPECT_EQ (header->presetButton.displayText(), "Init");

    // The selector of the modulation page's header: entry 1 is "Bright".
    e.modulationPage.header.presetButton.menuFinished (2);
    // Menu result 2 became index 1: a JUCE menu returns 0 when it is dismissed, so item results
    // start one higher than the list.
    EXPECT_EQ (processor.presetManager.getName (processor.presetManager.currentIndex), "Bright");
    EXPECT_NEAR (StateTest::valueOf (processor, "blend"), 0.9f, 1e-6f);

    for (auto* header : headers())
    {
        EXPECT_EQ (header->presetButton.displayText(), "Bright");
        EXPECT_EQ (header->presetButton.names, juce::StringArray ("Init", "Bright"));
        EXPECT_EQ (header->presetButton.currentIndex, 1);
    }

    editBlend (0.3f);
    for (auto* header : headers())
        EXPECT_EQ (header->presetButton.displayText(), "Bright *");
}

TEST_F (EditorShell, a_preset_change_reported_off_the_message_thread_reaches_the_headers_on_the_message_thread)
{
    auto& e = openEditor();
    const auto restoredState = StateTest::stateOf (processor);

    editBlend (0.3f);
    ASSERT_EQ (e.fxPage.header.presetButton.displayText(), "Init *");

    // A host restore on its own thread clears the modified mark and reports it.
    std::thread restorer ([&] { StateTest::restore (processor, restoredState); });
    // After the join the restore is complete, so header text that is still old can only be waiting
    // for its message.
    restorer.join();

    EXPECT_FALSE (processor.presetManager.modified);
    EXPECT_EQ (e.fxPage.header.presetButton.displayText(), "Init *");

    dispatchPendingMessages();
    for (auto* header : headers())
        EXPECT_EQ (header->presetButton.displayText(), "Init");
}

TEST_F (EditorShell, a_preset_change_after_the_editor_is_gone_does_nothing)
{
    openEditor();
    // Copied while the editor is open, so the test can call it after the editor has gone, as a
    // caller that already held it would.
    auto onChange = processor.presetManager.onChange;
    editor.reset();

    ASSERT_NE (onChange, nullptr);
    onChange();

    // Off the message thread a preset change travels through the queue, so a late message must
    // also cope with the editor being gone; dispatching brings that path to its end.
    std::thread late ([&] { onChange(); });
    late.join();
    dispatchPendingMessages();
}

TEST_F (EditorShell, the_stfu_callback_raises_the_silence_request_and_save_in_settings_resizes_the_window)
{
    auto& e = openEditor();
    processor.silenceRequest = false;
    ASSERT_NE (e.fxPage.onSilence, nullptr);
    e.fxPage.onSilence();
    EXPECT_TRUE (processor.silenceRequest.load());

    ASSERT_NE (e.settingsPage.onScaleChanged, nullptr);
    e.setTopLeftPosition (30, 40);
    // A factor this time, 1.25 for 125 %, while the state and the settings hold percentages.
    e.settingsPage.onScaleChanged (1.25f);
    EXPECT_EQ (e.getBounds(), designAt (125).withPosition (30, 40));
}

TEST_F (EditorShell, create_editor_makes_the_quorvel_editor)
{
    // createEditor() returns an owning raw pointer. Holding it in a local deletes the editor
    // before the fixture's processor, which it must not outlive.
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    EXPECT_NE (dynamic_cast<QuorvelAudioProcessorEditor*> (made.get()), nullptr);
}
