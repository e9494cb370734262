/*
 * Builds the effect page as one column of rows under a header, with the memory view at the bottom.
 * The constructor binds the rows to their parameters and starts a timer; resized() then cuts a
 * single rectangle from the top down, giving the rows their bounds and recording the titles in
 * groups, which paint() draws. Timer ticks repaint the whole page, children included, so that the
 * rows redraw their modulated values. The rows keep references to the parameter tree and the
 * matrix, so both must outlive the page.
 */
#include "editor/FXPage.h"

#include "editor/Theme.h"
#include "vocabulary/ChoiceLists.h"
#include "vocabulary/ParamIDs.h"

namespace
{
constexpr int sideMargin = 18;
constexpr int topMargin = 16;
constexpr int bottomMargin = 12;
constexpr int headerHeight = 32;
constexpr int headerGap = 8;
constexpr int titleHeight = 22;
constexpr int rowHeight = 26;
constexpr int stfuWidth = 50;
constexpr int stfuHeight = 18;
constexpr int timerIntervalMs = 33;
constexpr int memoryViewGap = 10;
} // namespace

FXPage::FXPage (juce::AudioProcessorValueTreeState& apvts, ModMatrix& matrix, MemoryViewSource* memorySource)
    : sizeSlider (apvts, ParamIDs::size, "size", false, &matrix),
      densitySlider (apvts, ParamIDs::density, "density", false, &matrix),
      spraySlider (apvts, ParamIDs::spray, "spray", false, &matrix),
      regenSlider (apvts, ParamIDs::regen, "regen", false, &matrix),
      blendSlider (apvts, ParamIDs::blend, "blend", false, &matrix),
      reverseSlider (apvts, ParamIDs::reverse, "reverse", false, &matrix),
      levelSlider (apvts, ParamIDs::level, "level", false, &matrix),
      feedbackRow (apvts, ParamIDs::feedbackMode, "feedback", &matrix, ChoiceLists::shortTexts (ChoiceLists::feedbackModes)),
      dampSlider (apvts, ParamIDs::damp, "damp", true, &matrix),
      driveSlider (apvts, ParamIDs::drive, "drive", false, &matrix),
      fallSlider (apvts, ParamIDs::fall, "fall", true, &matrix),
      clipRow (apvts, ParamIDs::contentionMode, "clip", &matrix, ChoiceLists::shortTexts (ChoiceLists::clipModes)),
      stfuButton ("stfu"),
      freezeRow (apvts, ParamIDs::freeze, "freeze", nullptr, { "off", "on" }),
      grainSyncRow (apvts, ParamIDs::grainSync, "grain sync", nullptr, { "off", "on" }),
      syncDivRow (apvts, ParamIDs::syncDiv, "sync division", nullptr, ChoiceLists::texts (ChoiceLists::syncDivisions)),
      pitchSpreadSlider (apvts, ParamIDs::pitchSpread, "pitch spread", false, nullptr),
      scaleRow (apvts, ParamIDs::scale, "scale", nullptr, ChoiceLists::shortTexts (ChoiceLists::scales)),
      memoryView (memorySource),
      modMatrix (&matrix)
{
    stfuButton.justification = juce::Justification::centredRight;

    // The element type is spelled out because the list mixes pointers to different classes, from
    // which no common type could be deduced.
    for (auto* child : std::initializer_list<juce::Component*> { &header, &sizeSlider, &densitySlider, &spraySlider,
                                                                 &regenSlider, &blendSlider, &reverseSlider, &levelSlider,
                                                                 &feedbackRow, &dampSlider, &driveSlider, &fallSlider,
                                                                 &clipRow, &stfuButton, &freezeRow, &grainSyncRow,
                                                                 &syncDivRow, &pitchSpreadSlider, &scaleRow, &memoryView })
        addAndMakeVisible (child);

    // The forwarding lambdas look at the page's callbacks when a click arrives, so the owner may
    // assign them after construction.
    forwardHeaderCallbacks (header, *this);

    // The button asks the processor for a memory clear; it never writes the stfu parameter.
    stfuButton.onClick = [this] {
        if (onSilence)
            onSilence();
    };

    startTimer (timerIntervalMs);
}

FXPage::~FXPage()
{
    // Stopped before the members are destroyed, so that no tick can reach a half-destroyed page.
    stopTimer();
}

void FXPage::layoutGroup (juce::Rectangle<int>& area, const juce::String& title, std::initializer_list<juce::Component*> rows)
{
    // When height runs out, later entries get what is left, down to 0: with 40 px the title takes
    // 22, the first row 18 and the next rows nothing.
    groups.emplace_back (area.removeFromTop (juce::jmin (area.getHeight(), titleHeight)), title);

    for (auto* row : rows)
        row->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), rowHeight)));
}

void FXPage::resized()
{
    // Layout appends the titles, so without this a second resize would leave the old ones to be
    // painted as well.
    groups.clear();

    juce::Rectangle<int> area (sideMargin, 0, juce::jmax (getWidth() - 2 * sideMargin, 0), getHeight());
    area.removeFromTop (juce::jmin (area.getHeight(), topMargin));
    area.removeFromBottom (juce::jmin (area.getHeight(), bottomMargin));

    header.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), headerHeight)));
    area.removeFromTop (juce::jmin (area.getHeight(), headerGap));

    layoutGroup (area, "grain", { &sizeSlider, &densitySlider, &spraySlider });
    layoutGroup (area, "memory", { &regenSlider, &blendSlider, &reverseSlider, &feedbackRow });
    layoutGroup (area, "color", { &dampSlider, &driveSlider, &fallSlider, &clipRow });

    // The output title shares its row with the button, which sits over the rows' value column.
    const auto t = juce::jmin (area.getHeight(), titleHeight);
    // Follows the column arithmetic of HSlider. In an area 364 px wide, o is 344 and u is 50, so
    // the button starts 294 px in, exactly where the value texts begin.
    const auto o = area.getWidth() - juce::jmin (area.getWidth(), HSlider::squareWidth);
    const auto u = juce::jmin (o, HSlider::valueWidth);
    stfuButton.setBounds (area.getX() + o - u - (stfuWidth - u) / 2, area.getY() + (t - stfuHeight) / 2, stfuWidth, stfuHeight);
    groups.emplace_back (juce::Rectangle<int> (area.getX(), area.getY(), o - u, t), "output");
    area.removeFromTop (t);

    levelSlider.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), rowHeight)));

    layoutGroup (area, "freeze and sync", { &freezeRow, &grainSyncRow, &syncDivRow });
    layoutGroup (area, "pitch", { &pitchSpreadSlider, &scaleRow });

    // With enough height the rows above end at y = 630, so the memory view starts at 640.
    area.removeFromTop (juce::jmin (area.getHeight(), memoryViewGap));
    memoryView.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), MemoryView::designHeight)));
}

void FXPage::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.setFont (Theme::fontOfHeight (11.0f));
    for (const auto& [bounds, title] : groups)
        g.drawText (title, bounds, juce::Justification::centredLeft, true);
}

void FXPage::timerCallback()
{
    // A hidden page leaves wasModulated as it was, so modulation that ended in the meantime still
    // gets its closing repaint once the page shows again.
    if (! isVisible())
        return;

    // The one repaint after the last modulation is disabled wipes the dots and brings back the
    // plain values.
    const auto m = modMatrix->anyEnabled();
    if (m || wasModulated)
        repaint();
    wasModulated = m;
}
