#pragma once

#include "editor/EditorTestHelpers.h"
#include "window/TestDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace WindowTest
{
// Puts a component on the desktop as a real window and drives it through its peer, exactly where
// the X11 event handlers hand mouse and key events to JUCE: modal blocking, focus, the mouse
// source's enter and exit bookkeeping and double-click counting all run as they do for a user.
// Event times come from a clock of its own, so nothing depends on the wall clock.
class RealWindow
{
public:
    explicit RealWindow (juce::Component& c) : component (c)
    {
        component.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        component.setTopLeftPosition (40, 40);
        component.setVisible (true);
        component.toFront (true);
        settle();
        // Far from the window, so the first move enters it like a user's pointer would.
        moveTo ({ -50.0f, -50.0f });
    }

    // The component may already be gone, as when a host deletes an editor with its window.
    ~RealWindow()
    {
        if (alive != nullptr)
        {
            releaseButtons();
            component.removeFromDesktop();
        }
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::ComponentPeer& peer() const { return *component.getPeer(); }

    // Where a point of target lies in the window, in the window's own coordinates.
    juce::Point<float> pointOf (juce::Component& target, juce::Point<int> local) const
    {
        return component.getLocalPoint (&target, local).toFloat();
    }

    juce::Point<float> centreOf (juce::Component& target) const
    {
        return pointOf (target, target.getLocalBounds().getCentre());
    }

    void moveTo (juce::Point<float> p) { send (p, juce::ModifierKeys::currentModifiers.withoutMouseButtons()); }

    void press (juce::Point<float> p, int button = juce::ModifierKeys::leftButtonModifier)
    {
        moveTo (p);
        send (p, juce::ModifierKeys::currentModifiers.withFlags (button));
    }

    void dragTo (juce::Point<float> p) { send (p, juce::ModifierKeys::currentModifiers); }

    void release (juce::Point<float> p) { send (p, juce::ModifierKeys::currentModifiers.withoutMouseButtons()); }

    void click (juce::Point<float> p, int button = juce::ModifierKeys::leftButtonModifier)
    {
        press (p, button);
        release (p);
    }

    void doubleClick (juce::Point<float> p)
    {
        click (p);
        click (p);
    }

    // A key as the window's peer receives it from the keyboard.
    void key (int keyCode, juce::juce_wchar character = 0)
    {
        peer().handleKeyPress (juce::KeyPress (keyCode, juce::ModifierKeys::currentModifiers.withoutMouseButtons(), character));
        settle();
    }

    // A key pressed with modifiers held (command for the undo keys), as the peer receives it.
    void keyWith (int keyCode, juce::ModifierKeys mods)
    {
        const auto before = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = mods.withFlags (before.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
        peer().handleKeyPress (juce::KeyPress (keyCode, mods, 0));
        juce::ModifierKeys::currentModifiers = before;
        settle();
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            key ((int) c, c);
    }

    // A pause longer than a double-click, so the next press starts a new click count.
    void pause() { clock += pauseMs; }

    // Delivers what is queued and then waits (through the message loop, never by sleeping a
    // fixed time) for done; false when it does not come within the message budget.
    bool settleUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < maxWaits; ++i)
        {
            settle();
            if (done())
                return true;
            juce::dispatchNextMessageOnSystemQueue (false);
        }
        return done();
    }

    // Delivers what X has sent so far, then what that queued.
    void settle()
    {
        if (auto* peerNow = alive != nullptr ? alive->getPeer() : nullptr)
            wakeJuceX11 (peerNow->getNativeHandle());
        EditorTest::dispatchPendingMessages();
    }

    juce::Component& component;
    juce::int64 clock = 100000;

private:
    juce::Component::SafePointer<juce::Component> alive { &component };

    static constexpr juce::int64 stepMs = 30;
    static constexpr juce::int64 pauseMs = 2000;
    static constexpr int maxWaits = 500;

    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        clock += stepMs;
        // The X11 peer updates the process-wide modifiers before it hands an event over.
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
        settle();
    }

    void releaseButtons()
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && component.getPeer() != nullptr)
            release ({ -50.0f, -50.0f });
    }

    JUCE_DECLARE_NON_COPYABLE (RealWindow)
};
} // namespace WindowTest
