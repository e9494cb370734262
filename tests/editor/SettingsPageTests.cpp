/*
 * Checks the settings page against the stored settings, the editor's size and the pixels it
 * paints, and the donation link both alone and on the page. Slider changes are sent synchronously,
 * so the page has reacted by the next line; they only mark it dirty, and Save or Reset then stores
 * the values and resizes the window. A dirty page keeps its edits when it is shown again, while a
 * clean one reloads the stored values. The link tests replace the function that opens addresses
 * with one that records them, so clicks leave no browser running.
 */
#include "editor/EditorFixture.h"
#include "editor/EditorTestHelpers.h"
#include "editor/SettingsPage.h"
#include "editor/Theme.h"

using namespace EditorTest;

struct SettingsPageFlow : public EditorFixture
{
    void SetUp() override { openEditor(); }

    SettingsPage& page() { return editor->settingsPage; }

    // What the settings file holds, read the way every instance reads it.
    std::pair<double, bool> stored() { return { AppSettings::readWindowSize(), AppSettings::readStfuOnLoad() }; }

    // Going to another page first makes the return a real page change, which is when the settings
    // page decides whether to reload.
    void switchAwayAndBack()
    {
        editor->showPage (editor->fxPage);
        editor->showPage (editor->settingsPage);
    }
};

TEST_F (SettingsPageFlow, areas_buttons_sliders_and_the_donation_link_sit_where_the_layout_puts_them)
{
    EXPECT_EQ (page().header.getBounds(), juce::Rectangle<int> (18, 16, 324, 32));
    EXPECT_EQ (page().saveButton.getBounds(), juce::Rectangle<int> (18, 58, 159, 20));
    EXPECT_EQ (page().resetButton.getBounds(), juce::Rectangle<int> (183, 58, 159, 20));
    EXPECT_EQ (page().startupTitleArea, juce::Rectangle<int> (18, 104, 324, 22));
    EXPECT_EQ (page().windowSizeValueArea, juce::Rectangle<int> (272, 126, 50, 26));
    // The slider is 10 high and centred in a row of 26: 126 + (26 - 10) / 2 = 134. It ends at x =
    // 272, where the value area begins. The lower slider follows the same rule.
    EXPECT_EQ (page().windowSizeSlider.getBounds(), juce::Rectangle<int> (100, 134, 172, 10));
    EXPECT_EQ (page().presetsTitleArea, juce::Rectangle<int> (18, 164, 324, 22));
    EXPECT_EQ (page().stfuValueArea, juce::Rectangle<int> (272, 186, 50, 26));
    EXPECT_EQ (page().stfuSlider.getBounds(), juce::Rectangle<int> (100, 194, 172, 10));
    EXPECT_EQ (page().footerArea, juce::Rectangle<int> (18, 424, 324, 52));
    // Centred in the 360 wide page, with 130 pixels on either side, and ending at y = 424, exactly
    // where the footer starts.
    EXPECT_EQ (page().coffeeLink.getBounds(), juce::Rectangle<int> (130, 324, 100, 100));
}

TEST_F (SettingsPageFlow, a_fresh_installation_shows_full_size_and_stfu_on)
{
    EXPECT_DOUBLE_EQ (page().windowSizeSlider.getValue(), 100.0);
    EXPECT_DOUBLE_EQ (page().stfuSlider.getValue(), 1.0);
    EXPECT_FALSE (page().dirty);
    EXPECT_DOUBLE_EQ (page().windowSizeSlider.resetValue, 100.0);
    EXPECT_DOUBLE_EQ (page().stfuSlider.resetValue, 1.0);
    EXPECT_EQ (page().windowSizeSlider.getRange(), juce::Range<double> (50.0, 200.0));
    EXPECT_DOUBLE_EQ (page().windowSizeSlider.getInterval(), 1.0);
}

TEST_F (SettingsPageFlow, moving_a_slider_changes_nothing_until_save_writes_the_file_and_resizes_the_window)
{
    // The fixture's folder already has a settings file: it records the factory presets.
    const auto before = AppSettings::settingsFile().loadFileAsString();
    page().windowSizeSlider.setValue (150.0, juce::sendNotificationSync);
    page().stfuSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_TRUE (page().dirty);
    EXPECT_EQ (editor->getWidth(), 360);
    // Compares the whole file and not only the two settings, so any early write would be noticed,
    // including one that touches the other entries.
    EXPECT_EQ (AppSettings::settingsFile().loadFileAsString(), before);
    EXPECT_EQ (stored(), std::make_pair (100.0, true));

    page().saveButton.onClick();

    EXPECT_EQ (stored(), std::make_pair (150.0, false));
    // Only the size counts here; the editor's position is taken out before the comparison.
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), designAt (150));
    EXPECT_FALSE (page().dirty);
}

TEST_F (SettingsPageFlow, reset_returns_to_the_defaults_saves_them_and_resizes_the_window)
{
    // Saves values other than the defaults first, so that Reset has to change the file and the
    // window and cannot pass by finding the defaults already there.
    page().windowSizeSlider.setValue (80.0, juce::sendNotificationSync);
    page().stfuSlider.setValue (0.0, juce::sendNotificationSync);
    page().saveButton.onClick();
    // 80 percent of the 360 wide design is 288.
    ASSERT_EQ (editor->getWidth(), 288);

    page().windowSizeSlider.setValue (170.0, juce::sendNotificationSync);
    // Leaves the value field open on purpose: Reset has to close it, or it would keep showing a
    // size that no longer applies.
    page().showValueEditor();
    page().resetButton.onClick();

    EXPECT_EQ (page().valueEditor, nullptr);
    EXPECT_DOUBLE_EQ (page().windowSizeSlider.getValue(), 100.0);
    EXPECT_DOUBLE_EQ (page().stfuSlider.getValue(), 1.0);
    EXPECT_EQ (stored(), std::make_pair (100.0, true));
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), designAt (100));
}

TEST_F (SettingsPageFlow, unsaved_edits_survive_page_switches_and_otherwise_another_instances_save_is_picked_up)
{
    page().windowSizeSlider.setValue (120.0, juce::sendNotificationSync);
    // Stands for another instance saving while this page has unsaved edits. The stfu slider was
    // not moved, yet it must keep its value too, because the page is kept or reloaded as a whole.
    AppSettings::save (80.0, false);
    switchAwayAndBack();
    EXPECT_DOUBLE_EQ (page().windowSizeSlider.getValue(), 120.0);
    EXPECT_DOUBLE_EQ (page().stfuSlider.getValue(), 1.0);

    page().saveButton.onClick();
    // Saving the page has just replaced the other instance's values with 120 percent, so they are
    // written again. The page is no longer dirty and now has to pick them up.
    AppSettings::save (80.0, false);
    switchAwayAndBack();
    EXPECT_DOUBLE_EQ (page().windowSizeSlider.getValue(), 80.0);
    EXPECT_DOUBLE_EQ (page().stfuSlider.getValue(), 0.0);
    EXPECT_FALSE (page().dirty);
}

TEST_F (SettingsPageFlow, a_typed_window_size_is_kept_within_50_and_200_percent)
{
    struct Case
    {
        const char* typed;
        double expected;
    };
    // 300 and 20 are pulled to the nearest limit, and 133.7 is rounded to 134 by the slider's step
    // of 1. Empty text ends at the lower limit. That case comes last and leaves the 50 that the
    // check after the loop expects.
    for (const auto& c : { Case { "300", 200.0 }, Case { "20", 50.0 }, Case { "133.7", 134.0 }, Case { "", 50.0 } })
    {
        SCOPED_TRACE (c.typed);
        page().showValueEditor();
        ASSERT_NE (page().valueEditor, nullptr);
        EXPECT_EQ (page().valueEditor->getBounds(), page().windowSizeValueArea);

        page().valueEditor->setText (c.typed, false);
        page().valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        // Return destroys the field at once, so the pointer has to be read from the page again on
        // each round.
        EXPECT_EQ (page().valueEditor, nullptr);
        EXPECT_DOUBLE_EQ (page().windowSizeSlider.getValue(), c.expected);
        EXPECT_TRUE (page().dirty);
    }

    // The field opens with the current size as a whole number.
    page().windowSizeSlider.onDoubleClick();
    ASSERT_NE (page().valueEditor, nullptr);
    EXPECT_EQ (page().valueEditor->getText(), "50");
    page().valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (page().valueEditor, nullptr);
}

TEST_F (SettingsPageFlow, the_value_text_is_hidden_while_the_size_is_typed_and_stfu_reads_on_or_off)
{
    // Renders the page anew on each call, so the same area can be compared before and after a
    // change.
    const auto brightness = [this] (juce::Rectangle<int> area) {
        const auto image = renderComponent (page());
        int best = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
        return best;
    };

    EXPECT_GT (brightness (page().windowSizeValueArea), 0x40);
    page().showValueEditor();
    page().valueEditor->setVisible (false); // look at what the page itself draws underneath
    EXPECT_LT (brightness (page().windowSizeValueArea), 0x20);

    // "off" is one letter wider than "on".
    const auto inkWidth = [this] {
        const auto image = renderComponent (page());
        int left = 10000;
        const auto area = page().stfuValueArea;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getRed() > 0x40)
                    left = juce::jmin (left, x);
        return area.getRight() - left;
    };
    const auto onWidth = inkWidth();
    page().stfuSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_GT (inkWidth(), onWidth);
}

TEST_F (SettingsPageFlow, the_donation_link_is_half_bright_until_hovered)
{
    ASSERT_NE (page().coffeeLink.logo, nullptr);
    // Rendered without the page behind it, so the alpha of the image is that of the logo itself.
    // Half of 255 is about 0x80, and the limits leave 16 on either side.
    const auto image = renderComponent (page().coffeeLink);
    const auto alpha = maxAlpha (image);
    EXPECT_GE (alpha, 0x70);
    EXPECT_LE (alpha, 0x90);
}

namespace
{
// Addresses the link was asked to open, instead of starting a browser.
struct OpenedLog
{
    // The returned function holds a pointer to this log, so the log has to outlive every click on
    // the link that uses it. The tests declare it before the link for that reason.
    CoffeeLink::Opener opener()
    {
        return [this] (const juce::String& address) { opened.add (address); };
    }
    juce::StringArray opened;
};

void clickLink (CoffeeLink& link)
{
    // The middle of the 100 by 100 link, used as both positions of the event so that it reads as a
    // click without a drag.
    const juce::Point<float> at { 50.0f, 50.0f };
    link.mouseUp (mouseEvent (link, at, leftButton, at));
}
} // namespace

TEST (CoffeeLink, opens_its_address_on_each_release_and_without_one_is_inert)
{
    struct Case
    {
        const char* address;
        bool live;
    };
    // An address of blanks alone counts as none. The one with a query checks that characters such
    // as ? and & arrive unchanged.
    for (const auto c : { Case { "", false }, Case { "  ", false }, Case { "https://kelvo.audio/coffee", true },
                          Case { "https://kelvo.audio/coffee?from=quorvel&v=1", true } })
    {
        SCOPED_TRACE (c.address);
        OpenedLog log;
        CoffeeLink link (c.address, log.opener());
        link.setBounds (0, 0, 100, 100);

        clickLink (link);
        // The second click shows that the link stays usable after the first: a live link has to
        // record its address twice, an inert one nothing.
        clickLink (link);

        EXPECT_EQ (link.isLive(), c.live);
        const auto expectedCursor = c.live ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
        EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (expectedCursor));
        if (c.live)
            EXPECT_EQ (log.opened, juce::StringArray ({ c.address, c.address }));
        else
            EXPECT_TRUE (log.opened.isEmpty()) << log.opened.joinIntoString (" ");

        // The logo is drawn either way.
        ASSERT_NE (link.logo, nullptr);
        EXPECT_GE (maxAlpha (renderComponent (link)), 0x70);
    }

    // Giving an inert link an address brings it to life, and taking it away makes it inert again.
    OpenedLog log;
    CoffeeLink link ("", log.opener());
    link.setAddress ("https://kelvo.audio/coffee");
    clickLink (link);
    link.setAddress ("");
    clickLink (link);
    // Of the two clicks only the one made while the address was set is recorded, so setAddress has
    // to take effect in both directions on an existing link.
    EXPECT_EQ (log.opened, juce::StringArray ({ "https://kelvo.audio/coffee" }));
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (SettingsPageFlow, the_pages_link_opens_the_build_settings_address_and_nothing_when_it_is_empty)
{
    OpenedLog log;
    auto& link = page().coffeeLink;
    // Has to be replaced before the click, because a build with an address would otherwise open it
    // for real.
    link.openAddress = log.opener();
    clickLink (link);

    // The default build has no address: the click must not start a browser.
    if (CoffeeLink::buildAddress().isEmpty())
    {
        EXPECT_TRUE (log.opened.isEmpty()) << log.opened.joinIntoString (" ");
        EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    }
    else
    {
        EXPECT_EQ (log.opened, juce::StringArray ({ CoffeeLink::buildAddress() }));
    }
}

TEST_F (SettingsPageFlow, the_footer_shows_the_version_hosts_are_told)
{
    // The version strip painted by the page, and the version text alone in the same place.
    const auto strip = page().footerArea.withHeight (25);
    const auto painted = renderComponent (page()).getClippedImage (strip);
    // Repeats the expected drawing with the same background, colour, font and alignment. A
    // difference in any of them, or another element reaching into the strip, changes pixels.
    const auto expected = render (strip.getWidth(), strip.getHeight(), [&] (juce::Graphics& g) {
        g.fillAll (Theme::background);
        g.setColour (Theme::alabaster (Theme::alphaDim));
        g.setFont (Theme::fontOfHeight (11.0f));
        g.drawText (SettingsPage::versionText(), strip.withZeroOrigin(), juce::Justification::centredBottom, true);
    });

    // Counts all differing pixels and does not stop at the first, so a failure shows whether a few
    // edge pixels or the whole text is off.
    int differing = 0;
    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
