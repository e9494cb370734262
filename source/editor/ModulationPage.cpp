/*
 * Shows one LFO at a time and names the parameters it modulates. Switching goes through
 * setSelectedLfo(), which marks the tab, shows that LFO's block, points the curve at it and
 * refreshes the routing text. Header clicks are passed on to the page's own callbacks. The matrix
 * is polled by a timer, so a routing changed elsewhere appears about a tenth of a second later
 * while the page is visible.
 */
#include "editor/ModulationPage.h"

#include "editor/Theme.h"
#include "modulation/RandomSteps.h"
#include "vocabulary/AssignableParams.h"
#include "vocabulary/ParamIDs.h"

namespace
{
// Vertical layout from the top of the design canvas.
constexpr int sideMargin = 18;
constexpr int topMargin = 16;
constexpr int bottomMargin = 12;
constexpr int headerHeight = 32;
constexpr int headerToTabs = 8;
constexpr int tabRowHeight = 24;
constexpr int tabInset = 2;
constexpr int tabGap = 6;
constexpr int tabsToDisplay = 24;
constexpr int displayHeight = 150;
constexpr int displayToBlock = 24;
constexpr int blockHeight = LfoBlock::rowHeight * LfoBlock::numRows;
constexpr int blockToRouting = 16;
constexpr int routingHeight = 26;

// Routing row: its label column, the room kept for the reset button, and the button itself.
constexpr int routingLabelWidth = 74;
constexpr int routingLabelGap = 8;
// Equals resetRightMargin + resetColumn, 20 + 50: the routing text ends where the button's column
// begins, so the three change together.
constexpr int resetReserve = 70;
constexpr int resetRightMargin = 20;
constexpr int resetColumn = 50;
constexpr int resetButtonHeight = 18;
} // namespace

ModulationPage::ModulationPage (juce::AudioProcessorValueTreeState& state, ModMatrix& matrix)
    : apvts (state), modMatrix (matrix), display (state)
{
    // The callbacks are tested at each click, so the owner may set them after construction or
    // leave them empty.
    header.onShowFx = [this] { if (onShowFx) onShowFx(); };
    header.onShowPresets = [this] { if (onShowPresets) onShowPresets(); };
    header.onShowModulation = [this] { if (onShowModulation) onShowModulation(); };
    header.onShowSettings = [this] { if (onShowSettings) onShowSettings(); };
    header.onPresetSelected = [this] (int index) { if (onPresetSelected) onPresetSelected (index); };

    for (int n = 1; n <= (int) tabs.size(); ++n)
        tabs[(size_t) (n - 1)].onClick = [this, n] { setSelectedLfo (n); };

    resetButton.justification = juce::Justification::centredRight;
    resetButton.onClick = [this] { resetSelectedLfo(); };

    addAndMakeVisible (header);
    addAndMakeVisible (display);
    addAndMakeVisible (resetButton);
    for (auto& tab : tabs)
        addAndMakeVisible (tab);

    // The blocks start hidden and must exist before setSelectedLfo() runs, as it reaches one for
    // each tab.
    for (int n = 1; n <= ParamIDs::numLfos; ++n)
    {
        blocks.push_back (std::make_unique<LfoBlock> (apvts, n));
        addChildComponent (*blocks.back());
    }

    setSelectedLfo (1);
    startTimer (routingPollIntervalMs);
}

ModulationPage::~ModulationPage()
{
    stopTimer();
}

void ModulationPage::setSelectedLfo (int n)
{
    // A number outside the range is pulled to the nearest LFO, 0 to LFO 1, so one tab and one
    // block end up selected.
    selectedLfo = juce::jlimit (1, ParamIDs::numLfos, n);

    for (int i = 1; i <= (int) tabs.size(); ++i)
    {
        auto& tab = tabs[(size_t) (i - 1)];
        tab.selected = i == selectedLfo;
        tab.repaint();
        blocks[(size_t) (i - 1)]->setVisible (i == selectedLfo);
    }

    display.lfoIndex = selectedLfo;
    display.repaint();

    // Remembered so that the next timer tick sees no change and does not repaint again.
    routingText = routingSummary();
    repaint();
}

juce::String ModulationPage::routingSummary() const
{
    juce::StringArray labels;
    for (const auto& entry : AssignableParams::all())
        if (modMatrix.getSlot (entry.id, selectedLfo).enabled)
            labels.add (entry.label);

    return labels.isEmpty() ? juce::String ("--") : labels.joinIntoString (", ");
}

void ModulationPage::resetSelectedLfo()
{
    const auto n = selectedLfo;

    // One gesture per parameter, as a host expects from a control.
    for (const auto* suffix : ParamIDs::lfoSuffixes)
    {
        if (auto* parameter = apvts.getParameter (ParamIDs::lfoParam (n, suffix)))
        {
            parameter->beginChangeGesture();
            // Default and new value are both in the normalised 0..1 range, so nothing is
            // converted.
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }

    RandomSteps::reset (apvts, n);
}

void ModulationPage::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.setFont (Theme::fontOfHeight (11.0f));

    // The text stops short of the reset button.
    auto text = routingArea.withTrimmedRight (juce::jmin (routingArea.getWidth(), resetReserve));
    g.drawText ("routing", text.removeFromLeft (routingLabelWidth), juce::Justification::centredLeft, true);
    text.removeFromLeft (routingLabelGap);
    // Built afresh rather than taken from routingText, which serves as the timer's comparison.
    g.drawText (routingSummary(), text, juce::Justification::centredLeft, true);
}

void ModulationPage::resized()
{
    const auto width = juce::jmax (getWidth() - 2 * sideMargin, 0);
    auto y = topMargin;
    auto remaining = juce::jmax (getHeight() - topMargin - bottomMargin, 0);

    // Each band takes what it asks for, or what is left of the height.
    const auto skip = [&] (int height) {
        // With 20 px left, a request for 24 gets 20 and later ones get 0, so bands shrink to
        // nothing instead of running past the bottom margin.
        height = juce::jmin (height, remaining);
        y += height;
        remaining -= height;
        return height;
    };
    const auto take = [&] (int height) {
        // Saved first, because skip() moves y on.
        const auto top = y;
        return juce::Rectangle<int> (sideMargin, top, width, skip (height));
    };

    header.setBounds (take (headerHeight));
    skip (headerToTabs);

    const auto tabRow = take (tabRowHeight).reduced (0, tabInset);
    const auto totalTabWidth = juce::jmax (getWidth() - 2 * sideMargin - 3 * tabGap, 0);
    const auto numTabs = (int) tabs.size();
    for (int i = 0; i < numTabs; ++i)
    {
        // Both edges are rounded from the total, so the widths add up to it with no pixel left
        // over: four tabs over 306 px get 76, 77, 76 and 77.
        const auto left = i * totalTabWidth / numTabs;
        const auto right = (i + 1) * totalTabWidth / numTabs;
        tabs[(size_t) i].setBounds (sideMargin + left + tabGap * i, tabRow.getY(), right - left, tabRow.getHeight());
    }

    skip (tabsToDisplay);
    display.setBounds (take (displayHeight));

    skip (displayToBlock);
    const auto blockArea = take (blockHeight);
    // The blocks share one area and only the selected one is visible, so switching LFOs needs no
    // new layout.
    for (auto& block : blocks)
        block->setBounds (blockArea);

    skip (blockToRouting);
    routingArea = take (routingHeight);

    const auto resetArea = routingArea.withTrimmedRight (resetRightMargin).removeFromRight (resetColumn);
    resetButton.setBounds (juce::Rectangle<int> (resetColumn, resetButtonHeight).withCentre (resetArea.getCentre()));
}

void ModulationPage::timerCallback()
{
    if (! isVisible())
        return;

    // Compares the finished text, so a tick causes a repaint only when the list of labels has
    // changed.
    const auto summary = routingSummary();
    if (summary != routingText)
    {
        routingText = summary;
        repaint();
    }
}
