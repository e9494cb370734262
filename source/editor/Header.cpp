/*
 * Assembles the strip at the top of a page and turns clicks into callbacks. The constructor marks
 * the button of the page it is built for and connects the children to the header's own callbacks,
 * which are tested at click time and may therefore be set later or left empty. Preset state flows
 * the other way: setPresetInfo() pushes names, index and modified mark into the preset button,
 * whose menu reports a choice through onSelect without changing what it shows.
 */
#include "editor/Header.h"

#include "editor/Glyphs.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"

#include <BinaryData.h>

namespace
{
constexpr int logoWidth = 22;
constexpr int logoHeight = 16;
constexpr int selectorHeight = 18;
constexpr int selectorMaxWidth = 125;
constexpr int iconSize = 22;
constexpr int chevronColumn = 12;
constexpr int minimumMenuWidth = 100;

std::unique_ptr<juce::Drawable> parseLogo()
{
    const auto svg = juce::String::fromUTF8 (BinaryData::kelvologo_svg, BinaryData::kelvologo_svgSize);

    // If the data does not parse, the result is null; the logo button then paints nothing but can
    // still be clicked.
    if (auto xml = juce::XmlDocument::parse (svg))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
        {
            // Black parts are recoloured to the theme's light tone.
            drawable->replaceColour (juce::Colours::black, Theme::alabasterBase);
            return drawable;
        }

    return {};
}
} // namespace

//==============================================================================
LogoButton::LogoButton()
    : juce::Button ({})
{
}

void LogoButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    if (logo == nullptr)
        return;

    const auto opacity = selected || isHighlighted || isDown ? 1.0f : 0.5f;
    const auto bounds = logo->getDrawableBounds();
    auto transform = juce::AffineTransform();

    // Shrunk to fit, never enlarged; left-aligned and centred vertically.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        // For a 44 x 16 drawing in a 22 x 16 button, s is 0.5 and the result is 22 x 8, placed 4
        // px down. Subtracting the scaled origin of the bounds cancels any offset inside the
        // drawing itself.
        const auto s = juce::jmin (w / bounds.getWidth(), h / bounds.getHeight(), 1.0f);
        transform = juce::AffineTransform::scale (s).translated (-bounds.getX() * s,
                                                                 (h - bounds.getHeight() * s) / 2.0f - bounds.getY() * s);
    }

    logo->draw (g, opacity, transform);
}

//==============================================================================
PresetButton::PresetButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::String PresetButton::displayText() const
{
    // An index outside the list, such as -1 or any index into an empty list, falls back to "init".
    const auto name = juce::isPositiveAndBelow (currentIndex, names.size()) ? names[currentIndex] : juce::String ("init");
    return modified ? name + " *" : name;
}

juce::PopupMenu PresetButton::buildMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&sharedLookAndFeel());

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i], true, i == currentIndex);

    return menu;
}

void PresetButton::menuFinished (int result)
{
    // currentIndex is left alone here, so the shown name changes only when the owner passes in a
    // new index.
    if (result >= 1 && onSelect != nullptr)
        onSelect (result - 1);
}

void PresetButton::paint (juce::Graphics& g)
{
    const auto colour = Theme::alabaster (isMouseOver() ? Theme::alphaFull : Theme::alphaDim);
    const auto w = getWidth();
    const auto h = getHeight();
    const auto c = juce::jmin (w, chevronColumn);

    g.setColour (colour);
    g.setFont (Theme::fontOfHeight (11.0f));
    g.drawText (displayText(), 0, 0, w - c, h, juce::Justification::centredLeft, true);

    // The column at the right holds the chevron with a 2 px margin; jmax keeps its area from
    // turning negative on a very small button.
    Glyphs::chevron (g, { (float) (w - c + 2), 2.0f, (float) juce::jmax (c - 4, 0), (float) juce::jmax (h - 4, 0) },
                     colour, -juce::MathConstants<float>::halfPi);
}

void PresetButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void PresetButton::mouseExit (const juce::MouseEvent&) { repaint(); }

void PresetButton::mouseUp (const juce::MouseEvent&)
{
    // The menu is asynchronous and its result arrives after this method has returned, when the
    // button may already be gone. The safe pointer turns null in that case and the result is
    // dropped.
    juce::Component::SafePointer<PresetButton> safeThis (this);

    buildMenu().showMenuAsync (juce::PopupMenu::Options()
                                   .withTargetComponent (this)
                                   .withMinimumWidth (juce::jmax (getWidth(), minimumMenuWidth)),
                               [safeThis] (int result) {
                                   if (safeThis != nullptr)
                                       safeThis->menuFinished (result);
                               });
}

//==============================================================================
Header::Header (Page page)
{
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.logo = parseLogo();
    logoButton.selected = page == Page::fx;

    logoButton.onClick = [this] { if (onShowFx) onShowFx(); };
    addAndMakeVisible (logoButton);

    presetButton.onSelect = [this] (int index) { if (onPresetSelected) onPresetSelected (index); };
    addAndMakeVisible (presetButton);

    presetsButton.glyph = Glyphs::grid;
    presetsButton.selected = page == Page::presets;
    presetsButton.onClick = [this] { if (onShowPresets) onShowPresets(); };
    addAndMakeVisible (presetsButton);

    modulationButton.glyph = Glyphs::wave;
    modulationButton.selected = page == Page::modulation;
    modulationButton.onClick = [this] { if (onShowModulation) onShowModulation(); };
    addAndMakeVisible (modulationButton);

    settingsButton.glyph = Glyphs::hamburger;
    settingsButton.selected = page == Page::settings;
    settingsButton.onClick = [this] { if (onShowSettings) onShowSettings(); };
    addAndMakeVisible (settingsButton);
}

void Header::setPresetInfo (const juce::StringArray& names, int currentIndex, bool modified)
{
    // The button keeps its own copy of the list, so the caller's array need not outlive the call.
    presetButton.names = names;
    presetButton.currentIndex = currentIndex;
    presetButton.repaint();

    if (presetButton.modified != modified)
    {
        presetButton.modified = modified;
        presetButton.repaint();
    }
}

void Header::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The selector starts after the logo column (28) and a gap (60), each shrunk on narrow headers.
    const auto a = juce::jmin (w, 28);
    const auto b = juce::jmin (w - a, 60);
    // At a width of 364 the selector starts at 88 and gets its full 125 px. At 60, a is 28 and b
    // is 32, so it starts at 60 with no width left, but never a negative one.
    const auto selectorX = a + b;

    logoButton.setBounds (0, (h - logoHeight) / 2, logoWidth, logoHeight);
    presetButton.setBounds (selectorX, (h - selectorHeight) / 2, juce::jmin (w - selectorX, selectorMaxWidth), selectorHeight);

    // Icon buttons 37 px apart; the last one overhangs the right edge by 5 px.
    presetsButton.setBounds (w - 91, h / 2 - iconSize / 2, iconSize, iconSize);
    modulationButton.setBounds (w - 54, h / 2 - iconSize / 2, iconSize, iconSize);
    settingsButton.setBounds (w - 17, h / 2 - iconSize / 2, iconSize, iconSize);
}
