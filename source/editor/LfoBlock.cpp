#include "editor/LfoBlock.h"

#include "core/ParamIDs.h"
#include "editor/Theme.h"

void PendingParameterRow::paint (juce::Graphics& g)
{
    g.setColour (Theme::alabasterBase);
    g.setFont (Theme::fontOfHeight (12.0f));
    g.drawText (label, 0, 0, juce::jmin (getWidth(), 74), getHeight(), juce::Justification::centredLeft, true);
}

LfoBlock::LfoBlock (juce::AudioProcessorValueTreeState& state, int lfoNumber)
    : lfo (lfoNumber),
      shape (state, ParamIDs::lfoParam (lfoNumber, "Shape"), "shape"),
      rate (state, lfoNumber, "rate"),
      depth (state, ParamIDs::lfoParam (lfoNumber, "Depth"), "depth"),
      phase (state, ParamIDs::lfoParam (lfoNumber, "Phase"), "phase"),
      chaos (state, ParamIDs::lfoParam (lfoNumber, "Chaos"), "chaos"),
      lag (state, ParamIDs::lfoParam (lfoNumber, "Lag"), "lag")
{
    for (auto* row : std::initializer_list<juce::Component*> { &shape, &rate, &depth, &phase, &chaos, &lag })
        addAndMakeVisible (row);
}

void LfoBlock::resized()
{
    auto area = getLocalBounds();
    for (auto* row : std::initializer_list<juce::Component*> { &shape, &rate, &depth, &phase, &chaos, &lag })
        row->setBounds (area.removeFromTop (rowHeight));
}
