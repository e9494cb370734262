#include "editor/InlineValueEditor.h"

#include "editor/Theme.h"

#include <cmath>

namespace
{
constexpr int maxTypedCharacters = 12;
constexpr int borderThickness = 2;
constexpr float fontHeight = 11.0f;

// juce::TextEditor (JUCE 7) keeps this much room after the text for the caret.
constexpr int textEditorCaretSpace = 2;
} // namespace

void InlineValueEditor::open (std::unique_ptr<InlineValueEditor>& holder, juce::Component& owner, GestureSlider& slider,
                              const juce::String& text, double displayScale, juce::Rectangle<int> bounds)
{
    if (holder != nullptr)
        return;

    holder = std::make_unique<InlineValueEditor> (slider, text, displayScale);
    holder->onClose = [&holder, &owner] {
        holder.reset();
        owner.repaint();
    };
    owner.addAndMakeVisible (*holder);
    holder->setBounds (bounds);
    holder->grabKeyboardFocus();
    owner.repaint();
}

void InlineValueEditor::discard (std::unique_ptr<InlineValueEditor>& holder)
{
    if (holder == nullptr)
        return;

    holder->closed = true;
    holder->onClose = nullptr;
    holder.reset();
}

bool InlineValueEditor::showsWhole (const juce::String& text, int fieldWidth)
{
    // Text wider than its centred room scrolls to keep the caret in view; once it is wider than
    // this, the scroll pushes its first characters out under the border.
    const auto room = fieldWidth - 2 * borderThickness - textEditorCaretSpace;
    return juce::roundToInt (Theme::fontOfHeight (fontHeight).getStringWidthFloat (text)) <= room;
}

InlineValueEditor::InlineValueEditor (GestureSlider& sliderToEdit, const juce::String& text, double scale)
    : slider (sliderToEdit), displayScale (scale)
{
    setJustification (juce::Justification::centred);
    setFont (Theme::fontOfHeight (fontHeight));

    setColour (backgroundColourId, Theme::background);
    setColour (textColourId, Theme::alabaster (Theme::alphaFull));
    setColour (outlineColourId, Theme::alabaster (Theme::alphaDim));
    setColour (focusedOutlineColourId, Theme::alabaster (Theme::alphaFull));
    setColour (highlightColourId, Theme::alabaster (Theme::alphaDim));
    setColour (highlightedTextColourId, Theme::alabaster (Theme::alphaFull));
    setColour (juce::CaretComponent::caretColourId, Theme::alabaster (Theme::alphaDim));

    setBorder (juce::BorderSize<int> (borderThickness));
    setInputRestrictions (maxTypedCharacters, "-0123456789.");
    setSelectAllWhenFocused (true);
    setText (text, false);
    openedText = text;
}

InlineValueEditor::~InlineValueEditor()
{
    // Taken away with its owner (a popup closing, the window closing): the typed value stays.
    if (! closed)
    {
        closed = true;
        if (getText() != openedText)
            commit();
    }
}

void InlineValueEditor::commit()
{
    // Leading numeric part; empty or non-numeric text reads as 0.
    auto x = getText().getDoubleValue() / displayScale;
    if (! std::isfinite (x))
        x = 0.0;

    const auto minimum = slider.getMinimum();
    const auto maximum = slider.getMaximum();
    x = x < minimum ? minimum : juce::jmin (x, maximum);

    slider.setValueAsGesture (x);
}

bool InlineValueEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        close (true);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        close (false);
        return true;
    }

    return juce::TextEditor::keyPressed (key);
}

void InlineValueEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    close (true);
}

void InlineValueEditor::close (bool shouldCommit)
{
    if (closed)
        return;

    closed = true;

    // The opening text may be rounded to fit the field: left as it was, it must not round the value.
    if (shouldCommit && getText() != openedText)
        commit();

    // Last: the owner usually deletes this field, and onClose with it, from inside the
    // callback, so the call runs on a copy that outlives them.
    if (auto callback = onClose)
        callback();
}

//==============================================================================
InlineValueEditor::OutsideClickWatcher::OutsideClickWatcher (InlineValueEditor& f) : field (f)
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

InlineValueEditor::OutsideClickWatcher::~OutsideClickWatcher()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void InlineValueEditor::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    auto* clicked = e.eventComponent;
    if (clicked == nullptr || clicked == &field || field.isParentOf (clicked))
        return;

    // Other windows (the field's own context menu, another instance's editor) are not "elsewhere".
    if (clicked->getTopLevelComponent() != field.getTopLevelComponent())
        return;

    field.close (true);
}
