#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Whatever hosts the editor's single modal popup. Callers close the current popup, add the new one
// to popupParent(), hand it to adoptPopup and then make it modal.
class ModPopupHost
{
public:
    virtual ~ModPopupHost() = default;

    // Component the popup is placed in, in its coordinates.
    virtual juce::Component* popupParent() = 0;
    // Takes ownership; a popup held before is destroyed.
    virtual void adoptPopup (std::unique_ptr<juce::Component> popup) = 0;
    // Ends the popup's modal state and destroys it; nothing when none is open.
    virtual void closePopup() = 0;
};
