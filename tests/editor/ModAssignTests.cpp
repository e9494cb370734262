/*
 * Opens a parameter row's slot popup on a bare canvas and checks where it lands, how it is laid
 * out and drawn, and what its controls write to the matrix. A release on the row's square hands a
 * window to the canvas, which owns it; popup() then reaches the content and is valid once openFor
 * has run. Input goes in as direct calls such as mouseUp, keyPressed and timerCallback, and an
 * undo reaches the controls on the next timerCallback.
 */
#include "EditorTestHelpers.h"
#include "ModTestHelpers.h"

#include "editor/HSlider.h"
#include "editor/ModAssignPopup.h"
#include "editor/ModAssignSquare.h"
#include "editor/ModPopupHost.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/StateIds.h"

#include <gtest/gtest.h>

using EditorTest::leftButton;
using EditorTest::mouseEvent;
using EditorTest::rightButton;

namespace
{
// A design-size canvas that hosts the popup the way the editor does.
struct Host : juce::Component, ModPopupHost
{
    Host() { setBounds (0, 0, 360, 488); }
    // A popup left open by a test has to leave the modal state here: the modal manager is shared
    // by the process, and one test counts its entries.
    ~Host() override { closePopup(); }

    juce::Component* popupParent() override { return this; }
    void adoptPopup (std::unique_ptr<juce::Component> p) override { active = std::move (p); }
    void closePopup() override
    {
        // Moving the pointer out first leaves active empty while exitModalState runs, so a nested
        // closePopup finds nothing to close. The window is destroyed with p.
        if (auto p = std::move (active))
            p->exitModalState (0);
    }

    ModAssignPopupWindow* window() const { return dynamic_cast<ModAssignPopupWindow*> (active.get()); }
    ModAssignPopup* popup() const { return window() != nullptr ? dynamic_cast<ModAssignPopup*> (window()->popup.get()) : nullptr; }

    std::unique_ptr<juce::Component> active;
};

// A parameter row on the canvas with its square at the given height.
struct HostedRow
{
    // Rows without a matrix have no square, and clickSquare dereferences it. The row must be
    // inside the host before the click, since a square without a host opens nothing.
    HostedRow (QuorvelAudioProcessor& processor, Host& host, const juce::String& id, int y)
        : row (processor.apvts, id, id, false, &processor.modMatrix)
    {
        host.addAndMakeVisible (row);
        row.setBounds (18, y, 324, 26);
    }

    void clickSquare()
    {
        auto& square = *row.modSquare;
        const juce::Point<float> at { 15.0f, 13.0f };
        square.mouseUp (mouseEvent (square, at, leftButton, at));
    }

    HSlider row;
};

struct ModAssign : ::testing::Test
{
    void openFor (const juce::String& id, int y = 100)
    {
        hosted = std::make_unique<HostedRow> (processor, host, id, y);
        hosted->clickSquare();
        ASSERT_NE (host.popup(), nullptr);
    }

    ModAssignPopup& popup() { return *host.popup(); }

    void click (juce::Button& button)
    {
        // triggerClick posts a message instead of calling the handler, so without the dispatch the
        // caller would look at the slot too early.
        button.triggerClick();
        EditorTest::dispatchPendingMessages();
    }

    void typeDepth (int row, const juce::String& text, int key = juce::KeyPress::returnKey)
    {
        popup().showValueEditorFor (row);
        auto& field = *popup().rows[(size_t) row].valueEditor;
        // The field opens holding the present percentage; selecting it all makes the typed text
        // replace it. Row 0 edits slot 1.
        field.selectAll();
        field.insertTextAtCaret (text);
        // Return closes the editor and clears valueEditor, so field is dead after this call and
        // must not be touched.
        field.keyPressed (juce::KeyPress (key));
    }

    ModMatrix::Slot slot (const juce::String& id, int n) { return processor.modMatrix.getSlot (id, n); }

    // Declared first so it is destroyed last: the row goes first, then the host closes its popup,
    // and both refer to the processor.
    QuorvelAudioProcessor processor;
    Host host;
    std::unique_ptr<HostedRow> hosted;
};

struct PlacementCase
{
    juce::Rectangle<int> square;
    int parentWidth, parentHeight;
    bool below;
    juce::Point<int> topLeft;
    // arrowX is the middle of the square measured from the window's left edge; arrowTip is that
    // value held 10 px inside both ends. For the square at 340: 350 - 110 = 240, held to 246 - 10
    // = 236.
    int arrowX, arrowTip;
};
} // namespace

// Below, the window's top is the square's bottom edge, and it fits if 152 px plus the margin stay
// inside the parent: 126 + 152 + 4 = 282 fits a height of 282 but not 281. Above, 430 - 8 - 152 =
// 270. Sideways, 360 - 246 - 4 = 110 is the furthest right it may start.
TEST (ModAssignPopupWindow, is_placed_below_or_above_the_square_inside_a_4_px_margin)
{
    const PlacementCase cases[] {
        // A row square high on the page: below, pushed left off the right margin.
        { { 322, 100, 20, 26 }, 360, 488, true, { 110, 126 }, 222, 222 },
        // Near the bottom: above, 8 px clear of the square.
        { { 322, 430, 20, 26 }, 360, 488, false, { 110, 270 }, 222, 222 },
        // Above but no room: held 4 px from the top.
        { { 100, 60, 20, 26 }, 360, 200, false, { 4, 4 }, 106, 106 },
        // Left edge: 4 px in, the arrow tip kept 10 px from the window's end.
        { { 0, 100, 20, 26 }, 360, 488, true, { 4, 126 }, 6, 10 },
        // Right edge: the tip kept 10 px from the right end.
        { { 340, 100, 20, 26 }, 360, 488, true, { 110, 126 }, 240, 236 },
        // A parent too narrow for both margins: pinned 4 px from the left.
        { { 200, 100, 20, 26 }, 250, 488, true, { 4, 126 }, 206, 206 },
        // Exactly fits below down to the margin.
        { { 100, 100, 20, 26 }, 360, 282, true, { 4, 126 }, 106, 106 },
        { { 100, 100, 20, 26 }, 360, 281, false, { 4, 4 }, 106, 106 },
    };

    for (const auto& c : cases)
    {
        ModAssignPopupWindow window (std::make_unique<juce::Component>());
        window.popup->setSize (240, 138);
        // Sized before placeNear, which works from the window's own width and height.
        window.setSize (246, 152);
        window.placeNear (c.square, c.parentWidth, c.parentHeight);

        SCOPED_TRACE (c.square.toString() + " in " + juce::String (c.parentWidth) + " x " + juce::String (c.parentHeight));
        EXPECT_EQ (window.below, c.below);
        EXPECT_EQ (window.getPosition(), c.topLeft);
        EXPECT_EQ (window.arrowX, c.arrowX);
        EXPECT_EQ (window.arrowTipX(), c.arrowTip);
        // The side facing the square has 8 px more than the 3 px border, for the arrow: 138 + 11 +
        // 3 = 152.
        EXPECT_EQ (window.popup->getPosition(), juce::Point<int> (3, c.below ? 11 : 3));
    }
}

TEST_F (ModAssign, the_square_opens_a_modal_popup_in_the_host_showing_the_slots)
{
    EditorTest::setSlot (processor, ParamIDs::regen, 3, true, 0.25, 2);
    openFor (ParamIDs::regen);

    auto* window = host.window();
    EXPECT_EQ (window->getParentComponent(), &host);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (110, 126, 246, 152));
    EXPECT_EQ (popup().label, ParamIDs::regen);
    EXPECT_TRUE (popup().isTimerRunning());
    EXPECT_EQ (popup().getTimerInterval(), 33);

    for (int i = 0; i < 4; ++i)
    {
        const auto& row = popup().rows[(size_t) i];
        EXPECT_EQ (row.enable.getToggleState(), i == 2);
        EXPECT_FLOAT_EQ ((float) row.depth.getValue(), i == 2 ? 0.25f : 0.5f);
        EXPECT_EQ (row.direction.direction, i == 2 ? ModDirection::bipolar : ModDirection::up);
    }

    // Another square closes the first popup.
    HostedRow other (processor, host, ParamIDs::blend, 430);
    other.clickSquare();
    ASSERT_NE (host.active.get(), nullptr);
    EXPECT_EQ (host.popup()->paramId, ParamIDs::blend);
    // Opening below a row at 430 would need 456 + 152 + 4 = 612 px, more than the canvas has.
    EXPECT_FALSE (host.window()->below);

    // A click outside asks it to close, once the click is over (the real-window tests follow it
    // to the end); until then it stays modal, so the click reaches nothing else.
    host.window()->inputAttemptWhenModal();
    ASSERT_NE (host.active, nullptr);
    EXPECT_TRUE (host.window()->isClosing());
    EXPECT_TRUE (host.window()->isCurrentlyModal());
}

TEST_F (ModAssign, a_release_outside_the_square_opens_nothing)
{
    hosted = std::make_unique<HostedRow> (processor, host, ParamIDs::regen, 100);
    auto& square = *hosted->row.modSquare;
    const juce::Point<float> down { 15.0f, 13.0f }, away { -40.0f, 13.0f };
    square.mouseUp (mouseEvent (square, away, leftButton, down, 1, true));
    EXPECT_EQ (host.active, nullptr);
}

TEST_F (ModAssign, a_square_without_a_host_does_nothing)
{
    juce::Component plain;
    HSlider row (processor.apvts, ParamIDs::regen, "regen", false, &processor.modMatrix);
    plain.addAndMakeVisible (row);
    row.setBounds (0, 0, 324, 26);

    const juce::Point<float> at { 15.0f, 13.0f };
    row.modSquare->mouseUp (mouseEvent (*row.modSquare, at, leftButton, at));
    EXPECT_EQ (plain.getNumChildComponents(), 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// Columns run from x 8 with 4 px between them: 8 + 20 + 4 = 32, 32 + 14 + 4 = 50, and so on to 216
// + 16 = 232, 8 px short of the right edge. Rows are 26 px apart, so row 3 starts at 60 + 52 = 112
// and ends on the bottom edge, 138.
TEST_F (ModAssign, rows_are_laid_out_in_their_columns)
{
    openFor (ParamIDs::size);
    const auto& row = popup().rows[1];

    EXPECT_EQ (popup().getBounds(), juce::Rectangle<int> (3, 11, 240, 138));
    EXPECT_EQ (popup().titleArea, juce::Rectangle<int> (8, 8, 224, 18));
    EXPECT_EQ (row.enable.getBounds(), juce::Rectangle<int> (8, 60, 20, 26));
    EXPECT_EQ (row.numberArea, juce::Rectangle<int> (32, 60, 14, 26));
    EXPECT_EQ (row.depth.getBounds(), juce::Rectangle<int> (50, 60, 126, 26));
    EXPECT_EQ (row.valueArea, juce::Rectangle<int> (180, 60, 32, 26));
    EXPECT_EQ (row.direction.getBounds(), juce::Rectangle<int> (216, 65, 16, 16));
    EXPECT_EQ (popup().rows[3].enable.getY(), 112);
}

TEST_F (ModAssign, the_enable_toggle_writes_the_slot_and_fills_the_square)
{
    openFor (ParamIDs::spray);
    auto& square = *hosted->row.modSquare;
    square.setBounds (square.getBounds()); // keep size
    // The mark touches the right edge of the 20 px square. Reducing it by 2 px drops the outline
    // and leaves the 4 x 4 middle, which tells an empty mark from a filled one.
    const juce::Rectangle<int> mark (12, 9, 8, 8);

    auto image = EditorTest::renderComponent (square);
    EXPECT_EQ (EditorTest::maxAlpha (image, mark.reduced (2)), 0); // outline only
    EXPECT_EQ (EditorTest::maxAlpha (image, mark), 0x80);

    click (popup().rows[1].enable);
    EXPECT_TRUE (slot (ParamIDs::spray, 2).enabled);
    EXPECT_TRUE (processor.modMatrix.isAnyEnabled (ParamIDs::spray));

    image = EditorTest::renderComponent (square);
    EXPECT_EQ (EditorTest::maxAlpha (image, mark.reduced (2)), 0xff);

    // Undoable.
    processor.undoManager.undo();
    EXPECT_FALSE (slot (ParamIDs::spray, 2).enabled);
}

TEST_F (ModAssign, the_direction_button_cycles_writing_1_2_and_0)
{
    openFor (ParamIDs::drive);
    auto& direction = popup().rows[3].direction;

    const int expected[] { 1, 2, 0 };
    for (auto value : expected)
    {
        click (direction);
        EXPECT_EQ ((int) slot (ParamIDs::drive, 4).dir, value);
        EXPECT_EQ ((int) direction.direction, value);
    }
}

TEST_F (ModAssign, typed_depths_are_percentages_clamped_to_the_range)
{
    openFor (ParamIDs::damp);

    popup().showValueEditorFor (0);
    EXPECT_EQ (popup().rows[0].valueEditor->getText(), "50");
    EXPECT_EQ (popup().rows[0].valueEditor->getBounds(), popup().rows[0].depth.getBounds());
    popup().rows[0].valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (popup().rows[0].valueEditor, nullptr);

    typeDepth (0, "150");
    EXPECT_DOUBLE_EQ (slot (ParamIDs::damp, 1).depth, 1.0f);
    EXPECT_EQ (popup().rows[0].valueEditor, nullptr);

    typeDepth (0, "25");
    EXPECT_FLOAT_EQ (slot (ParamIDs::damp, 1).depth, 0.25f);
    EXPECT_DOUBLE_EQ ((double) processor.apvts.state.getChildWithName (StateIds::modMatrix)
                          .getProperty (ModMatrix::keys (ParamIDs::damp, 1).depth),
                      (double) 0.25f);
}

TEST_F (ModAssign, a_popup_menu_click_on_a_depth_writes_the_default_half)
{
    EditorTest::setSlot (processor, ParamIDs::fall, 2, true, 0.9, 0);
    openFor (ParamIDs::fall);

    auto& depth = popup().rows[1].depth;
    const juce::Point<float> at { 20.0f, 13.0f };
    depth.mouseDown (mouseEvent (depth, at, rightButton, at));
    EXPECT_FLOAT_EQ (slot (ParamIDs::fall, 2).depth, 0.5f);
}

TEST_F (ModAssign, an_undo_reaches_the_open_popup_within_a_tick_unless_that_row_is_being_typed)
{
    EditorTest::setSlot (processor, ParamIDs::level, 1, true, 0.5, 0);
    openFor (ParamIDs::level);
    auto& depth = popup().rows[0].depth;

    // Separates the setup from the slider move, so the undo takes back the 0.8 alone.
    processor.undoManager.beginNewTransaction();
    depth.setValue (0.8, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (slot (ParamIDs::level, 1).depth, 0.8f);

    processor.undoManager.undo();
    ASSERT_FLOAT_EQ (slot (ParamIDs::level, 1).depth, 0.5f);
    // The matrix is back at 0.5 but the slider still shows 0.8: nothing pushes an undo to the
    // popup, the tick fetches it.
    EXPECT_DOUBLE_EQ (depth.getValue(), 0.8);
    popup().timerCallback();
    EXPECT_FLOAT_EQ ((float) depth.getValue(), 0.5f);

    // Redo while the depth is being typed: the field's slider is left alone.
    popup().showValueEditorFor (0);
    processor.undoManager.redo();
    popup().timerCallback();
    EXPECT_FLOAT_EQ ((float) depth.getValue(), 0.5f);

    // Toggles and directions follow too.
    processor.undoManager.beginNewTransaction();
    // Row 0's field is still open here, so this also shows that typing holds back its own row and
    // not the others.
    EditorTest::setSlot (processor, ParamIDs::level, 2, true, 0.5, 2);
    popup().timerCallback();
    EXPECT_TRUE (popup().rows[1].enable.getToggleState());
    EXPECT_EQ (popup().rows[1].direction.direction, ModDirection::bipolar);
}

TEST (ModAssignPopupDot, sits_at_the_lfo_pull_times_the_depth)
{
    struct Case
    {
        float v;
        ModDirection dir;
        float depth, expected;
    };
    // Up takes (v + 1) / 2 times the depth, bipolar the size of v times the depth: 0.5 at full
    // depth gives 0.5, where up would give 0.75. The result is a distance along the track, so
    // bipolar at -1 stays positive.
    const Case cases[] {
        { 1.0f, ModDirection::up, 0.0f, 0.0f },
        { -1.0f, ModDirection::up, 0.8f, 0.0f },
        { 1.0f, ModDirection::up, 0.8f, 0.8f },
        { 1.0f, ModDirection::down, 0.6f, 0.6f },
        { -1.0f, ModDirection::bipolar, 0.3f, 0.3f },
        { 0.5f, ModDirection::bipolar, 1.0f, 0.5f },
        { 0.0f, ModDirection::up, 1.0f, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ModAssignPopup::dotFraction (c.v, c.dir, c.depth), c.expected);
}

TEST_F (ModAssign, an_enabled_slot_draws_its_live_dot_on_the_depth_track)
{
    // The low half of the held square gives -1, where an up slot has its dot at the very left of
    // the track whatever the depth.
    EditorTest::holdLfo (processor, 2, false);
    EditorTest::setSlot (processor, ParamIDs::size, 2, false, 0.8, 0);
    openFor (ParamIDs::size);

    // Row 2's track starts 12 px into its 126 x 26 slider at (50, 60); up at -1 pulls nothing.
    const juce::Rectangle<int> leftEnd (62, 72, 3, 2);
    auto image = EditorTest::renderComponent (popup());
    // The popup is opaque: the dim track reads about half way between ground and foreground.
    EXPECT_LE (EditorTest::maxRed (image, leftEnd), 0x90);

    click (popup().rows[1].enable);
    image = EditorTest::renderComponent (popup());
    // Enabling the slot is the sole change between the two pictures, so the brighter pixels are
    // the dot.
    EXPECT_GT (EditorTest::maxRed (image, leftEnd), 0xd0);
}
