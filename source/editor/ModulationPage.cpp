#include "editor/ModulationPage.h"

#include "editor/PageLayout.h"
#include "editor/Theme.h"

ModulationPage::ModulationPage (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
{
    forwardHeaderCallbacks (header, *this);
    addAndMakeVisible (header);
}

void ModulationPage::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);
}

void ModulationPage::resized()
{
    header.setBounds (PageLayout::headerBounds (getWidth()));
}
