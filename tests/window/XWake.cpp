/*
 * Sends a client message to a JUCE window over a separate X connection, and does nothing when
 * there is no display or no window.
 */
#include "window/XWake.h"

#include <X11/Xlib.h>

namespace WindowTest
{
namespace
{
struct Connection
{
    Connection() = default;
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* display = XOpenDisplay (nullptr);
    // Relies on display being declared first, as members are initialised in that order.
    Atom wakeType = display != nullptr ? XInternAtom (display, "QUORVEL_TEST_WAKE", False) : 0;
};
} // namespace

void wakeJuceX11 (void* window)
{
    // Opened at the first call and kept for later ones.
    static Connection connection;
    if (connection.display == nullptr || window == nullptr)
        return;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) window;
    wake.xclient.message_type = connection.wakeType;
    wake.xclient.format = 32;
    XSendEvent (connection.display, wake.xclient.window, False, NoEventMask, &wake);
    // Once the server has handled the send, the message is in JUCE's socket.
    XSync (connection.display, False);
}
} // namespace WindowTest
