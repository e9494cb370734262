#include "RealWindow.h"

#include "editor/EditorTestHelpers.h"
#include "editor/ModAssignPopup.h"
#include "editor/PluginEditor.h"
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
    StateTest::ScopedPresetDir dir;
    QuorvelAudioProcessor processor;
    std::unique_ptr<QuorvelAudioProcessorEditor> editor = std::make_unique<QuorvelAudioProcessorEditor> (processor.editorContext());
    std::unique_ptr<RealWindow> window = std::make_unique<RealWindow> (*editor);

    void TearDown() override
    {
        window.reset();
        editor.reset();
        EditorTest::dispatchPendingMessages();
    }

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

            auto* popupWindow = editor->activePopup.get();
            if (! window->component.getLocalArea (popupWindow, popupWindow->getLocalBounds()).toFloat().contains (point))
                return;

            editor->closePopup();
        }
        FAIL() << "every popup covers " << point.toString();
    }

    juce::String stateText() { return processor.apvts.copyState().toXmlString(); }

    // Typing "text" into a freshly opened field replaces what it showed (it selects all on focus).
    InlineValueEditor* openRowField (HSlider& row)
    {
        window->pause();
        window->doubleClick (window->centreOf (row.slider));
        return row.valueEditor.get();
    }

    float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
};

struct Target
{
    juce::String name;
    juce::Point<float> point;
};
} // namespace

TEST_F (EditorWindow, a_click_outside_an_open_popup_only_closes_it)
{
    std::vector<Target> targets;
    for (const auto& row : rows())
    {
        targets.push_back ({ row.id + " control", window->centreOf (*row.control) });
        targets.push_back ({ row.id + " square", window->centreOf (*row.square) });
    }

    auto& header = fx().header;
    for (auto* button : std::initializer_list<juce::Component*> { &header.logoButton, &header.presetButton, &header.presetsButton,
                                                                  &header.modulationButton, &header.settingsButton })
        targets.push_back ({ "header button " + juce::String (targets.size()), window->centreOf (*button) });

    targets.push_back ({ "stfu button", window->centreOf (fx().stfuButton) });
    targets.push_back ({ "page background", window->pointOf (fx(), { 6, 300 }) });
    targets.push_back ({ "group title", window->pointOf (fx(), fx().groups.front().first.getCentre()) });

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.name + " at " + target.point.toString());
        openPopupAwayFrom (target.point);
        if (HasFatalFailure())
            return;

        const auto before = stateText();
        window->pause();
        window->click (target.point);
        ASSERT_TRUE (window->settleUntil ([this] { return ! popupOpen(); }));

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
    const auto paramId = popup.paramId;

    window->pause();
    window->doubleClick (window->centreOf (popup.rows[0].depth));
    ASSERT_NE (popup.rows[0].valueEditor, nullptr);
    EXPECT_TRUE (popup.rows[0].valueEditor->hasKeyboardFocus (false));

    window->type ("25");
    window->pause();
    window->click (outside);
    ASSERT_TRUE (window->settleUntil ([this] { return ! popupOpen(); }));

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
        processor.apvts.getParameter (ParamIDs::regen)->setValueNotifyingHost (0.123456f);
        ASSERT_NE (openRowField (row), nullptr);
        const auto shown = value (ParamIDs::regen);

        window->type (c.typed);
        window->key (c.key);

        EXPECT_EQ (row.valueEditor, nullptr);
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
    const auto dim = dynamic_cast<juce::Label&> (*label).findColour (juce::Label::textColourId);

    window->moveTo (window->centreOf (box));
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
        std::function<bool()> fieldOpen;
        const char* typed;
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

    editor.reset();
    window.reset();

    EXPECT_NEAR (value (ParamIDs::regen), 0.33f, 1e-6f);
}
