#include "support/TestRun.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
// A bare virtual display has no window manager, so the atoms one would have made do not exist
// yet, and JUCE sets window properties under them without asking. Making them here, on a
// connection held open for the whole run (the server forgets its atoms when its last client
// leaves), lets the window come up as it does on a desktop.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = XOpenDisplay (nullptr);
};
} // namespace

// The editor in a real window needs an X display: ctest runs this binary under xvfb-run.
int main (int argc, char** argv)
{
    const WindowManagerAtoms atoms;
    if (atoms.display == nullptr)
    {
        std::fprintf (stderr, "QuorvelWindowTests: no X display (run it under xvfb-run)\n");
        return 1;
    }

    return TestRun::runAll (argc, argv, "quorvel-window-tests");
}
