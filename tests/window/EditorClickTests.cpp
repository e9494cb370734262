/*
 * Drives the plugin editor through RealWindow with mouse and key events and checks what reaches
 * the parameters, the popups and the typed-in fields. The fixture builds processor, editor and
 * window anew for each test; a test works out window coordinates from live components, acts on
 * them, then compares the processor's state or the controls with what it expects. Calls to pause()
 * keep gestures apart, since clicks close together on RealWindow's own clock can count as a
 * double-click. Popups may close through queued messages, so tests wait for that with settleUntil.
 */
#include "RealWindow.h"

#include "editor/EditorTestHelpers.h"
#include "editor/ModAssignPopup.h"
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using WindowTest::RealWindow;

// The real editor of a real processor, in a real window, over its own preset folder.
struct EditorWindow : public ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the folder is in place before the
    // processor is made, and outlives it.
    StateTest::ScopedPresetDir dir;
    QuorvelAudioProcessor processor;
    std::unique_ptr<QuorvelAudioProcessorEditor> editor = std::make_unique<QuorvelAudioProcessorEditor> (processor.editorContext());
    std::unique_ptr<RealWindow> window = std::make_unique<RealWindow> (*editor);

    // The window goes first, while the editor it refers to is still there to be taken off the
    // desktop. Messages the two leave queued are delivered while the processor is alive. A test
    // may already have reset both pointers, as a second reset does nothing.
    void TearDown() override
    {
        window.reset();
        editor.reset();
        EditorTest::dispatchPendingMessages();
    }

    // Valid only while the editor lives: a test that resets the editor must not call this, or
    // rows(), afterwards.
    FXPage& fx() { return editor->fxPage; }

    struct Row
    {
        juce::String id;
        juce::Component* control;
        ModAssignSquare* square;
    };

    // The twelve rows, in page order, with the control a user clicks in each.
    std::vector<Row> rows()
    {
        auto& p = fx();
        std::vector<Row> all;
        for (auto* s : { &p.sizeSlider, &p.densitySlider, &p.spraySlider, &p.regenSlider, &p.blendSlider,
                         &p.reverseSlider, &p.levelSlider, &p.dampSlider, &p.driveSlider, &p.fallSlider })
            all.push_back ({ s->paramId, &s->slider, s->modSquare.get() });
        for (auto* s : { &p.feedbackRow, &p.clipRow })
            all.push_back ({ s->paramId, &s->choiceButton, s->modSquare.get() });
        return all;
    }

    bool popupOpen() const { return editor->activePopup != nullptr; }

    // Opens a popup, from the first row whose popup leaves the point free, with a real click.
    void openPopupAwayFrom (juce::Point<float> point)
    {
        for (const auto& row : rows())
        {
            window->pause();
            window->click (window->centreOf (*row.square));
            ASSERT_TRUE (popupOpen());

            // The popup's bounds are turned into the window component's coordinates, the space
            // point is given in, before the two are compared.
            auto* popupWindow = editor->activePopup.get();
            if (! window->component.getLocalArea (popupWindow, popupWindow->getLocalBounds()).toFloat().contains (point))
                return;

            editor->closePopup();
        }
        FAIL() << "every popup covers " << point.toString();
    }

    // copyState first flushes parameter values into the tree, so the text holds the current ones.
    // Comparing whole texts shows a change in any parameter, not just the one a test aims at.
    juce::String stateText() { return processor.apvts.copyState().toXmlString(); }

    // Typing "text" into a freshly opened field replaces what it showed (it selects all on focus).
    InlineValueEditor* openRowField (HSlider& row)
    {
        window->pause();
        window->doubleClick (window->centreOf (row.slider));
        // Null when no field opened, which callers assert on. The row owns the field, so the
        // pointer is dead once the field closes.
        return row.valueEditor.get();
    }

    // The raw value is in the parameter's own units, not normalised: 0.12 for a typed 12 percent,
    // 4 for the fifth choice. The id must exist, as JUCE returns null for an unknown one.
    float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // The live rows' switches and choices, which no LFO moves.
    std::vector<SwitchRow*> liveChoices()
    {
        auto& p = fx();
        return { &p.freezeRow, &p.grainSyncRow, &p.syncDivRow, &p.scaleRow };
    }

    // Whether the row's value column shows exactly text, as an unmodulated row draws it.
    static ::testing::AssertionResult showsShortName (SwitchRow& row, const juce::String& text)
    {
        // The row and a reference image of the same size are drawn and compared pixel by pixel,
        // but only inside the value column, so the row's label and button play no part.
        const auto shown = EditorTest::renderComponent (row);
        const auto expected = EditorTest::render (row.getWidth(), row.getHeight(), [&] (juce::Graphics& g) {
            // Colour, font height and justification have to match the row's own drawing; a change
            // there must be made here too, or the comparison fails.
            g.setColour (Theme::alabaster (Theme::alphaDim));
            g.setFont (Theme::fontOfHeight (11.0f));
            g.drawText (text, row.valueArea, juce::Justification::centredRight, true);
        });
        // Text that leaves no ink would match an empty column, so it is refused before comparing.
        if (EditorTest::inkBounds (expected, row.valueArea).isEmpty())
            return ::testing::AssertionFailure() << "\"" << text << "\" draws nothing";

        int differing = 0;
        for (int y = row.valueArea.getY(); y < row.valueArea.getBottom(); ++y)
            for (int x = row.valueArea.getX(); x < row.valueArea.getRight(); ++x)
                differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        if (differing != 0)
            return ::testing::AssertionFailure() << differing << " pixels differ from \"" << text << "\"";
        return ::testing::AssertionSuccess();
    }
};

struct Target
{
    juce::String name;
    juce::Point<float> point;
};
} // namespace

TEST_F (EditorWindow, a_click_outside_an_open_popup_only_closes_it)
{
    // The points are taken once, with no popup open, and used in later rounds, so the layout must
    // stay put between rounds.
    std::vector<Target> targets;
    for (const auto& row : rows())
    {
        targets.push_back ({ row.id + " control", window->centreOf (*row.control) });
        targets.push_back ({ row.id + " square", window->centreOf (*row.square) });
    }

    auto& header = fx().header;
    // Numbered by the list's length at that moment: twelve rows give two targets each, so these
    // are header button 24 to 28.
    for (auto* button : std::initializer_list<juce::Component*> { &header.logoButton, &header.presetButton, &header.presetsButton,
                                                                  &header.modulationButton, &header.settingsButton })
        targets.push_back ({ "header button " + juce::String (targets.size()), window->centreOf (*button) });

    targets.push_back ({ "stfu button", window->centreOf (fx().stfuButton) });
    for (auto* row : liveChoices())
        targets.push_back ({ row->paramId + " box", window->centreOf (row->choiceButton) });
    targets.push_back ({ "pitch spread slider", window->centreOf (fx().pitchSpreadSlider.slider) });
    targets.push_back ({ "page background", window->pointOf (fx(), { 6, 300 }) });
    targets.push_back ({ "group title", window->pointOf (fx(), fx().groups.front().first.getCentre()) });

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name + " at " + target.point.toString());
        openPopupAwayFrom (target.point);
        // A fatal failure inside a helper returns only from the helper, so the loop checks for it
        // and stops.
        if (HasFatalFailure())
            return;

        // Taken with the popup already open, so whatever opening it did is not counted against the
        // click.
        const auto before = stateText();
        window->pause();
        window->click (target.point);
        ASSERT_TRUE (window->settleUntil ([this] { return ! popupOpen(); }));

        // The state text covers the parameters; the page, modal components and the silence request
        // are looked at one by one, because a click that got through to a button could change
        // those instead.
        EXPECT_EQ (stateText(), before);
        EXPECT_TRUE (fx().isVisible());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_FALSE (processor.silenceRequest.load());
    }
}

TEST_F (EditorWindow, a_drag_along_a_slider_outside_an_open_popup_moves_nothing)
{
    auto& slider = fx().levelSlider.slider;
    const auto y = slider.getHeight() / 2;
    const auto start = window->pointOf (slider, { 2, y });
    const auto end = window->pointOf (slider, { slider.getWidth() - 2, y });
    openPopupAwayFrom (start);
    const auto before = stateText();

    window->pause();
    // Even if the popup goes away at the press, the rest of the same gesture must not be handed to
    // the slider beneath.
    window->press (start);
    window->dragTo ((start + end) / 2.0f);
    window->dragTo (end);
    window->release (end);
    ASSERT_TRUE (window->settleUntil ([this] { return ! popupOpen(); }));

    EXPECT_EQ (stateText(), before);
}

TEST_F (EditorWindow, a_depth_typed_in_the_popup_is_kept_when_a_click_outside_closes_it)
{
    const auto outside = window->pointOf (fx(), { 6, 300 });
    openPopupAwayFrom (outside);
    auto& popup = dynamic_cast<ModAssignPopup&> (*dynamic_cast<ModAssignPopupWindow&> (*editor->activePopup).popup);
    // A copy, since popup is a dangling reference once the click has closed it.
    const auto paramId = popup.paramId;

    window->pause();
    window->doubleClick (window->centreOf (popup.rows[0].depth));
    ASSERT_NE (popup.rows[0].valueEditor, nullptr);
    EXPECT_TRUE (popup.rows[0].valueEditor->hasKeyboardFocus (false));

    window->type ("25");
    window->pause();
    window->click (outside);
    ASSERT_TRUE (window->settleUntil ([this] { return ! popupOpen(); }));

    // The popup counts its rows from 0 and the matrix its slots from 1, so rows[0] is slot 1. The
    // typed 25 is a percentage, stored as 0.25.
    EXPECT_NEAR (processor.modMatrix.getSlot (paramId, 1).depth, 0.25f, 1e-6f);
}

TEST_F (EditorWindow, a_typed_row_value_is_committed_by_a_click_anywhere_else)
{
    auto& page = fx();
    const std::vector<Target> targets {
        { "page background", window->pointOf (page, { 6, 300 }) },
        { "group title", window->pointOf (page, page.groups.front().first.getCentre()) },
        { "another row's label", window->pointOf (page.blendSlider, { 20, page.blendSlider.getHeight() / 2 }) },
        { "its own label", window->pointOf (page.regenSlider, { 20, page.regenSlider.getHeight() / 2 }) },
        { "another row's value", window->pointOf (page.densitySlider, { page.densitySlider.getWidth() - 40, page.densitySlider.getHeight() / 2 }) },
        { "another row's choice box", window->centreOf (page.feedbackRow.choiceButton) },
        { "another row's slider", window->centreOf (page.driveSlider.slider) },
        { "a header button", window->centreOf (page.header.settingsButton) },
    };

    // Goes up by 0.05 a round, from 0.12 (typed as 12) in the first to 0.47 in the eighth, so a
    // value left over from the round before can't pass for a new one.
    auto expected = 0.07f;
    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name);
        window->pause();
        editor->showPage (page);
        expected += 0.05f;

        auto* field = openRowField (page.regenSlider);
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (field->hasKeyboardFocus (false));
        // Repeated float additions drift a little, so the percentage is rounded before it becomes
        // text.
        window->type (juce::String (juce::roundToInt (expected * 100.0f)));

        window->pause();
        window->click (target.point);

        EXPECT_EQ (page.regenSlider.valueEditor, nullptr);
        EXPECT_NEAR (value (ParamIDs::regen), expected, 1e-6f);
    }
}

TEST_F (EditorWindow, return_commits_a_typed_row_value_escape_drops_it_and_an_untouched_field_writes_nothing)
{
    struct Case
    {
        const char* typed;
        int key;
        bool commits;
    };

    // The field opens with the value rounded to one decimal of a percent: closing it untouched
    // must leave the exact value, not the rounded one.
    for (const auto& c : { Case { "12", juce::KeyPress::returnKey, true }, Case { "12", juce::KeyPress::escapeKey, false },
                           Case { "", juce::KeyPress::returnKey, false } })
    {
        SCOPED_TRACE (juce::String (c.typed) + " then key " + juce::String (c.key));
        auto& row = fx().regenSlider;
        // The setter takes a normalised value, so what the parameter makes of it is read back into
        // shown below rather than assumed to be 0.123456.
        processor.apvts.getParameter (ParamIDs::regen)->setValueNotifyingHost (0.123456f);
        ASSERT_NE (openRowField (row), nullptr);
        const auto shown = value (ParamIDs::regen);

        window->type (c.typed);
        window->key (c.key);

        EXPECT_EQ (row.valueEditor, nullptr);
        // Compared exactly: a rounded value written back would differ from shown only in the later
        // digits, which a tolerance could hide.
        EXPECT_EQ (value (ParamIDs::regen), c.commits ? 0.12f : shown);

        // Nothing left behind commits later either.
        window->pause();
        window->click (window->pointOf (fx(), { 6, 300 }));
        EXPECT_EQ (value (ParamIDs::regen), c.commits ? 0.12f : shown);
    }
}

TEST_F (EditorWindow, hovering_a_choice_box_keeps_its_label)
{
    auto& box = fx().clipRow.choiceButton;
    ASSERT_EQ (box.getNumChildComponents(), 1);
    auto* label = box.getChildComponent (0);
    // The pointer starts outside the window, so this is the colour without hover.
    const auto dim = dynamic_cast<juce::Label&> (*label).findColour (juce::Label::textColourId);

    window->moveTo (window->centreOf (box));
    // The same address means the same object: a label rebuilt on hover would fail here.
    EXPECT_EQ (box.getChildComponent (0), label);
    EXPECT_NE (dynamic_cast<juce::Label&> (*label).findColour (juce::Label::textColourId), dim);

    window->moveTo (window->pointOf (fx(), { 6, 300 }));
    EXPECT_EQ (box.getChildComponent (0), label);
    EXPECT_EQ (dynamic_cast<juce::Label&> (*label).findColour (juce::Label::textColourId), dim);
}

TEST_F (EditorWindow, every_typed_field_commits_when_its_page_background_is_clicked)
{
    struct Case
    {
        const char* name;
        juce::Component* page;
        GestureSlider* slider;
        // The fields are kept in different objects, so each case brings its own way to ask; it is
        // called before and after the click.
        std::function<bool()> fieldOpen;
        const char* typed;
        // In the slider's units: typed percentages come out as hundredths (64 gives 0.64), while
        // rate and window size keep the typed number.
        double expected;
    };

    auto& lfo = *editor->modulationPage.blocks.front();
    auto& settings = editor->settingsPage;
    const std::vector<Case> cases {
        { "effect row", &fx(), &fx().blendSlider.slider, [this] { return fx().blendSlider.valueEditor != nullptr; }, "64", 0.64 },
        { "lfo rate", &editor->modulationPage, &lfo.rate.slider, [&lfo] { return lfo.rate.valueEditor != nullptr; }, "7.5", 7.5 },
        { "lfo depth", &editor->modulationPage, &lfo.depth.slider, [&lfo] { return lfo.depth.valueEditor != nullptr; }, "30", 0.3 },
        { "window size", &settings, &settings.windowSizeSlider, [&settings] { return settings.valueEditor != nullptr; }, "150", 150.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->showPage (*c.page);
        window->pause();
        window->doubleClick (window->centreOf (*c.slider));
        ASSERT_TRUE (c.fieldOpen());

        window->type (c.typed);
        window->pause();
        window->click (window->pointOf (*c.page, { 6, c.page->getHeight() - 6 }));

        EXPECT_FALSE (c.fieldOpen());
        EXPECT_NEAR (c.slider->getValue(), c.expected, 1e-6);
    }
}

TEST_F (EditorWindow, a_typed_value_is_kept_when_the_host_closes_the_editor)
{
    ASSERT_NE (openRowField (fx().regenSlider), nullptr);
    window->type ("33");

    // The editor goes first, the reverse of TearDown: RealWindow's safe pointer then finds the
    // component gone and leaves it alone. The value is read from the processor, which outlives
    // both.
    editor.reset();
    window.reset();

    EXPECT_NEAR (value (ParamIDs::regen), 0.33f, 1e-6f);
}

TEST_F (EditorWindow, a_click_on_a_live_switch_or_choice_steps_it_and_its_value_column_shows_the_short_name)
{
    struct Case
    {
        SwitchRow* row;
        juce::StringArray shortNames;
        int defaultIndex;
    };
    auto& p = fx();
    const juce::StringArray onOff { "off", "on" };
    const Case cases[] {
        { &p.freezeRow, onOff, 0 },
        { &p.grainSyncRow, onOff, 0 },
        { &p.syncDivRow, { "1/64", "1/32t", "1/32", "1/16t", "1/16", "1/8t", "1/8", "1/4t", "1/4", "1/2", "1/1" }, 4 },
        { &p.scaleRow, { "off", "chr", "maj", "min", "pent", "5ths" }, 0 },
    };
    // Each row ends on its default, so the whole state can be compared with this at the end.
    const auto before = stateText();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row->paramId);
        ASSERT_TRUE (showsShortName (*c.row, c.shortNames[c.defaultIndex]));

        // As many clicks as choices: round once, back to the default.
        const auto n = c.shortNames.size();
        for (int click = 1; click <= n; ++click)
        {
            window->pause();
            window->click (window->centreOf (c.row->choiceButton));
            // For the sync division, 11 choices starting at index 4: click 7 gives (4 + 7) % 11 =
            // 0, and click 11 is back at 4.
            const auto index = (c.defaultIndex + click) % n;
            EXPECT_EQ (value (c.row->paramId), (float) index) << "click " << click;
            EXPECT_EQ (c.row->choiceButton.getSelectedItemIndex(), index) << "click " << click;
            EXPECT_TRUE (showsShortName (*c.row, c.shortNames[index])) << "click " << click;
        }
    }

    // No click reached another parameter.
    EXPECT_EQ (stateText(), before);
}

TEST_F (EditorWindow, the_live_rows_have_nothing_to_click_in_the_square_column)
{
    auto& p = fx();
    const auto before = stateText();
    for (auto* row : std::initializer_list<juce::Component*> { &p.freezeRow, &p.grainSyncRow, &p.syncDivRow, &p.pitchSpreadSlider, &p.scaleRow })
    {
        window->pause();
        // Half a square's width in from the right edge is the middle of the column where the other
        // rows have their square.
        window->click (window->pointOf (*row, { row->getWidth() - HSlider::squareWidth / 2, row->getHeight() / 2 }));
        EXPECT_FALSE (popupOpen());
    }
    EXPECT_EQ (stateText(), before);
}

TEST_F (EditorWindow, a_typed_pitch_spread_and_a_clicked_switch_are_each_one_step_of_command_z)
{
    using MK = juce::ModifierKeys;
    auto& spread = fx().pitchSpreadSlider;
    auto& freeze = fx().freezeRow.choiceButton;

    // What the timers do after an edit, without waiting for them: the tree takes the parameter's
    // value (the undoable change), then a quiet tick closes the undo step.
    const auto settleEdit = [this] {
        processor.apvts.copyState();
        processor.undoManager.beginNewTransaction();
    };
    const auto typeSpread = [&] (const char* text) {
        window->pause();
        ASSERT_NE (openRowField (spread), nullptr);
        window->type (text);
        window->key (juce::KeyPress::returnKey);
        EXPECT_EQ (spread.valueEditor, nullptr);
        settleEdit();
    };

    // Closes off whatever was recorded during set-up, so the first step holds only the typed 7.5.
    processor.undoManager.beginNewTransaction();
    typeSpread ("7.5");
    EXPECT_FLOAT_EQ (value (ParamIDs::pitchSpread), 7.5f);
    EXPECT_DOUBLE_EQ (spread.slider.getValue(), 7.5);

    // Beyond the range: clamped to 24 semitones.
    typeSpread ("30");
    EXPECT_FLOAT_EQ (value (ParamIDs::pitchSpread), 24.0f);

    window->pause();
    window->click (window->centreOf (freeze));
    ASSERT_EQ (value (ParamIDs::freeze), 1.0f);
    settleEdit();

    // Three steps are recorded by now: spread 0 to 7.5, spread 7.5 to 24, freeze 0 to 1. They come
    // off in reverse, one per key press.
    window->keyWith ('z', MK::commandModifier);
    EXPECT_EQ (value (ParamIDs::freeze), 0.0f);
    EXPECT_EQ (freeze.getText(), "off");
    EXPECT_FLOAT_EQ (value (ParamIDs::pitchSpread), 24.0f);

    window->keyWith ('z', MK::commandModifier);
    EXPECT_FLOAT_EQ (value (ParamIDs::pitchSpread), 7.5f);
    EXPECT_DOUBLE_EQ (spread.slider.getValue(), 7.5);

    window->keyWith ('z', MK::commandModifier);
    EXPECT_FLOAT_EQ (value (ParamIDs::pitchSpread), 0.0f);

    window->keyWith ('z', MK (MK::commandModifier | MK::shiftModifier));
    EXPECT_FLOAT_EQ (value (ParamIDs::pitchSpread), 7.5f);
    EXPECT_EQ (value (ParamIDs::freeze), 0.0f);
}

// The audio thread publishes grains only while the view can be seen: the FX page on screen.
TEST_F (EditorWindow, the_memory_view_asks_for_frames_only_while_the_fx_page_is_on_screen)
{
    // Belongs to the processor, so it can still be asked once the editor is gone.
    auto& view = processor.getMemoryView();
    auto tick = [this] { fx().memoryView.timerCallback(); };

    tick();
    EXPECT_TRUE (view.isViewShowing());

    window->click (window->centreOf (fx().header.modulationButton));
    ASSERT_FALSE (fx().isVisible());
    tick();
    EXPECT_FALSE (view.isViewShowing());

    window->click (window->centreOf (editor->modulationPage.header.logoButton));
    ASSERT_TRUE (fx().isVisible());
    tick();
    EXPECT_TRUE (view.isViewShowing());

    // A host closing the editor leaves nothing asking.
    window.reset();
    editor.reset();
    // No tick is run by hand after the editor has gone, so taking it down has to withdraw the
    // request itself.
    EXPECT_FALSE (view.isViewShowing());
}
