#pragma once

#include "editor/GestureSlider.h"
#include "editor/InlineValueEditor.h"
#include "editor/ModAssignSquare.h"
#include "modulation/ModMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A row for a continuous parameter: label, thin slider, value text and, when it can be modulated,
// the assignment square. A modulated row also shows a dot at the modulated value. Double-click
// types a value; a popup-menu click resets to the default.
class HSlider : public juce::Component
{
public:
    // Column widths shared by every parameter row.
    static constexpr int labelWidth = 74;
    static constexpr int gapWidth = 8;
    static constexpr int valueWidth = 50;
    static constexpr int squareWidth = 20;

    // modMatrix may be null: no square, no modulation display.
    HSlider (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, juce::String label,
             bool bipolar, ModMatrix* modMatrix);
    ~HSlider() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Opens the typed-value field over the slider and value; nothing when it is already open.
    void showValueEditor();

    // The value column's text: percentages times 100, fewer decimals for larger numbers.
    static juce::String formatValue (double value, bool isPercent, const juce::String& unit);

    juce::String label;
    juce::String unit;
    bool isPercent = false;
    juce::String paramId;
    juce::AudioProcessorValueTreeState& apvts;
    ModMatrix* modMatrix;
    GestureSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<ModAssignSquare> modSquare;
    std::unique_ptr<InlineValueEditor> valueEditor;
    juce::Rectangle<int> editorArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HSlider)
};
