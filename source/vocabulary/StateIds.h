#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <array>

// Every name the plug-in stores besides the parameter IDs: in the state tree (host projects),
// in preset files and in the settings file. Stored files depend on them: never change one.
namespace StateIds
{
//============================================================================== the state tree
// The root of the state tree, as the processor's parameter state creates it.
inline const juce::Identifier root { "PARAMETERS" };

// A parameter's child of the root, as JUCE's parameter state writes it: its ID and its value in
// the parameter's own units.
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier paramId { "id" };
inline const juce::Identifier paramValue { "value" };

// The format version of the state, a root property.
inline const juce::Identifier stateVersion { "stateVersion" };

// Root properties that belong to one plug-in instance, not to the sound.
inline const juce::Identifier uiScalePercent { "uiScalePercent" };
inline const juce::Identifier currentPreset { "currentPreset" };
inline const juce::Identifier stfuOnPresetChange { "stfuOnPresetChange" };

// The child holding the modulation slots. A slot's properties are named
// paramID + "_lfo" + n + "_" + field, e.g. "size_lfo2_depth".
inline const juce::Identifier modMatrix { "MODMATRIX" };
inline constexpr const char* slotEnabled = "enabled";
inline constexpr const char* slotDepth = "depth";
inline constexpr const char* slotDir = "dir";

inline juce::String slotProperty (const juce::String& paramID, int lfo, const char* field)
{
    return paramID + "_lfo" + juce::String (lfo) + "_" + field;
}

// The child holding the LFOs' random-step tables, one property per step: "lfo1step0" .. "lfo4step15".
inline const juce::Identifier randomSteps { "RANDOMSTEPS" };

inline juce::String lfoStep (int lfo, int step)
{
    return "lfo" + juce::String (lfo) + "step" + juce::String (step);
}

// The instance's root properties: never saved in presets.
inline const std::array<juce::Identifier, 3> instanceProperties { uiScalePercent, currentPreset, stfuOnPresetChange };

// Root properties that are bookkeeping rather than user edits: changing one does not modify
// the preset or open an undo step.
inline bool isBookkeepingProperty (const juce::Identifier& property)
{
    return property == stateVersion
        || std::find (instanceProperties.begin(), instanceProperties.end(), property) != instanceProperties.end();
}

//============================================================================== preset files
// A preset file's root element (read ignoring case), holding the state tree as its first child
// element, and its flag marking the base preset ("1" or "0").
inline const juce::Identifier presetRoot { "QUORVEL_PRESET" };
inline const juce::Identifier presetBase { "base" };

//============================================================================== the settings file
// The root element of the settings file and its keys.
inline const juce::Identifier settingsRoot { "PROPERTIES" };
inline const juce::Identifier windowSize { "windowSizeGlobal" };
inline const juce::Identifier stfuOnLoad { "stfuOnLoadGlobal" };
// The version of the factory preset set last written into the preset folder (absent: none).
inline const juce::Identifier factoryPresetsInstalled { "factoryPresetsInstalled" };
} // namespace StateIds
