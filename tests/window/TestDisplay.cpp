/*
 * Holds one X connection, opened on first use and shared by both functions: connectToDisplay
 * reports whether it opened, and wakeJuceX11 sends its client messages through it.
 */
#include "window/TestDisplay.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace WindowTest
{
namespace
{
struct Connection
{
    Connection()
    {
        if (display == nullptr)
            return;

        // The False argument makes the server create a missing atom; with True a missing name
        // would only give None back.
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        wakeType = XInternAtom (display, "QUORVEL_TEST_WAKE", False);
        XSync (display, False);
    }

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* display = XOpenDisplay (nullptr);
    Atom wakeType = 0;
};

Connection& connection()
{
    static Connection theConnection;
    return theConnection;
}
} // namespace

bool connectToDisplay()
{
    return connection().display != nullptr;
}

void wakeJuceX11 (void* window)
{
    auto& c = connection();
    if (c.display == nullptr || window == nullptr)
        return;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) window;
    wake.xclient.message_type = c.wakeType;
    wake.xclient.format = 32;
    // With NoEventMask the event goes to the client that created the window, whichever events that
    // client selected, so JUCE's connection receives it.
    XSendEvent (c.display, wake.xclient.window, False, NoEventMask, &wake);
    // Once the server has handled the send, the message is in JUCE's socket.
    XSync (c.display, False);
}
} // namespace WindowTest
