#pragma once

#include "MessageQueueStep.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace EditorTest
{
// Delivers every message already posted to the message thread (async callbacks included);
// the tests run no message loop of their own.
inline void dispatchPendingMessages()
{
    MessageQueueStep::deliverPending (1000);
}

// A synthetic mouse event on component, as JUCE's peer would deliver it.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods, juce::Point<float> downPosition,
                                    int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks, dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// Paints through draw into a transparent ARGB image of the given size.
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline juce::Image renderComponent (juce::Component& component)
{
    return render (component.getWidth(), component.getHeight(),
                   [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

// Smallest rectangle holding every pixel whose alpha exceeds threshold; empty when none does.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> region = {}, int threshold = 0)
{
    if (region.isEmpty())
        region = image.getBounds();

    int left = region.getRight(), top = region.getBottom(), right = region.getX() - 1, bottom = region.getY() - 1;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > threshold)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

// Highest alpha found in region.
inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> region = {})
{
    if (region.isEmpty())
        region = image.getBounds();

    int best = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
    return best;
}

// Keeps a component on the shared look-and-feel for the length of a test.
struct ScopedLookAndFeel
{
    ScopedLookAndFeel (juce::Component& c, juce::LookAndFeel& lf) : component (c) { component.setLookAndFeel (&lf); }
    ~ScopedLookAndFeel() { component.setLookAndFeel (nullptr); }
    juce::Component& component;
};
} // namespace EditorTest
