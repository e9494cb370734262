#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A slider whose popup-menu click resets it to resetValue inside one host change gesture,
// and whose double-click is handed to the owner instead of JUCE's own handling.
class GestureSlider : public juce::Slider
{
public:
    GestureSlider();

    // Called on a double-click; empty means a double-click does nothing.
    std::function<void()> onDoubleClick;
    // Value, in the slider's own units, that a reset click restores.
    double resetValue = 0.0;
    // Parameter around whose programmatic changes a gesture is opened; null opens none.
    juce::AudioProcessorParameter* gestureParameter = nullptr;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Sets the value with a synchronous notification, wrapped in a gesture on gestureParameter.
    void setValueAsGesture (double newValue);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureSlider)
};
