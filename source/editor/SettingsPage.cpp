/*
 * Edits two stored settings, the window size and the stfu switch, and shows a link and the version
 * below them. Moving a slider changes just the page and sets dirty; save writes both values,
 * clears the flag and reports the scale through onScaleChanged. While dirty is clear, showing the
 * page reloads the stored values. Value texts and titles are painted into rectangles that resized
 * computes, so layout has to come before painting.
 */
#include "editor/SettingsPage.h"

#include "editor/PageLayout.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"
#include "presets/AppSettings.h"

#include <BinaryData.h>

namespace
{
constexpr double minWindowSize = 50.0;
// The slider's limit, lower than the 300 percent the window itself allows: a stored 250 shows as
// 200 here.
constexpr double maxWindowSize = 200.0;

constexpr int buttonY = 58;
constexpr int buttonHeight = 20;
constexpr int buttonGap = 6;
constexpr int titleHeight = 22;
constexpr int rowHeight = 26;
constexpr int labelWidth = 74;
constexpr int labelGap = 8;
constexpr int valueWidth = 50;
constexpr int squareColumn = 20;
constexpr int sliderInset = 8;
constexpr int footerHeight = 52;
constexpr int versionStripHeight = 25;
constexpr int coffeeGap = 24;
constexpr int coffeeMaxSide = 100;
// How far the link drops towards the footer from the centre of its free space.
constexpr int coffeeDrop = 52;

const juce::String siteLabel { "kelvo.audio" };

void setUpSlider (GestureSlider& slider, double minimum, double maximum, double resetTo)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Whole steps: with the range 0 to 1 the slider becomes a two-position switch.
    slider.setRange (minimum, maximum, 1.0);
    slider.resetValue = resetTo;
    slider.setLookAndFeel (&sharedLookAndFeel());
}
} // namespace

//==============================================================================
CoffeeLink::CoffeeLink (juce::String addressToOpen, Opener opener)
    : openAddress (std::move (opener))
{
    setAddress (std::move (addressToOpen));

    // The icon's fill comes from a style rule, which replaceColour cannot reach.
    const auto svg = juce::String::fromUTF8 (BinaryData::kelvobuymeacoffeen_svg, BinaryData::kelvobuymeacoffeen_svgSize)
                         .replace ("#000", "#f2f0e6");

    // If the icon does not parse, logo stays null and paint draws nothing.
    if (auto xml = juce::XmlDocument::parse (svg))
        logo = juce::Drawable::createFromSVG (*xml);

    if (logo != nullptr)
        logo->replaceColour (juce::Colours::black, Theme::alabasterBase);
}

juce::String CoffeeLink::buildAddress()
{
    return QUORVEL_DONATION_URL; // setAddress trims it
}

void CoffeeLink::setAddress (juce::String newAddress)
{
    address = newAddress.trim();
    // An inert link should not invite a click.
    setMouseCursor (isLive() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void CoffeeLink::paint (juce::Graphics& g)
{
    if (logo == nullptr)
        return;

    // Full strength needs both a live link and the pointer over it; otherwise the icon is drawn at
    // half opacity.
    const auto lit = isLive() && isMouseOver();
    logo->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, lit ? 1.0f : 0.5f);
}

// paint asks isMouseOver itself, so entering and leaving need no more than a repaint.
void CoffeeLink::mouseEnter (const juce::MouseEvent&) { repaint(); }
void CoffeeLink::mouseExit (const juce::MouseEvent&) { repaint(); }

void CoffeeLink::mouseUp (const juce::MouseEvent&)
{
    if (isLive() && openAddress != nullptr)
        openAddress (juce::URL (address).toString (true));
}

//==============================================================================
SettingsPage::SettingsPage()
{
    forwardHeaderCallbacks (header, *this);
    addAndMakeVisible (header);

    saveButton.onClick = [this] { save(); };
    resetButton.onClick = [this] { reset(); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (resetButton);

    setUpSlider (windowSizeSlider, minWindowSize, maxWindowSize, AppSettings::defaultWindowSize);
    // Marks the value as unsaved. loadFromSettings and reset set the sliders without notification
    // and so do not pass through here. The repaint is needed because the page draws the
    // percentage, not the slider.
    windowSizeSlider.onValueChange = [this] { dirty = true; repaint(); };
    windowSizeSlider.onDoubleClick = [this] { showValueEditor(); };
    addAndMakeVisible (windowSizeSlider);

    setUpSlider (stfuSlider, 0.0, 1.0, 1.0);
    stfuSlider.onValueChange = [this] { dirty = true; repaint(); };
    addAndMakeVisible (stfuSlider);

    addAndMakeVisible (coffeeLink);

    // Runs after the ranges are set, since setValue clamps: a slider still at its default range of
    // 0 to 10 would cut 100 down to 10.
    loadFromSettings();
}

SettingsPage::~SettingsPage()
{
    // Closed first, while the slider it edits still exists.
    closeValueEditor();
    windowSizeSlider.setLookAndFeel (nullptr);
    stfuSlider.setLookAndFeel (nullptr);
}

void SettingsPage::loadFromSettings()
{
    windowSizeSlider.setValue (AppSettings::readWindowSize(), juce::dontSendNotification);
    stfuSlider.setValue (AppSettings::readStfuOnLoad() ? 1.0 : 0.0, juce::dontSendNotification);
}

//==============================================================================
void SettingsPage::save()
{
    const auto w = windowSizeSlider.getValue();
    // The slider holds 0 or 1, and the switch counts as on from 0.5, the same threshold paint
    // uses.
    const auto s = stfuSlider.getValue() >= 0.5;

    AppSettings::save (w, s);
    // With the flag cleared, the next showing of the page reads the stored values again.
    dirty = false;

    // Applies the saved size to the open window at once: 150 percent is passed on as 1.5.
    if (onScaleChanged != nullptr)
        onScaleChanged ((float) w / 100.0f);

    repaint();
}

void SettingsPage::reset()
{
    closeValueEditor();
    windowSizeSlider.setValue (AppSettings::defaultWindowSize, juce::dontSendNotification);
    stfuSlider.setValue (1.0, juce::dontSendNotification);
    // Resetting also saves, so the defaults are stored and the window resizes without a further
    // click.
    save();
}

void SettingsPage::showValueEditor()
{
    // The field opens over the painted percentage with the bare number; paint leaves out its own
    // text while the editor exists.
    InlineValueEditor::open (valueEditor, *this, windowSizeSlider, juce::String ((int) windowSizeSlider.getValue()), 1.0,
                             windowSizeValueArea);
}

juce::String SettingsPage::versionText()
{
    return "version " + juce::String (JucePlugin_VersionString);
}

void SettingsPage::closeValueEditor()
{
    // Removing it may take its focus away: that must not commit or call back into the page.
    InlineValueEditor::discard (valueEditor);
}

void SettingsPage::visibilityChanged()
{
    // Unsaved edits survive page switches; otherwise pick up what another instance saved.
    if (! isVisible() || dirty)
        return;

    // An open field would still show the number from before the reload.
    closeValueEditor();
    loadFromSettings();
    repaint();
}

//==============================================================================
void SettingsPage::drawRowLabel (juce::Graphics& g, const juce::Slider& slider, const juce::String& text)
{
    g.setColour (Theme::alabaster (Theme::alphaFull));
    g.setFont (Theme::fontOfHeight (12.0f));
    // The row comes from the slider's bounds, so the label follows the layout without a rectangle
    // of its own.
    g.drawText (text, PageLayout::sideMargin, slider.getY(), juce::jmin (getWidth() - 2 * PageLayout::sideMargin, labelWidth),
                slider.getHeight(), juce::Justification::centredLeft, true);
}

void SettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);

    const auto dim = Theme::alabaster (Theme::alphaDim);
    g.setColour (dim);
    g.setFont (Theme::fontOfHeight (11.0f));
    g.drawText ("startup", startupTitleArea, juce::Justification::centredLeft, true);
    g.drawText ("presets", presetsTitleArea, juce::Justification::centredLeft, true);

    drawRowLabel (g, windowSizeSlider, "window size");
    drawRowLabel (g, stfuSlider, "stfu on load");

    // Set again because drawRowLabel changed both the colour and the font.
    g.setColour (dim);
    g.setFont (Theme::fontOfHeight (11.0f));
    if (valueEditor == nullptr)
        g.drawText (juce::String ((int) windowSizeSlider.getValue()) + "%", windowSizeValueArea, juce::Justification::centredRight, true);
    g.drawText (stfuSlider.getValue() >= 0.5 ? "on" : "off", stfuValueArea, juce::Justification::centredRight, true);

    // A copy, since removeFromTop cuts the rectangle it is called on. The version sits at the
    // bottom of the upper 25 px and the site name at the top of the rest, so the two lines meet at
    // the split.
    auto footer = footerArea;
    const auto versionStrip = footer.removeFromTop (juce::jmin (footer.getHeight(), versionStripHeight));
    g.drawText (versionText(), versionStrip, juce::Justification::centredBottom, true);
    g.drawText (siteLabel, footer, juce::Justification::centredTop, true);
}

void SettingsPage::resized()
{
    const auto w = getWidth();
    const auto margin = PageLayout::sideMargin;
    // The rows are cut from this area from top to bottom, so the order of the calls below is the
    // layout.
    auto area = getLocalBounds()
                    .withHeight (juce::jmin (getHeight(), PageLayout::baseHeight))
                    .withTrimmedTop (PageLayout::topMargin)
                    .withTrimmedBottom (PageLayout::bottomMargin);

    header.setBounds (PageLayout::headerBounds (w));
    area.removeFromTop (PageLayout::headerHeight + 8);

    // 42 is two margins of 18 plus the gap of 6. At w = 360 both buttons get 159 px; an odd pixel
    // goes to the reset button.
    const auto d = w < 43 ? 0 : w - 42;
    saveButton.setBounds (margin, buttonY, d / 2, buttonHeight);
    resetButton.setBounds (margin + buttonGap + d / 2, buttonY, d - d / 2, buttonHeight);
    // The cuts so far reach 16 + 40 + 24 = 80, just below the buttons, which are placed by
    // absolute position and end at 78.
    area.removeFromTop (24);

    // Rows: label column, gap, slider, value column, and the empty modulation-square column.
    const auto layoutRow = [&] (GestureSlider& slider, juce::Rectangle<int>& valueArea) {
        // At w = 360 the row is 324 px wide; 82 for the label and gap, 20 for the empty column and
        // 50 for the value leave the slider 172.
        auto row = area.removeFromTop (rowHeight).withTrimmedLeft (margin).withTrimmedRight (margin);
        row.removeFromLeft (labelWidth + labelGap);
        row.removeFromRight (squareColumn);
        valueArea = row.removeFromRight (valueWidth);
        slider.setBounds (row.reduced (0, sliderInset));
    };

    area.removeFromTop (24);
    startupTitleArea = area.removeFromTop (titleHeight).withTrimmedLeft (margin).withTrimmedRight (margin);
    layoutRow (windowSizeSlider, windowSizeValueArea);
    area.removeFromTop (12);
    presetsTitleArea = area.removeFromTop (titleHeight).withTrimmedLeft (margin).withTrimmedRight (margin);
    layoutRow (stfuSlider, stfuValueArea);

    // Taken from the bottom before the link is placed, so the link gets what remains between the
    // rows and the footer.
    footerArea = area.removeFromBottom (juce::jmin (footerHeight, area.getHeight())).withTrimmedLeft (margin).withTrimmedRight (margin);

    area.removeFromTop (juce::jmin (coffeeGap, area.getHeight()));
    const auto side = juce::jmax (0, juce::jmin (area.getHeight(), w - 2 * margin, coffeeMaxSide));
    const auto centredY = area.getY() + (area.getHeight() - side) / 2;
    // On the full canvas the free space runs from 236 to 424 and side is 100, so centredY is 280.
    // The drop would give 332, but the footer limits it to 324. The jmax below keeps the link from
    // rising above its centred position when space is short.
    const auto y = juce::jmin (centredY + coffeeDrop, footerArea.getY() - side);
    coffeeLink.setBounds ((w - side) / 2, juce::jmax (centredY, y), side, side);

    // An open field moves along with the value it covers.
    if (valueEditor != nullptr)
        valueEditor->setBounds (windowSizeValueArea);
}
