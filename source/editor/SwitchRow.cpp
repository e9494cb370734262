/*
 * Implements one parameter row: a box that steps through its choices on click, beside a short name
 * that follows modulation. A click selects an item synchronously, the attachment passes it to the
 * parameter, and the box's change callback repaints the row, which draws the name itself. When a
 * mod matrix is given, a timer also repaints the row while its parameter is modulated. The matrix
 * is held as a plain pointer and read on ticks and paints, so it must outlive the row.
 */
#include "editor/SwitchRow.h"

#include "editor/HSlider.h"
#include "editor/ModulationDisplay.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
constexpr int boxInset = 3;
constexpr int timerIntervalMs = 33;
} // namespace

//==============================================================================
void ChoiceButton::mouseDown (const juce::MouseEvent& e)
{
    const auto count = getNumItems();
    if (count <= 0)
        return;

    // With three items, index 2 steps to (2 + 1) % 3 = 0. No selection reads as -1 and starts at
    // item 0. The default is clamped because defaultIndex is a public field that may not fit the
    // list.
    const auto index = e.mods.isPopupMenu() ? juce::jlimit (0, count - 1, defaultIndex)
                                            : (getSelectedItemIndex() < 0 ? 0 : (getSelectedItemIndex() + 1) % count);

    // Synchronous, so the attachment writes the parameter before the click returns.
    setSelectedItemIndex (index, juce::sendNotificationSync);
}

void ChoiceButton::mouseEnter (const juce::MouseEvent&)
{
    // The colour change lands in colourChanged, which passes it on to the label.
    setColour (juce::ComboBox::textColourId, Theme::alabaster (Theme::alphaFull));
}

void ChoiceButton::mouseExit (const juce::MouseEvent&)
{
    setColour (juce::ComboBox::textColourId, Theme::alabaster (Theme::alphaDim));
}

void ChoiceButton::colourChanged()
{
    const auto text = findColour (juce::ComboBox::textColourId);
    for (auto* child : getChildren())
    {
        if (auto* shown = dynamic_cast<juce::Label*> (child))
        {
            shown->setColour (juce::Label::textColourId, text);
            shown->setColour (juce::TextEditor::textColourId, text);
        }
    }
    repaint();
}

void ChoiceButton::childrenChanged()
{
    juce::ComboBox::childrenChanged();
    // A rebuilt label is a new child, so it is given the box's cursor again here.
    for (auto* child : getChildren())
        child->setMouseCursor (getMouseCursor());
}

//==============================================================================
SwitchRow::SwitchRow (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::String text,
                      ModMatrix* matrix, juce::StringArray names)
    : label (std::move (text)), paramId (id), apvts (state), modMatrix (matrix), shortNames (std::move (names))
{
    choiceButton.setName (paramId);
    // Set before the look and feel, whose change rebuilds the label, so that childrenChanged finds
    // this cursor.
    choiceButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    choiceButton.setEditableText (false);
    choiceButton.setJustificationType (juce::Justification::centred);
    choiceButton.setLookAndFeel (&sharedLookAndFeel());
    choiceButton.setColour (juce::ComboBox::textColourId, Theme::alabaster (Theme::alphaDim));

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (paramId)))
    {
        choiceButton.addItemList (choice->choices, 1);
        const auto count = choice->choices.size();
        const auto factor = count < 3 ? 1.0f : (float) (count - 1);
        // The default is normalised to 0..1, so it is scaled back to an index: with five choices,
        // 0.5 * 4 gives item 2.
        choiceButton.defaultIndex = juce::roundToInt (static_cast<juce::AudioProcessorParameter*> (choice)->getDefaultValue() * factor);
    }
    else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter (paramId)))
    {
        // A switch is a choice of two: the attachment maps off and on to the two items.
        choiceButton.addItemList ({ "off", "on" }, 1);
        choiceButton.defaultIndex = static_cast<juce::AudioProcessorParameter*> (toggle)->getDefaultValue() >= 0.5f ? 1 : 0;
    }

    // Created after the items are in, since it selects the parameter's current choice at once.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, paramId, choiceButton);

    choiceButton.onChange = [this] { repaint(); };
    addAndMakeVisible (choiceButton);

    if (modMatrix != nullptr)
    {
        modSquare = std::make_unique<ModAssignSquare> (apvts, *modMatrix, paramId, label);
        addAndMakeVisible (*modSquare);
        startTimer (timerIntervalMs);
    }
}

SwitchRow::~SwitchRow()
{
    stopTimer();
    // Detaches the box from the shared look and feel before the box is destroyed.
    choiceButton.setLookAndFeel (nullptr);
}

void SwitchRow::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (area.getWidth(), HSlider::labelWidth));
    area.removeFromLeft (juce::jmin (area.getWidth(), HSlider::gapWidth));

    // The square's column is cut off even without a square, so values line up across rows. Each
    // jmin limits a cut to the width left.
    const auto square = area.removeFromRight (juce::jmin (area.getWidth(), HSlider::squareWidth));
    if (modSquare != nullptr)
        modSquare->setBounds (square);

    valueArea = area.removeFromRight (juce::jmin (area.getWidth(), HSlider::valueWidth));
    choiceButton.setBounds (area.reduced (0, boxInset));
}

void SwitchRow::paint (juce::Graphics& g)
{
    g.setColour (Theme::alabaster (Theme::alphaFull));
    g.setFont (Theme::fontOfHeight (12.0f));
    g.drawText (label, 0, 0, juce::jmin (getWidth(), HSlider::labelWidth), getHeight(), juce::Justification::centredLeft, true);

    if (shortNames.isEmpty())
        return;

    const auto n = shortNames.size();
    auto i = choiceButton.getSelectedItemIndex();
    auto colour = Theme::alabaster (Theme::alphaDim);

    if (modMatrix != nullptr && modMatrix->isAnyEnabled (paramId))
    {
        // Modulated around the centre of the current choice, as the engine does.
        const auto p = ModulationDisplay::modulated01 (apvts, *modMatrix, paramId, ((float) i + 0.5f) / (float) n);
        // With four names and item 1, the centre is 1.5 / 4 = 0.375; modulated to 0.8 it gives
        // floor (3.2) = 3. A full 1.0 would give 4, hence the clamp.
        i = juce::jlimit (0, n - 1, (int) std::floor (p * (float) n));
        colour = Theme::alabaster (Theme::alphaFull);
    }
    else if (! juce::isPositiveAndBelow (i, n))
    {
        return;
    }

    g.setColour (colour);
    g.setFont (Theme::fontOfHeight (11.0f));
    g.drawText (shortNames[i], valueArea, juce::Justification::centredRight, true);
}

void SwitchRow::timerCallback()
{
    if (! isVisible())
        return;

    const auto m = modMatrix != nullptr && modMatrix->isAnyEnabled (paramId);
    // The wasModulated half gives one last repaint after modulation ends, which restores the dim,
    // unmodulated name.
    if (m || wasModulated)
        repaint();
    wasModulated = m;
}
