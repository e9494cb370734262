/*
 * Checks the effect page with a real processor behind it but no editor window: where the controls
 * lie, their order and set-up, repainting, and what clicks do. Canvas takes the editor's part. It
 * owns the page, wires its silence callback to the processor and, as ModPopupHost, parents and
 * owns the popup that a modulation square opens. Mouse handlers and the timer callback are called
 * directly, so nothing depends on real time; a triggered button click is the exception and needs
 * the message queue delivered.
 */
#include "EditorTestHelpers.h"
#include "ModTestHelpers.h"

#include "editor/FXPage.h"
#include "editor/ModAssignPopup.h"
#include "editor/ModPopupHost.h"
#include "editor/PageLayout.h"
#include "editor/Theme.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <iterator>

using EditorTest::leftButton;
using EditorTest::mouseEvent;

namespace
{
// The editor's canvas in miniature: hosts the page and its popup at the design size.
struct Canvas : juce::Component, ModPopupHost
{
    explicit Canvas (QuorvelAudioProcessor& processor) : page (processor.apvts, processor.modMatrix)
    {
        // Its own size comes first, since the page takes its bounds from it below.
        setBounds (0, 0, PageLayout::designWidth, PageLayout::designHeight);
        addAndMakeVisible (page);
        page.setBounds (getLocalBounds());
        page.onSilence = [&processor] { processor.silenceRequest.store (true); };
    }
    // Ends the popup's modal state while the page and the canvas are still whole.
    ~Canvas() override { closePopup(); }

    juce::Component* popupParent() override { return this; }
    void adoptPopup (std::unique_ptr<juce::Component> p) override { active = std::move (p); }
    void closePopup() override
    {
        // Moving the popup out first leaves active null, so a closePopup() that comes back in
        // through exitModalState() finds nothing to do. The popup is deleted at the end of this
        // if.
        if (auto p = std::move (active))
            p->exitModalState (0);
    }

    FXPage page;
    std::unique_ptr<juce::Component> active;
};

struct FXPageTest : ::testing::Test
{
    // Declared before canvas, whose page is built on its apvts and modMatrix: members are made in
    // this order and destroyed in reverse.
    QuorvelAudioProcessor processor;
    Canvas canvas { processor };
    FXPage& page = canvas.page;
};

void savePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream appends to a file that exists, so a rerun would leave two images in one
    // file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

TEST_F (FXPageTest, every_control_sits_at_its_place_on_the_design_canvas)
{
    // Rows are 324 px wide and 26 high and follow without gaps inside a group, so sizeSlider at 78
    // puts densitySlider at 104. A 22 px title fills the space between two groups: spraySlider
    // ends at 156, and the memory title reaches from there to regenSlider at 178.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &page.header, { 18, 16, 324, 32 } },
        { &page.sizeSlider, { 18, 78, 324, 26 } },
        { &page.densitySlider, { 18, 104, 324, 26 } },
        { &page.spraySlider, { 18, 130, 324, 26 } },
        { &page.regenSlider, { 18, 178, 324, 26 } },
        { &page.blendSlider, { 18, 204, 324, 26 } },
        { &page.reverseSlider, { 18, 230, 324, 26 } },
        { &page.feedbackRow, { 18, 256, 324, 26 } },
        { &page.dampSlider, { 18, 304, 324, 26 } },
        { &page.driveSlider, { 18, 330, 324, 26 } },
        { &page.fallSlider, { 18, 356, 324, 26 } },
        { &page.clipRow, { 18, 382, 324, 26 } },
        { &page.stfuButton, { 272, 410, 50, 18 } },
        { &page.levelSlider, { 18, 430, 324, 26 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    using Group = std::pair<juce::Rectangle<int>, juce::String>;
    // The output title is cut to 254 px, ending at 18 + 254 = 272 where stfuButton begins on the
    // same line.
    const std::vector<Group> groups {
        { { 18, 56, 324, 22 }, "grain" },
        { { 18, 156, 324, 22 }, "memory" },
        { { 18, 282, 324, 22 }, "color" },
        { { 18, 408, 254, 22 }, "output" },
        { { 18, 456, 324, 22 }, "freeze and sync" },
        { { 18, 556, 324, 22 }, "pitch" },
    };
    EXPECT_EQ (page.groups, groups);

    // A second layout rebuilds the titles instead of adding to them.
    page.setBounds (0, 0, PageLayout::designWidth, PageLayout::designHeight);
    // Setting the same bounds again does not trigger resized(), so the second layout is forced.
    page.resized();
    EXPECT_EQ (page.groups, groups);
}

TEST_F (FXPageTest, the_live_rows_and_the_memory_view_sit_below_the_output_row_each_fully_on_the_design_canvas)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &page.freezeRow, { 18, 478, 324, 26 } },
        { &page.grainSyncRow, { 18, 504, 324, 26 } },
        { &page.syncDivRow, { 18, 530, 324, 26 } },
        { &page.pitchSpreadSlider, { 18, 578, 324, 26 } },
        { &page.scaleRow, { 18, 604, 324, 26 } },
        { &page.memoryView, { 18, 640, MemoryView::designWidth, MemoryView::designHeight } },
    };
    for (const auto& [component, bounds] : expected)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
        EXPECT_LE (bounds.getBottom(), PageLayout::designHeight - PageLayout::bottomMargin);
    }
}

TEST_F (FXPageTest, children_come_in_order_and_every_effect_row_can_be_modulated)
{
    // Child order is not top to bottom: levelSlider lies below clipRow yet comes before
    // feedbackRow.
    const juce::Component* order[] { &page.header, &page.sizeSlider, &page.densitySlider, &page.spraySlider,
                                     &page.regenSlider, &page.blendSlider, &page.reverseSlider, &page.levelSlider,
                                     &page.feedbackRow, &page.dampSlider, &page.driveSlider, &page.fallSlider,
                                     &page.clipRow, &page.stfuButton, &page.freezeRow, &page.grainSyncRow,
                                     &page.syncDivRow, &page.pitchSpreadSlider, &page.scaleRow, &page.memoryView };
    ASSERT_EQ (page.getNumChildComponents(), (int) std::size (order));
    for (int i = 0; i < (int) std::size (order); ++i)
        EXPECT_EQ (page.getChildComponent (i), order[i]) << i;

    for (auto* row : { &page.sizeSlider, &page.densitySlider, &page.spraySlider, &page.regenSlider, &page.blendSlider,
                       &page.reverseSlider, &page.levelSlider, &page.dampSlider, &page.driveSlider, &page.fallSlider })
    {
        EXPECT_NE (row->modSquare, nullptr) << row->paramId;
        // A property that was never set reads as false, so a one-sided row passes whether it
        // stores false or nothing.
        const auto bipolar = row == &page.dampSlider || row == &page.fallSlider;
        EXPECT_EQ ((bool) row->slider.getProperties()["bipolar"], bipolar) << row->paramId;
    }
    EXPECT_NE (page.feedbackRow.modSquare, nullptr);
    EXPECT_NE (page.clipRow.modSquare, nullptr);
    EXPECT_EQ (page.feedbackRow.shortNames, juce::StringArray ({ "ow", "blnd" }));
    EXPECT_EQ (page.clipRow.shortNames, juce::StringArray ({ "lim", "sat", "fold" }));
}

TEST_F (FXPageTest, the_live_rows_have_no_modulation_square_and_show_their_choices_by_short_name)
{
    EXPECT_EQ (page.pitchSpreadSlider.modSquare, nullptr);
    EXPECT_EQ (page.pitchSpreadSlider.unit, "st");
    EXPECT_FALSE ((bool) page.pitchSpreadSlider.slider.getProperties()["bipolar"]);

    struct Case
    {
        SwitchRow* row;
        // Both run in choice order, so shortNames[2], maj, belongs to items[2], major.
        juce::StringArray items, shortNames;
        int defaultIndex;
    };
    const juce::StringArray onOff { "off", "on" };
    // The default index of 4 used below picks 1/16.
    const juce::StringArray divisions { "1/64", "1/32t", "1/32", "1/16t", "1/16", "1/8t", "1/8", "1/4t", "1/4", "1/2", "1/1" };
    const Case cases[] {
        { &page.freezeRow, onOff, onOff, 0 },
        { &page.grainSyncRow, onOff, onOff, 0 },
        { &page.syncDivRow, divisions, divisions, 4 },
        { &page.scaleRow,
          { "off", "chromatic", "major", "minor", "pentatonic", "fifths" },
          { "off", "chr", "maj", "min", "pent", "5ths" },
          0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row->paramId);
        EXPECT_EQ (c.row->modSquare, nullptr);
        EXPECT_FALSE (c.row->isTimerRunning());
        EXPECT_EQ (c.row->shortNames, c.shortNames);
        ASSERT_EQ (c.row->choiceButton.getNumItems(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
            EXPECT_EQ (c.row->choiceButton.getItemText (i), c.items[i]);
        EXPECT_EQ (c.row->choiceButton.defaultIndex, c.defaultIndex);
        EXPECT_EQ (c.row->choiceButton.getSelectedItemIndex(), c.defaultIndex);
    }
}

TEST_F (FXPageTest, stfu_raises_the_silence_request_without_touching_the_stfu_parameter)
{
    EditorTest::HostLog log (processor);
    processor.silenceRequest.store (false);

    // triggerClick() posts the click, so nothing has happened until the queue is delivered.
    page.stfuButton.triggerClick();
    EditorTest::dispatchPendingMessages();

    EXPECT_TRUE (processor.silenceRequest.load());
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamIDs::stfu)->load(), 0.0f);
    EXPECT_TRUE (log.events.empty());

    // Without a callback the button does nothing.
    processor.silenceRequest.store (false);
    // Calling an empty std::function throws, so the button has to test the callback first.
    page.onSilence = nullptr;
    page.stfuButton.triggerClick();
    EditorTest::dispatchPendingMessages();
    EXPECT_FALSE (processor.silenceRequest.load());
}

TEST_F (FXPageTest, the_page_repaints_on_its_timer_only_while_anything_is_modulated_and_once_after)
{
    auto& counter = EditorTest::countRepaints (page);
    // Runs the timer callback by hand the given number of times and returns how far the count
    // rose. Zeroing it first keeps out repaints from other causes, such as setVisible() below.
    auto repaintsOver = [&] (int ticks) {
        counter.whole = 0;
        for (int i = 0; i < ticks; ++i)
            page.timerCallback();
        return counter.whole;
    };

    EXPECT_TRUE (page.isTimerRunning());
    EXPECT_EQ (page.getTimerInterval(), 33);
    EXPECT_EQ (repaintsOver (10), 0);

    EditorTest::setSlot (processor, ParamIDs::level, 4, true);
    EXPECT_EQ (repaintsOver (4), 4);

    // Drive goes on before level goes off, so there is no moment without modulation: one active
    // slot, whichever of the two it is, keeps the ticks repainting.
    EditorTest::setSlot (processor, ParamIDs::drive, 1, true);
    EditorTest::setSlot (processor, ParamIDs::level, 4, false);
    EXPECT_EQ (repaintsOver (3), 3);

    EditorTest::setSlot (processor, ParamIDs::drive, 1, false);
    // Six ticks, one repaint: the last modulated picture has to be replaced once, and after that
    // the page rests.
    EXPECT_EQ (repaintsOver (6), 1);

    // Hidden: nothing, even with modulation on.
    EditorTest::setSlot (processor, ParamIDs::spray, 2, true);
    page.setVisible (false);
    EXPECT_EQ (repaintsOver (5), 0);
    page.setVisible (true);
    EXPECT_EQ (repaintsOver (2), 2);
}

TEST_F (FXPageTest, the_feedback_box_toggles_and_its_short_name_follows)
{
    auto& box = page.feedbackRow.choiceButton;
    const juce::Point<float> at { 10.0f, 10.0f };

    // With two choices a press alone switches to the other, without a menu or a release.
    box.mouseDown (mouseEvent (box, at, leftButton, at));
    EXPECT_EQ (box.getText(), "blend");
    // A choice parameter's raw value is its index: overwrite 0, blend 1.
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamIDs::feedbackMode)->load(), 1.0f);
    box.mouseDown (mouseEvent (box, at, leftButton, at));
    EXPECT_EQ (box.getText(), "overwrite");
}

TEST_F (FXPageTest, a_square_on_the_page_opens_its_popup_in_the_host)
{
    auto& square = *page.levelSlider.modSquare;
    const juce::Point<float> at { 15.0f, 13.0f };
    square.mouseUp (mouseEvent (square, at, leftButton, at));

    auto* window = dynamic_cast<ModAssignPopupWindow*> (canvas.active.get());
    ASSERT_NE (window, nullptr);
    // The live rows below leave room under the level square: the window opens below it.
    EXPECT_TRUE (window->below);
    // The window starts at the level row's lower edge, 430 + 26 = 456. arrowX counts from the
    // window's left edge, so 332 on the canvas becomes 222.
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (110, 456, 246, 152));
    EXPECT_EQ (window->arrowX, 332 - 110);
}

TEST_F (FXPageTest, renders_at_the_design_size)
{
    EditorTest::holdLfo (processor, 1, true);
    EditorTest::setSlot (processor, ParamIDs::regen, 1, true, 0.3, 0);
    EditorTest::setSlot (processor, ParamIDs::contentionMode, 1, true, 0.5, 0);

    auto image = EditorTest::renderComponent (canvas);
    // No control covers this corner, the header starting at 18, 16, so the background shows.
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), Theme::background.getARGB());

    // Group titles and the stfu text are dim; rows' labels are bright.
    EXPECT_LE (EditorTest::maxRed (image, { 18, 56, 60, 22 }), 0x90);
    // The lower bound proves that the title was drawn at all; an upper bound alone would pass on
    // an empty area.
    EXPECT_GT (EditorTest::maxRed (image, { 18, 56, 60, 22 }), 0x40);
    EXPECT_GT (EditorTest::maxRed (image, { 18, 78, 74, 26 }), 0xd0);

    // The variable overrides the system's temporary folder, which serves when it is unset.
    const auto dir = juce::File (juce::SystemStats::getEnvironmentVariable ("QUORVEL_TEST_TMP", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()));
    dir.createDirectory();
    savePng (image.rescaled (2 * PageLayout::designWidth, 2 * PageLayout::designHeight, juce::Graphics::lowResamplingQuality), dir.getChildFile ("fx-page.png"));

    auto& square = *page.regenSlider.modSquare;
    const juce::Point<float> at { 15.0f, 13.0f };
    square.mouseUp (mouseEvent (square, at, leftButton, at));
    ASSERT_NE (canvas.active, nullptr);
    // Rendering the canvas rather than the page takes in the popup, which is parented to the
    // canvas.
    image = EditorTest::renderComponent (canvas);
    savePng (image.rescaled (2 * PageLayout::designWidth, 2 * PageLayout::designHeight, juce::Graphics::lowResamplingQuality), dir.getChildFile ("fx-page-popup.png"));
}
