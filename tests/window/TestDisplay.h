#pragma once

namespace WindowTest
{
// The tests' own connection to the X display, beside JUCE's, open for the whole run. Opening it
// makes the atoms a window manager would have made: a bare virtual display has none, and JUCE
// sets window properties under them without asking. The server forgets its atoms when its last
// client leaves, hence one connection for the run. False when there is no display.
bool connectToDisplay();

// Xlib reads events along with the replies JUCE waits for (its focus check is one), and JUCE looks
// at its connection only when the socket has more to read: an event already read, the window's
// FocusIn say, waits for the next one to arrive, whenever that is, and a late FocusIn hands the
// focus back to the editor, closing an open field. A message from the tests' connection (of a
// type JUCE ignores) makes the socket readable, so JUCE handles all it holds on its next look.
void wakeJuceX11 (void* window);
} // namespace WindowTest
