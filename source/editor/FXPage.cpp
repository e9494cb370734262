#include "editor/FXPage.h"

#include "editor/PageLayout.h"
#include "editor/Theme.h"

FXPage::FXPage (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
{
    forwardHeaderCallbacks (header, *this);
    addAndMakeVisible (header);
}

void FXPage::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);
}

void FXPage::resized()
{
    header.setBounds (PageLayout::headerBounds (getWidth()));
}
