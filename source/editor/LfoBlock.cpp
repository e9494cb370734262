/*
 * Builds the parameter rows of one LFO and stacks them; each row is handed the shared state
 * itself, so no values pass through here.
 */
#include "editor/LfoBlock.h"

#include "vocabulary/ParamIDs.h"

LfoBlock::LfoBlock (juce::AudioProcessorValueTreeState& state, int lfoNumber)
    : lfo (lfoNumber),
      // No short names: the box itself shows the shape's name.
      shape (state, ParamIDs::lfoParam (lfoNumber, "Shape"), "shape", nullptr, {}),
      rate (state, lfoNumber, "rate"),
      depth (state, ParamIDs::lfoParam (lfoNumber, "Depth"), "depth", false, nullptr),
      phase (state, ParamIDs::lfoParam (lfoNumber, "Phase"), "phase", false, nullptr),
      chaos (state, ParamIDs::lfoParam (lfoNumber, "Chaos"), "chaos", false, nullptr),
      lag (state, ParamIDs::lfoParam (lfoNumber, "Lag"), "lag", true, nullptr)
{
    for (auto* row : std::initializer_list<juce::Component*> { &shape, &rate, &depth, &phase, &chaos, &lag })
        addAndMakeVisible (row);
}

void LfoBlock::resized()
{
    auto area = getLocalBounds();
    // Each strip is cut from what the last one left, so list order is screen order: shape at y 0,
    // rate at 26, lag at 130. Under 156 px of height the last rows shrink or vanish.
    for (auto* row : std::initializer_list<juce::Component*> { &shape, &rate, &depth, &phase, &chaos, &lag })
        row->setBounds (area.removeFromTop (rowHeight));
}
