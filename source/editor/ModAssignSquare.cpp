/*
 * Draws an 8 px mark that tells whether a parameter is modulated and opens its slot editor on a
 * click. Opening runs through the host: the old popup goes first, then the new window is placed in
 * the host's parent, handed over and made modal. Without a host above it, a click does nothing.
 */
#include "editor/ModAssignSquare.h"

#include "editor/ModAssignPopup.h"
#include "editor/ModPopupHost.h"
#include "editor/Theme.h"

namespace
{
constexpr float markSide = 8.0f;
} // namespace

ModAssignSquare::ModAssignSquare (juce::AudioProcessorValueTreeState& state, ModMatrix& m, juce::String id, juce::String text)
    : apvts (state), matrix (m), paramId (std::move (id)), label (std::move (text))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ModAssignSquare::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> mark ((float) getWidth() - markSide, (float) (getHeight() / 2) - markSide / 2.0f,
                                       markSide, markSide);

    if (matrix.isAnyEnabled (paramId))
    {
        g.setColour (Theme::alabaster (Theme::alphaFull));
        g.fillRect (mark);
        return;
    }

    g.setColour (Theme::alabaster (isMouseOver() ? Theme::alphaHover : Theme::alphaDim));
    g.drawRect (mark, 1.0f);
}

void ModAssignSquare::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the square and released elsewhere opens nothing.
    if (! getLocalBounds().contains (e.getPosition()))
        return;

    auto* host = findParentComponentOfClass<ModPopupHost>();
    if (host == nullptr)
        return;

    host->closePopup();

    auto* parent = host->popupParent();
    if (parent == nullptr)
        return;

    auto window = std::make_unique<ModAssignPopupWindow> (std::make_unique<ModAssignPopup> (apvts, matrix, paramId, label));
    parent->addAndMakeVisible (*window);

    // In the parent's own units: the editor scales its content as a whole.
    const auto square = parent->getLocalArea (this, getLocalBounds());
    window->placeNear (square, parent->getWidth(), parent->getHeight());
    window->toFront (false);
    // Goes through the host because it owns the window; the call destroys the window and this
    // callback with it.
    window->onClose = [host] { host->closePopup(); };

    // Kept because adoptPopup takes the unique_ptr, and the window is made modal only once the
    // host owns it.
    auto* modal = window.get();
    host->adoptPopup (std::move (window));
    modal->enterModalState (true);
}

// The outline's colour depends on hovering, so entering and leaving both need a redraw.
void ModAssignSquare::mouseEnter (const juce::MouseEvent&) { repaint(); }
void ModAssignSquare::mouseExit (const juce::MouseEvent&) { repaint(); }
