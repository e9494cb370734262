#pragma once

#include "editor/GestureSlider.h"

#include <functional>
#include <memory>

// One-line field over a slider in which its exact value is typed. Return commits and closes,
// Escape closes without committing. Everything else that takes the field away commits: losing
// focus, a click anywhere else in its window (JUCE leaves the focus where it is when the
// clicked component is one of the field's ancestors), and being deleted while still open. A
// field closed with its opening text unchanged writes nothing.
class InlineValueEditor : public juce::TextEditor
{
public:
    // Typed numbers are divided by displayScale before use (100 for percentages).
    InlineValueEditor (GestureSlider& slider, const juce::String& text, double displayScale);
    ~InlineValueEditor() override;

    // Opens a field over slider at bounds inside owner, kept in holder, focused; when it
    // closes, holder lets it go and owner repaints. Does nothing while holder has a field.
    static void open (std::unique_ptr<InlineValueEditor>& holder, juce::Component& owner, GestureSlider& slider,
                      const juce::String& text, double displayScale, juce::Rectangle<int> bounds);

    // Deletes the field in holder without committing and without calling onClose: for owners
    // whose slider changes meaning under it.
    static void discard (std::unique_ptr<InlineValueEditor>& holder);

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
    // Sees every mouse-down in the process and closes the field on one outside it.
    struct OutsideClickWatcher : public juce::MouseListener
    {
        explicit OutsideClickWatcher (InlineValueEditor& f);
        ~OutsideClickWatcher() override;
        void mouseDown (const juce::MouseEvent&) override;
        InlineValueEditor& field;
    };

    void close (bool shouldCommit);

    OutsideClickWatcher outsideClicks { *this };

    // Set once the field has asked to close, so a late focus loss cannot commit after Escape.
    bool closed = false;

    // What the field showed when it opened: closing it unchanged commits nothing.
    juce::String openedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineValueEditor)
};
