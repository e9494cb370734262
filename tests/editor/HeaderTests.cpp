/*
 * Checks the header's layout, its marking of the current page, and the routing of clicks and
 * preset choices to callbacks. Handlers and the menu result function are called directly, so no
 * window or open menu is needed. Preset names, the current index and the modified flag pass from
 * the header to the preset button, which derives both its label and its menu from them. Brightness
 * is judged by the strongest alpha in a rendered image.
 */
#include "editor/EditorTestHelpers.h"
#include "editor/Header.h"

#include <gtest/gtest.h>

using namespace EditorTest;

TEST (Header, children_sit_where_the_layout_table_puts_them_in_the_design_size_and_when_narrow)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> logo, selector, presets, modulation, settings;
    };
    // The three right-hand buttons keep fixed distances from the right edge, with x = width - 91,
    // width - 54 and width - 17, so at width 60 the first lands at -31. The selector starts at 88
    // or at the width, whichever is less, and is at most 125 wide: 150 - 88 leaves 62, and at 60
    // nothing is left.
    const Case cases[] = {
        { 324, { 0, 8, 22, 16 }, { 88, 7, 125, 18 }, { 233, 5, 22, 22 }, { 270, 5, 22, 22 }, { 307, 5, 22, 22 } },
        // Narrow: the selector keeps its offset but shrinks to what is left.
        { 150, { 0, 8, 22, 16 }, { 88, 7, 62, 18 }, { 59, 5, 22, 22 }, { 96, 5, 22, 22 }, { 133, 5, 22, 22 } },
        { 60, { 0, 8, 22, 16 }, { 60, 7, 0, 18 }, { -31, 5, 22, 22 }, { 6, 5, 22, 22 }, { 43, 5, 22, 22 } },
    };

    for (const auto& c : cases)
    {
        Header header (Header::Page::fx);
        header.setSize (c.width, 32);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (header.logoButton.getBounds(), c.logo);
        EXPECT_EQ (header.presetButton.getBounds(), c.selector);
        EXPECT_EQ (header.presetsButton.getBounds(), c.presets);
        EXPECT_EQ (header.modulationButton.getBounds(), c.modulation);
        EXPECT_EQ (header.settingsButton.getBounds(), c.settings);
    }
}

TEST (Header, only_the_button_of_the_headers_own_page_is_drawn_as_current)
{
    // The cast ties the test to the numeric order of Page, so reordering its values breaks these
    // comparisons.
    for (int page = 0; page < 4; ++page)
    {
        Header header ((Header::Page) page);
        EXPECT_EQ (header.logoButton.selected, page == 0);
        EXPECT_EQ (header.modulationButton.selected, page == 1);
        EXPECT_EQ (header.presetsButton.selected, page == 2);
        EXPECT_EQ (header.settingsButton.selected, page == 3);

        // Children in the order they were made, each visible and clickable.
        ASSERT_EQ (header.getNumChildComponents(), 5);
        // JUCE puts later children on top. In a narrow header the page buttons overlap the
        // selector, so this order decides which of them receives the click.
        EXPECT_EQ (header.getChildComponent (0), &header.logoButton);
        EXPECT_EQ (header.getChildComponent (1), &header.presetButton);
        EXPECT_EQ (header.getChildComponent (4), &header.settingsButton);
        EXPECT_TRUE (header.settingsButton.isVisible());
        EXPECT_EQ (header.presetButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
}

TEST (Header, the_logo_is_full_strength_on_the_fx_header_and_half_strength_elsewhere)
{
    // Takes the strongest alpha within the logo's bounds, which measures the logo alone as long as
    // the header paints nothing stronger behind it.
    const auto logoAlpha = [] (Header::Page page) {
        Header header (page);
        header.setSize (324, 32);
        const auto image = renderComponent (header);
        return maxAlpha (image, header.logoButton.getBounds());
    };

    EXPECT_GE (logoAlpha (Header::Page::fx), 0xf0);
    const auto dimmed = logoAlpha (Header::Page::modulation);
    // Half strength is about 0x80; the margin of 0x10 on each side absorbs rounding and
    // antialiasing.
    EXPECT_GE (dimmed, 0x70);
    EXPECT_LE (dimmed, 0x90);

    Header header (Header::Page::fx);
    ASSERT_NE (header.logoButton.logo, nullptr);
    header.setSize (324, 32);
    // The width sets the scale, because 22 / 515.99 = 0.043 is smaller than 16 / 294.86 = 0.054.
    // The vertical centre is then 8 + 16 / 2 = 16.
    const auto ink = inkBounds (renderComponent (header), header.logoButton.getBounds());
    // 515.99 x 294.86 shrunk into 22 x 16: about 22 x 12.6, left-aligned and centred vertically.
    EXPECT_EQ (ink.getX(), 0);
    EXPECT_NEAR (ink.getWidth(), 22, 1);
    EXPECT_NEAR (ink.getHeight(), 13, 1);
    EXPECT_NEAR (ink.getCentreY(), 16, 1);
}

TEST (Header, every_button_calls_its_own_callback)
{
    Header header (Header::Page::presets);
    juce::StringArray calls;
    // The callbacks are assigned after construction, so the buttons must look them up at the time
    // of the click and not copy them earlier.
    header.onShowFx = [&] { calls.add ("fx"); };
    header.onShowPresets = [&] { calls.add ("presets"); };
    header.onShowModulation = [&] { calls.add ("modulation"); };
    header.onShowSettings = [&] { calls.add ("settings"); };
    header.onPresetSelected = [&] (int i) { calls.add ("preset " + juce::String (i)); };

    header.logoButton.onClick();
    header.presetsButton.onClick();
    header.modulationButton.onClick();
    header.settingsButton.onClick();
    header.presetButton.names = { "a", "b", "c" };
    // Menu results count from 1, so 3 selects index 2; 0 is JUCE's result for a menu closed
    // without a choice and must not call anything.
    header.presetButton.menuFinished (3);
    header.presetButton.menuFinished (0); // dismissed

    EXPECT_EQ (calls, juce::StringArray ("fx", "presets", "modulation", "settings", "preset 2"));

    // No callbacks are set here, and calling an empty std::function throws, so reaching the end of
    // the test is the check.
    Header unwired (Header::Page::fx);
    unwired.logoButton.onClick();
    unwired.presetButton.menuFinished (1);
}

TEST (PresetButton, shows_the_current_name_with_a_modified_mark_and_init_when_the_index_is_not_in_the_list)
{
    Header header (Header::Page::fx);
    auto& button = header.presetButton;
    // A new header has been given no presets yet and already needs a label.
    EXPECT_EQ (button.displayText(), "init");

    header.setPresetInfo ({ "Init", "Dust", "Glass" }, 2, false);
    EXPECT_EQ (button.displayText(), "Glass");
    header.setPresetInfo ({ "Init", "Dust", "Glass" }, 1, true);
    EXPECT_EQ (button.displayText(), "Dust *");
    // Index 0 is out of range for an empty list, so the fallback appears, and it still carries the
    // modified mark. The lower-case "init" tells the fallback apart from a preset named "Init".
    header.setPresetInfo ({}, 0, true);
    EXPECT_EQ (button.displayText(), "init *");
    header.setPresetInfo ({ "Init" }, 5, false);
    EXPECT_EQ (button.displayText(), "init");
    // A negative index must be caught before it is used to look up a name.
    header.setPresetInfo ({ "Init" }, -1, false);
    EXPECT_EQ (button.displayText(), "init");
}

TEST (PresetButton, its_menu_lists_every_preset_and_ticks_the_current_one)
{
    PresetButton button;
    button.names = { "Init", "Dust", "Glass" };
    button.currentIndex = 1;

    const auto menu = button.buildMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray texts;
    int id = 0;
    while (items.next())
    {
        const auto& item = items.getItem();
        // Item ids run from 1 in list order, matching what menuFinished expects. The increment
        // happens here, so the tick check below uses the new id: index 1 is id 2.
        EXPECT_EQ (item.itemID, ++id);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, id == 2) << item.text;
        texts.add (item.text);
    }
    // Comparing the whole list also catches missing or extra entries, which the checks inside the
    // loop would not notice.
    EXPECT_EQ (texts, button.names);
}

TEST (PresetButton, is_bright_only_under_the_mouse)
{
    Header header (Header::Page::fx);
    header.setSize (324, 32);
    header.setPresetInfo ({ "Init" }, 0, false);
    // The mouse is not over this off-screen component, so the render shows its resting state, at
    // about half alpha.
    const auto image = renderComponent (header.presetButton);
    const auto alpha = maxAlpha (image);
    EXPECT_GE (alpha, 0x70);
    EXPECT_LE (alpha, 0x90);
}
