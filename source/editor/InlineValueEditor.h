#pragma once

#include "editor/GestureSlider.h"

#include <functional>
#include <memory>

// One-line field over a slider in which its exact value is typed. Return commits and closes,
// Escape closes without committing, losing focus commits and closes.
class InlineValueEditor : public juce::TextEditor
{
public:
    // Typed numbers are divided by displayScale before use (100 for percentages).
    InlineValueEditor (GestureSlider& slider, const juce::String& text, double displayScale);

    // Opens a field over slider at bounds inside owner, kept in holder, focused; when it
    // closes, holder lets it go and owner repaints. Does nothing while holder has a field.
    static void open (std::unique_ptr<InlineValueEditor>& holder, juce::Component& owner, GestureSlider& slider,
                      const juce::String& text, double displayScale, juce::Rectangle<int> bounds);

    // Whether text, in the field's font, shows whole in a field fieldWidth wide.
    static bool showsWhole (const juce::String& text, int fieldWidth);

    // Called when the field should disappear; the owner may delete the field from inside it.
    std::function<void()> onClose;
    GestureSlider& slider;
    double displayScale;

    // Parses the text (anything unparsable is 0), clamps it into the slider's range and
    // sets the slider inside one change gesture.
    void commit();

    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;

private:
    void close (bool shouldCommit);

    // Set once the field has asked to close, so a late focus loss cannot commit after Escape.
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineValueEditor)
};
