/*
 * Recurses depth first through the children present at the time of the call; components added
 * later are not covered.
 */
#include "editor/CursorHelpers.h"

void applyCursorToChildren (juce::Component& parent, const juce::MouseCursor& cursor)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::ScrollBar*> (child) != nullptr)
            continue;

        child->setMouseCursor (cursor);
        applyCursorToChildren (*child, cursor);
    }
}
