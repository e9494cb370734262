#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Whoever can hold the editor's single modal popup. Callers close the old popup, add the new one
// to popupParent(), bring it to the front, hand it over with adoptPopup and make it modal.
class ModPopupHost
{
public:
    virtual ~ModPopupHost() = default;

    // The component popups are placed in, in design units.
    virtual juce::Component* popupParent() = 0;

    // Takes ownership of p; a popup held before is destroyed.
    virtual void adoptPopup (std::unique_ptr<juce::Component> p) = 0;

    // Ends the modal state of the open popup and destroys it; nothing when none is open.
    virtual void closePopup() = 0;
};
