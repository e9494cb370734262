/*
 * Draws with the shared look-and-feel into small images and reads pixels back, so sizes, places
 * and opacities are checked as they appear. Sliders are rendered as whole components through
 * SliderPicture, while scroll bars, menus and combo box outlines are drawn by calling the
 * look-and-feel's methods directly. Many checks compare alpha: 0x80 is the limit for dim parts,
 * and values close to 0xff mark solid ones. The last two tests leave drawing aside and check which
 * components receive the pointing hand cursor.
 */
#include "EditorTestHelpers.h"

#include "editor/CursorHelpers.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

using EditorTest::inkBounds;
using EditorTest::maxAlpha;
using EditorTest::render;

TEST (LookAndFeel, one_shared_instance_that_is_never_the_default)
{
    auto& lf = sharedLookAndFeel();
    EXPECT_EQ (&lf, &sharedLookAndFeel());
    // Both sides are pointers to the base class, so this compares the identity of the objects.
    EXPECT_NE (static_cast<juce::LookAndFeel*> (&lf), &juce::LookAndFeel::getDefaultLookAndFeel());
}

//==============================================================================
namespace
{
struct ZeroMarkCase
{
    const char* name;
    juce::var bipolar; // void: the property is absent
    double minimum, maximum;
    int expectedMarkX; // -1: no mark
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter, so a
// failure shows the case's name and not its raw bytes.
void PrintTo (const ZeroMarkCase& c, std::ostream* os) { *os << c.name; }

struct ZeroMark : ::testing::TestWithParam<ZeroMarkCase>
{};

// A 200 x 20 slider: the look-and-feel's thumb radius of 10 leaves a track from x 10 to 190 at y 10.
struct SliderPicture
{
    // Sets up the slider and renders it once, so a finished picture can be examined without
    // touching the slider again.
    explicit SliderPicture (double minimum, double maximum, double value, juce::var bipolar = {})
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        // Without a text box the track has the whole width, which the pixel positions in these
        // tests count on.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        // The property is set only when one was given, which keeps "absent" and "false" as two
        // separate cases.
        if (! bipolar.isVoid())
            slider.getProperties().set ("bipolar", bipolar);
        slider.setLookAndFeel (&sharedLookAndFeel());
        slider.setBounds (0, 0, 200, 20);
        image = EditorTest::renderComponent (slider);
    }

    // Detaches the slider from the shared look-and-feel before the slider itself is destroyed,
    // since a destructor's body runs ahead of its members' destruction.
    ~SliderPicture() { slider.setLookAndFeel (nullptr); }

    juce::Slider slider;
    juce::Image image;
};
} // namespace

TEST_P (ZeroMark, is_drawn_only_for_bipolar_sliders_at_zero)
{
    const auto& c = GetParam();
    // The value sits at the far right so the thumb stays clear of the mark.
    const SliderPicture picture (c.minimum, c.maximum, c.maximum, c.bipolar);

    // Rows 6 and 7 hold only the mark: the track is at y 10 and the thumb spans y 8 to 12.
    const auto mark = inkBounds (picture.image, { 0, 6, 200, 2 });
    // A negative position stands for a slider without a mark, so those two rows must be completely
    // empty.
    if (c.expectedMarkX < 0)
    {
        EXPECT_TRUE (mark.isEmpty());
        return;
    }

    ASSERT_FALSE (mark.isEmpty());
    // One pixel of tolerance covers rounding, as a mark up to 2 px wide has its centre between two
    // pixels.
    EXPECT_LE (std::abs (mark.getCentreX() - c.expectedMarkX), 1);
    EXPECT_LE (mark.getWidth(), 2);
    // Looks at the full height of a 3 px strip around the mark, so ink above y 6 would be found as
    // well.
    EXPECT_EQ (inkBounds (picture.image, { c.expectedMarkX - 1, 0, 3, 20 }).getY(), 6); // up to cy - 4
}

// The mark's place is 10 + 180 * (0 - minimum) / (maximum - minimum). For -3 to 1 that is 10 + 180
// * 0.75 = 145, for -1 to 1 it is 100, and for 0 to 1 it is the track's left end at 10.
INSTANTIATE_TEST_SUITE_P (
    LookAndFeel, ZeroMark,
    ::testing::Values (ZeroMarkCase { "absent", {}, -1.0, 1.0, -1 },
                       ZeroMarkCase { "false", false, -1.0, 1.0, -1 },
                       ZeroMarkCase { "bipolar_minus_one_to_one", true, -1.0, 1.0, 100 },
                       ZeroMarkCase { "bipolar_zero_to_one", true, 0.0, 1.0, 10 },
                       ZeroMarkCase { "bipolar_minus_three_to_one", true, -3.0, 1.0, 145 }));

TEST (LookAndFeel, a_linear_slider_is_a_full_width_dim_track_and_a_small_opaque_thumb)
{
    // A quarter of the 180 px track puts the thumb at 10 + 45 = 55, far enough from both ends to
    // examine the track on either side.
    const SliderPicture picture (0.0, 1.0, 0.25);

    // Track: the full slider area (10 to 190), dim.
    const auto track = inkBounds (picture.image, { 0, 9, 200, 2 });
    EXPECT_EQ (track.getX(), 10);
    EXPECT_EQ (track.getRight(), 190);
    // Looks only to the right of the thumb, so its solid pixels do not hide a track that is too
    // bright.
    EXPECT_LE (maxAlpha (picture.image, { 150, 0, 50, 20 }), 0x80);

    // Thumb: an opaque 4 x 4 square centred on the value (x 55), no value bar.
    EXPECT_EQ (inkBounds (picture.image, {}, 0xfe), juce::Rectangle<int> (53, 8, 4, 4));
    EXPECT_EQ (picture.image.getPixelAt (54, 9), Theme::alabasterBase);
    // A bar showing the value would lie between the track's start and the thumb, so this stretch
    // must be as dim as the rest.
    EXPECT_LE (maxAlpha (picture.image, { 20, 0, 30, 20 }), 0x80);
}

//==============================================================================
namespace
{
struct ScrollbarCase
{
    bool vertical;
    int thumbStart, thumbSize;
    juce::Rectangle<int> expected; // empty: nothing drawn
};
} // namespace

TEST (LookAndFeel, a_scroll_bar_is_only_a_thin_thumb)
{
    // Needed as an argument for the call. The direction under test is passed separately, which is
    // why one vertical bar serves for both.
    juce::ScrollBar bar (true);

    for (const auto& c : { ScrollbarCase { true, 20, 30, { 4, 20, 2, 30 } },
                           ScrollbarCase { false, 20, 30, { 20, 4, 30, 2 } },
                           ScrollbarCase { true, 20, 0, {} },
                           ScrollbarCase { true, 20, -5, {} } })
    {
        // The image is larger than the 10 px bar because the thumb runs from 20 to 50 along its
        // length. Across, 2 px centred in 10 start at 4.
        const auto image = render (60, 60, [&] (juce::Graphics& g) {
            sharedLookAndFeel().drawScrollbar (g, bar, 0, 0, 10, 10, c.vertical, c.thumbStart, c.thumbSize, true, true);
        });
        // Sizes of 0 and -5 must leave the image blank, so the bounds of the ink are then the
        // empty rectangle.
        EXPECT_EQ (inkBounds (image), c.expected) << c.vertical << " " << c.thumbSize;
        if (! c.expected.isEmpty())
        {
            EXPECT_EQ (maxAlpha (image), 0x80);
        }
    }
}

//==============================================================================
TEST (LookAndFeel, popup_items_are_26_high_separators_6_and_every_item_120_wide)
{
    auto& lf = sharedLookAndFeel();
    for (const bool separator : { false, true })
    {
        int width = 0, height = 0;
        // The long text and the standard height of 17 are both there to be ignored: the width
        // stays at 120 and the height depends on the separator flag alone.
        lf.getIdealPopupMenuItemSize ("a rather long preset name that would need more room", separator, 17, width, height);
        EXPECT_EQ (width, 120);
        EXPECT_EQ (height, separator ? 6 : 26);
    }

    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 12.0f);
    EXPECT_EQ (lf.getPopupMenuFont().getTypefacePtr(), Theme::typeface());
}

TEST (LookAndFeel, popup_items_highlight_only_when_active_and_dim_when_inactive)
{
    const juce::Rectangle<int> area (0, 0, 120, 26);
    // Each item is drawn as ticked, with a submenu and with a shortcut, so any of these being
    // painted would show up in the pixel checks below.
    auto drawItem = [&] (bool active, bool highlighted) {
        return render (120, 26, [&] (juce::Graphics& g) {
            sharedLookAndFeel().drawPopupMenuItem (g, area, false, active, highlighted, true, true,
                                                   "Init", "cmd+I", nullptr, nullptr);
        });
    };

    const auto highlighted = drawItem (true, true);
    // This pixel is near the corner, away from the text, so it shows the highlight and nothing
    // else.
    EXPECT_EQ (highlighted.getPixelAt (2, 2).getAlpha(), 0x80);
    EXPECT_EQ (highlighted.getPixelAt (117, 23).getAlpha(), 0x80); // no tick, arrow or shortcut over it

    const auto plain = drawItem (true, false);
    EXPECT_EQ (plain.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_GE (maxAlpha (plain), 0xf0);
    EXPECT_GE (inkBounds (plain).getX(), 10); // text starts 10 in
    // "Init" is short, so ink beyond x 60 could only come from a shortcut, a tick or an arrow.
    EXPECT_LT (inkBounds (plain).getRight(), 60);

    const auto disabled = drawItem (false, true);
    // The item is passed as highlighted but inactive, and being inactive wins: no highlight, and
    // the text is dim.
    EXPECT_EQ (disabled.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_GT (maxAlpha (disabled), 0);
    EXPECT_LE (maxAlpha (disabled), 0x80);
}

TEST (LookAndFeel, a_popup_separator_is_a_dim_line_inset_by_six)
{
    // The item starts at y 2, so a line that ignored the area's offset would be found at y 3 and
    // not near 2 + 6 / 2 = 5.
    const auto image = render (120, 10, [] (juce::Graphics& g) {
        sharedLookAndFeel().drawPopupMenuItem (g, { 0, 2, 120, 6 }, true, true, true, false, false, "", "", nullptr, nullptr);
    });
    const auto ink = inkBounds (image);
    EXPECT_EQ (ink.getX(), 6);
    // The inset applies at the right as well: 120 - 6 = 114.
    EXPECT_EQ (ink.getRight(), 114);
    EXPECT_LE (ink.getHeight(), 2);
    EXPECT_NEAR (ink.getCentreY(), 5, 1); // y + h / 2
    EXPECT_LE (maxAlpha (image), 0x80);
}

TEST (LookAndFeel, the_popup_background_is_the_ground_colour_with_a_dim_frame)
{
    const auto image = render (50, 40, [] (juce::Graphics& g) { sharedLookAndFeel().drawPopupMenuBackground (g, 50, 40); });
    EXPECT_EQ (image.getPixelAt (25, 20), Theme::background);

    // The frame's pixels: the dim foreground over the ground, within the renderer's rounding.
    const auto frame = Theme::background.overlaidWith (Theme::alabaster (Theme::alphaDim));
    // One point each on the left and top edges and the bottom right corner, so a frame that is a
    // pixel too large or too small is noticed.
    for (const auto p : { juce::Point<int> (0, 20), juce::Point<int> (49, 39), juce::Point<int> (25, 0) })
    {
        const auto pixel = image.getPixelAt (p.x, p.y);
        // The frame's colour is translucent but lies on an opaque ground, so the result has to be
        // opaque.
        EXPECT_EQ (pixel.getAlpha(), 0xff);
        EXPECT_NEAR (pixel.getRed(), frame.getRed(), 1);
        EXPECT_NEAR (pixel.getGreen(), frame.getGreen(), 1);
        EXPECT_NEAR (pixel.getBlue(), frame.getBlue(), 1);
    }
}

TEST (LookAndFeel, a_combo_box_is_an_outline_with_its_text_filling_the_inside)
{
    juce::ComboBox box;
    box.addItem ("fold", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setLookAndFeel (&sharedLookAndFeel());
    box.setBounds (0, 0, 70, 20);

    // The label is an internal child of the combo box with no accessor used here, so it is looked
    // up by type among the children.
    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // One pixel is left on each side for the outline: 70 - 2 = 68 and 20 - 2 = 18.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 68, 18));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 11.0f);
    EXPECT_EQ (label->getFont().getTypefacePtr(), Theme::typeface());

    // Draws the box alone, without its label, so that the inside can be checked for a fill or an
    // arrow.
    const auto outline = render (70, 20, [&] (juce::Graphics& g) {
        sharedLookAndFeel().drawComboBox (g, 70, 20, false, 0, 0, 70, 20, box);
    });
    EXPECT_EQ (outline.getPixelAt (35, 0).getAlpha(), 0x80);
    EXPECT_EQ (outline.getPixelAt (35, 19).getAlpha(), 0x80);
    EXPECT_EQ (maxAlpha (outline, { 2, 2, 66, 16 }), 0); // no fill, no arrow

    // Detached before the box goes out of scope, as SliderPicture does in its destructor.
    box.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
bool hasCursor (juce::Component& c, juce::MouseCursor::StandardCursorType type)
{
    return c.getMouseCursor() == juce::MouseCursor (type);
}
} // namespace

TEST (Cursors, apply_to_all_descendants_but_not_to_scroll_bars_or_the_parent)
{
    // insideBar shows that whatever lies below a scroll bar is skipped too, and afterBar that the
    // walk goes on with the next sibling after meeting a bar.
    juce::Component parent, child, grandchild, afterBar, insideBar;
    juce::ScrollBar bar (true);
    // The children are added without being made visible, so the cursor has to reach hidden
    // components too.
    parent.addChildComponent (child);
    child.addChildComponent (grandchild);
    parent.addChildComponent (bar);
    bar.addChildComponent (insideBar);
    parent.addChildComponent (afterBar);

    applyCursorToChildren (parent, juce::MouseCursor::PointingHandCursor);

    // The parent keeps its own cursor; the function changes descendants alone.
    EXPECT_TRUE (hasCursor (parent, juce::MouseCursor::NormalCursor));
    EXPECT_TRUE (hasCursor (child, juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (hasCursor (grandchild, juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (hasCursor (afterBar, juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (hasCursor (bar, juce::MouseCursor::NormalCursor));
    EXPECT_TRUE (hasCursor (insideBar, juce::MouseCursor::NormalCursor));
}

TEST (Cursors, a_popup_menu_window_gets_the_pointing_hand_everywhere_but_its_scroll_bars)
{
    juce::Component window, item;
    juce::ScrollBar bar (true);
    window.addChildComponent (item);
    window.addChildComponent (bar);

    sharedLookAndFeel().preparePopupMenuWindow (window);

    // Unlike applyCursorToChildren on its own, preparing a menu window sets the hand on the window
    // itself as well.
    EXPECT_TRUE (hasCursor (window, juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (hasCursor (item, juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (hasCursor (bar, juce::MouseCursor::NormalCursor));
}
