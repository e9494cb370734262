#pragma once

#include "vocabulary/ParamIDs.h"

#include <juce_data_structures/juce_data_structures.h>

// Names in the state tree besides the parameters. Stored in host projects and preset files.
namespace StateIds
{
// A parameter's child of the root, as JUCE's parameter state writes it: its ID and its value in
// the parameter's own units.
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier paramId { "id" };
inline const juce::Identifier paramValue { "value" };

// Root properties that belong to one plug-in instance, not to the sound.
inline const juce::Identifier uiScalePercent { "uiScalePercent" };
inline const juce::Identifier currentPreset { "currentPreset" };
inline const juce::Identifier stfuOnPresetChange { "stfuOnPresetChange" };

// Root properties that are bookkeeping rather than user edits: changing one does not modify
// the preset or open an undo step.
inline bool isBookkeepingProperty (const juce::Identifier& property)
{
    return property == uiScalePercent || property == currentPreset || property == stfuOnPresetChange
        || property == ParamIDs::stateVersion;
}
} // namespace StateIds
