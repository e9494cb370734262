#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives every descendant of parent the cursor, leaving scroll bars (and what is inside them)
// with their own; parent itself is left alone.
void applyCursorToChildren (juce::Component& parent, const juce::MouseCursor& cursor);
