#pragma once

#include "editor/Buttons.h"
#include "editor/DirectionButton.h"
#include "editor/GestureSlider.h"
#include "editor/InlineValueEditor.h"
#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The four modulation slots of one parameter: per LFO an enable toggle, a depth slider and a
// direction button. Edits go straight into the state tree through the undo manager; a 33 ms
// timer pulls outside changes (undo, preset loads) back in and moves the live dots.
class ModAssignPopup : public juce::Component, public juce::Timer
{
public:
    static constexpr int popupWidth = 240;
    static constexpr int popupHeight = 138;

    struct Row
    {
        SquareToggle enable;
        GestureSlider depth;
        DirectionButton direction;
        juce::Rectangle<int> numberArea, valueArea;
        std::unique_ptr<InlineValueEditor> valueEditor;
    };

    // Reads the slots, wires the rows and starts the timer.
    ModAssignPopup (juce::AudioProcessorValueTreeState& apvts, ModMatrix& matrix, juce::String paramId, juce::String label);
    ~ModAssignPopup() override;

    // Where a slot's live dot sits on its depth track, 0..1: the LFO's present pull times the depth.
    static float dotFraction (float lfoValue, ModDirection dir, float depth) noexcept;

    // Opens the typed-depth field of row i; nothing while that row already has one.
    void showValueEditorFor (int row);

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& apvts;
    ModMatrix& matrix;
    juce::String paramId;
    juce::String label;
    std::array<Row, ModMatrix::numSlots> rows;
    juce::Rectangle<int> titleArea;

private:
    // Sets one slot property, creating the matrix child (outside undo) when it is missing.
    void write (int slot, ModMatrix::Field field, const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModAssignPopup)
};

// The modal frame around a popup, with an arrow pointing at the square that opened it.
// A click outside closes it once that click is over, so the click itself reaches nothing.
class ModAssignPopupWindow : public juce::Component, private juce::Timer
{
public:
    // Frame around the popup: 3 px at the sides and the far end, 11 px on the arrow's side.
    static constexpr int extraWidth = 6;
    static constexpr int extraHeight = 14;
    static constexpr int arrowHeight = 8;
    // Distance kept from the parent's edges.
    static constexpr int margin = 4;

    explicit ModAssignPopupWindow (std::unique_ptr<juce::Component> popup);
    ~ModAssignPopupWindow() override;

    // Places the window below the square when it fits above the parent's bottom margin, else
    // above it, kept inside the parent; the arrow points at the square's centre.
    void placeNear (juce::Rectangle<int> square, int parentWidth, int parentHeight);

    void inputAttemptWhenModal() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;
    std::unique_ptr<juce::Component> popup;
    int arrowX = 0;
    bool below = true;

    // Where the arrow's tip is drawn: never closer than 10 px to the window's ends.
    int arrowTipX() const;

    // True from an input attempt outside until the window closes.
    bool isClosing() const { return isTimerRunning(); }

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModAssignPopupWindow)
};
