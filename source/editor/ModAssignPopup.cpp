/*
 * Edits one parameter's modulation slots in rows and frames those rows in a modal window. Changes
 * made in the controls go through write() into the state tree, while a timer reads the matrix back
 * without notifications, so a value read back is not written again. The same tick repaints the LFO
 * dots, placed by dotFraction(). For the window, placeNear() settles which side the arrow is on,
 * and both resized() and paint() follow that choice. A press outside only starts a poll, and the
 * window closes from there.
 */
#include "editor/ModAssignPopup.h"

#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"
#include "modulation/LfoPreview.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int timerIntervalMs = 33;
constexpr int padding = 8;
constexpr int titleHeight = 18;
constexpr int rowHeight = 26;
constexpr int gap = 4;
constexpr int enableWidth = 20;
constexpr int numberWidth = 14;
constexpr int directionWidth = 16;
constexpr int directionInset = 5;
constexpr int valueWidth = 32;
constexpr float dotSize = 3.0f;
constexpr float windowCorner = 6.0f;
constexpr int arrowHalfWidth = 4;
// Corner radius 6 plus half the arrow's base, 4: at this distance the base begins exactly where
// the rounding ends.
constexpr int arrowEndClearance = 10;
// How often a window asked to close looks whether the mouse button that asked is released.
constexpr int closePollMs = 10;

// Same float within one float epsilon of the larger magnitude (or the smallest normal float near 0).
bool sameDepth (float a, float b)
{
    // The tolerance scales with the values: around 0.5 it is about 6e-8, while 0.5 against 0.501
    // counts as a change. The smallest normal float keeps it above zero when both depths are 0.
    const auto tolerance = juce::jmax (std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b)),
                                       std::numeric_limits<float>::min());
    return std::abs (a - b) <= tolerance;
}

juce::String percentText (double depth)
{
    return juce::String ((int) std::round (depth * 100.0));
}
} // namespace

//==============================================================================
ModAssignPopup::ModAssignPopup (juce::AudioProcessorValueTreeState& state, ModMatrix& m, juce::String id, juce::String title)
    : apvts (state), matrix (m), paramId (std::move (id)), label (std::move (title))
{
    for (int i = 0; i < ModMatrix::numSlots; ++i)
    {
        auto& row = rows[(size_t) i];
        // Rows count from 0, slots and LFOs from 1, so row 0 holds slot 1 of LFO 1.
        const auto n = i + 1;
        const auto slot = matrix.getSlot (paramId, n);

        // Initial values are set silently and before the callbacks are attached, so opening the
        // popup writes nothing to the state or the undo history.
        row.enable.setToggleState (slot.enabled, juce::dontSendNotification);
        row.depth.setSliderStyle (juce::Slider::LinearHorizontal);
        row.depth.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Interval 0 leaves the slider continuous, so a stored depth is not snapped.
        row.depth.setRange (0.0, 1.0, 0.0);
        row.depth.setValue (slot.depth, juce::dontSendNotification);
        row.depth.resetValue = ModMatrix::Slot {}.depth;
        row.depth.setLookAndFeel (&sharedLookAndFeel());
        row.direction.direction = slot.dir;

        row.enable.onClick = [this, i, n] {
            write (n, ModMatrix::Field::enabled, rows[(size_t) i].enable.getToggleState());
            // The dot is drawn by the popup, not by the toggle, so switching a slot needs this
            // repaint.
            repaint();
        };
        row.depth.onValueChange = [this, i, n] {
            // Stored as the float the engine uses, widened.
            write (n, ModMatrix::Field::depth, (double) (float) rows[(size_t) i].depth.getValue());
            repaint();
        };
        row.depth.onDoubleClick = [this, i] { showValueEditorFor (i); };
        row.direction.onChange = [this, n] (ModDirection d) { write (n, ModMatrix::Field::dir, (int) d); };

        addAndMakeVisible (row.enable);
        addAndMakeVisible (row.depth);
        addAndMakeVisible (row.direction);
    }

    setLookAndFeel (&sharedLookAndFeel());
    setSize (popupWidth, popupHeight);
    startTimer (timerIntervalMs);
}

// Stops the ticks first, then destroys open typed fields while their slider and this popup are
// still whole, and last drops the look-and-feel pointers set in the constructor.
ModAssignPopup::~ModAssignPopup()
{
    stopTimer();
    for (auto& row : rows)
    {
        row.valueEditor.reset();
        row.depth.setLookAndFeel (nullptr);
    }
    setLookAndFeel (nullptr);
}

void ModAssignPopup::write (int slot, ModMatrix::Field field, const juce::var& value)
{
    ModMatrix::setSlotProperty (apvts.state, paramId, slot, field, value, apvts.undoManager);
}

void ModAssignPopup::resized()
{
    const auto w = getWidth();
    titleArea = { padding, padding, w - 2 * padding, juce::jmin (getHeight() - 2 * padding, titleHeight) };

    // The first row starts at 8 + 18 + 8 = 34, and four rows of 26 end at 138, exactly
    // popupHeight, so these heights change together.
    auto y = padding + titleHeight + padding;
    for (auto& row : rows)
    {
        juce::Rectangle<int> area (padding, y, w - 2 * padding, rowHeight);
        y += rowHeight;

        row.enable.setBounds (area.removeFromLeft (enableWidth));
        area.removeFromLeft (gap);
        row.numberArea = area.removeFromLeft (numberWidth);
        area.removeFromLeft (gap);

        row.direction.setBounds (area.removeFromRight (directionWidth).reduced (0, directionInset));
        area.removeFromRight (gap);
        row.valueArea = area.removeFromRight (valueWidth);
        area.removeFromRight (gap);
        // The slider gets what the fixed columns leave: 126 px when the popup is 240 wide.
        row.depth.setBounds (area);

        if (row.valueEditor != nullptr)
            row.valueEditor->setBounds (area);
    }
}

void ModAssignPopup::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.setFont (Theme::fontOfHeight (11.0f));
    g.drawText (label, titleArea, juce::Justification::centredLeft, true);

    for (int i = 0; i < ModMatrix::numSlots; ++i)
    {
        auto& row = rows[(size_t) i];
        const auto n = i + 1;

        g.setColour (Theme::alabaster (Theme::alphaFull));
        g.setFont (Theme::fontOfHeight (12.0f));
        g.drawText (juce::String (n), row.numberArea, juce::Justification::centredLeft, false);

        if (row.valueEditor != nullptr)
            continue;

        const auto depth = row.depth.getValue();
        g.setColour (Theme::alabaster (Theme::alphaDim));
        g.setFont (Theme::fontOfHeight (11.0f));
        g.drawText (percentText (depth) + "%", row.valueArea, juce::Justification::centredRight, true);

        if (! row.enable.getToggleState())
            continue;

        const auto f = dotFraction (LfoPreview::currentValue (apvts, n), row.direction.direction, (float) depth);

        // The layout's bounds are relative to the slider, so its position is added to get popup
        // coordinates.
        const auto track = row.depth.getLookAndFeel().getSliderLayout (row.depth).sliderBounds.toFloat()
                         + row.depth.getPosition().toFloat();
        g.setColour (Theme::alabaster (Theme::alphaFull));
        // Travel is shortened by the dot's own width, which keeps the dot inside the track at f =
        // 1.
        g.fillEllipse (track.getX() + f * juce::jmax (track.getWidth() - dotSize, 0.0f),
                       track.getY() + track.getHeight() / 2.0f - dotSize / 2.0f, dotSize, dotSize);
    }
}

float ModAssignPopup::dotFraction (float lfoValue, ModDirection dir, float depth) noexcept
{
    // A bipolar slot measures the swing either way from zero, the others map -1..1 onto 0..1. With
    // the LFO at -0.5 and depth 0.8, bipolar gives 0.5 * 0.8 = 0.4 and the others 0.25 * 0.8 =
    // 0.2.
    const auto a = dir == ModDirection::bipolar ? std::abs (lfoValue) : (lfoValue + 1.0f) * 0.5f;
    return juce::jlimit (0.0f, 1.0f, a * depth);
}

void ModAssignPopup::timerCallback()
{
    if (! isVisible())
        return;

    // The updates are silent: a notification would send the value just read back through write()
    // as if the user had edited it.
    for (int i = 0; i < ModMatrix::numSlots; ++i)
    {
        auto& row = rows[(size_t) i];
        const auto slot = matrix.getSlot (paramId, i + 1);

        if (row.enable.getToggleState() != slot.enabled)
            row.enable.setToggleState (slot.enabled, juce::dontSendNotification);

        // A depth being typed is the user's; the field commits it when it closes.
        if (row.valueEditor == nullptr && ! sameDepth ((float) row.depth.getValue(), slot.depth))
            row.depth.setValue (slot.depth, juce::dontSendNotification);

        if (row.direction.direction != slot.dir)
        {
            row.direction.direction = slot.dir;
            row.direction.repaint();
        }
    }

    // Needed even when no slot changed, because the LFOs keep the dots moving.
    repaint();
}

void ModAssignPopup::showValueEditorFor (int index)
{
    if (! juce::isPositiveAndBelow (index, ModMatrix::numSlots))
        return;

    auto& row = rows[(size_t) index];
    InlineValueEditor::open (row.valueEditor, *this, row.depth, percentText (row.depth.getValue()), 100.0,
                             row.depth.getBounds());
}

//==============================================================================
ModAssignPopupWindow::ModAssignPopupWindow (std::unique_ptr<juce::Component> content)
    : popup (std::move (content))
{
    setLookAndFeel (&sharedLookAndFeel());
    if (popup != nullptr)
    {
        addAndMakeVisible (*popup);
        // The popup must already have its size, as it is read only here: 240 by 138 makes a window
        // of 246 by 152.
        setSize (popup->getWidth() + extraWidth, popup->getHeight() + extraHeight);
    }
}

ModAssignPopupWindow::~ModAssignPopupWindow()
{
    stopTimer();
    popup.reset();
    setLookAndFeel (nullptr);
}

void ModAssignPopupWindow::placeNear (juce::Rectangle<int> square, int parentWidth, int parentHeight)
{
    const auto ww = getWidth();
    const auto wh = getHeight();

    // For a 152 px window in a 300 px parent, a square ending at 140 still gets it below (296 >=
    // 292), one ending at 150 does not.
    below = parentHeight - margin >= square.getBottom() + wh;

    const auto cx = square.getX() + square.getWidth() / 2;
    auto x = cx - ww / 2;
    // Keeps the centred window between the side margins, the left one winning when the parent is
    // too narrow. A 246 px window for a square centred on 340 in a 360 px parent wants x = 217 and
    // gets 110.
    if (x < margin)
        x = margin;
    else
        x = juce::jmin (x, parentWidth - ww < 2 * margin + 1 ? margin : parentWidth - ww - margin);

    const auto y = below ? square.getBottom() : juce::jmax (margin, square.getY() - wh - arrowHeight);

    // Measured after the clamping, so the arrow still points at the square: 340 - 110 = 230 in
    // that example.
    arrowX = cx - x;
    setTopLeftPosition (x, y);
    // A move alone does not trigger resized(), yet the popup's offset depends on below, so it is
    // called by hand.
    resized();
    repaint();
}

int ModAssignPopupWindow::arrowTipX() const
{
    return arrowX < arrowEndClearance ? arrowEndClearance : juce::jmin (getWidth() - arrowEndClearance, arrowX);
}

void ModAssignPopupWindow::inputAttemptWhenModal()
{
    // Closing here would end the modal state inside the blocked mouse-down, and JUCE would then
    // deliver that press, its drags and its release to the component under the mouse. Staying
    // modal until the press is over consumes the whole click.
    if (! isTimerRunning())
        startTimer (closePollMs);
}

void ModAssignPopupWindow::timerCallback()
{
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() > 0)
        return;

    // isClosing() reads this timer, so it turns false just before onClose runs.
    stopTimer();

    // Closing deletes this window, onClose included: call a copy and touch nothing afterwards.
    if (auto close = onClose)
        close();
    else
        exitModalState (0);
}

void ModAssignPopupWindow::resized()
{
    // Above the square the popup sits at (3, 3); below it the popup moves down to (3, 11) to clear
    // the 8 px arrow.
    if (popup != nullptr)
        popup->setTopLeftPosition (extraWidth / 2, below ? extraHeight - extraWidth / 2 : extraWidth / 2);
}

void ModAssignPopupWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto a = (float) arrowTipX();
    const auto arrowBase = (float) arrowHeight;
    const auto half = (float) arrowHalfWidth;

    const juce::Rectangle<float> body (0.0f, below ? arrowBase : 0.0f, w, juce::jmax (h - arrowBase, 0.0f));

    juce::Path arrow;
    if (below)
        arrow.addTriangle (a - half, arrowBase, a + half, arrowBase, a, 0.0f);
    else
        arrow.addTriangle (a - half, h - arrowBase, a + half, h - arrowBase, a, h);

    g.setColour (Theme::background);
    g.fillRoundedRectangle (body, windowCorner);
    g.fillPath (arrow);

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.drawRoundedRectangle (body, windowCorner, 1.0f);
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
}
