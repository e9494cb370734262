#pragma once

namespace WindowTest
{
// Xlib reads events along with the replies JUCE waits for (its focus check is one), and JUCE looks
// at its connection only when the socket has more to read: an event already read, the window's
// FocusIn say, waits for the next one to arrive, whenever that is, and a late FocusIn hands the
// focus back to the editor, closing an open field. A message from a connection of the test's own
// (of a type JUCE ignores) makes the socket readable, so JUCE handles all it holds on its next look.
void wakeJuceX11 (void* window);
} // namespace WindowTest
