#pragma once

#include "modulation/ModMatrix.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The three-state direction of a modulation slot; a click steps up -> down -> bipolar -> up.
class DirectionButton : public juce::Button
{
public:
    DirectionButton();

    std::function<void (ModDirection)> onChange;
    ModDirection direction = ModDirection::up;

    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectionButton)
};
