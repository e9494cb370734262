/*
 * Turns popup-menu clicks into a reset and hands double-clicks to a callback, leaving other
 * presses to juce::Slider.
 */
#include "editor/GestureSlider.h"

GestureSlider::GestureSlider()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void GestureSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        setValueAsGesture (resetValue);
    else
        juce::Slider::mouseDown (e);
}

void GestureSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

// Setting the value the slider already has sends no notification, so the gesture then opens and
// closes without a change.
void GestureSlider::setValueAsGesture (double newValue)
{
    if (gestureParameter != nullptr)
        gestureParameter->beginChangeGesture();

    // Synchronous, so an attached parameter is written before the gesture closes.
    setValue (newValue, juce::sendNotificationSync);

    if (gestureParameter != nullptr)
        gestureParameter->endChangeGesture();
}
