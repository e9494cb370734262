#pragma once

#include <juce_core/juce_core.h>

// Parameter identifiers (other stored names are in StateIds). The strings are stored in host
// projects and preset files, so they must never change.
namespace ParamIDs
{
inline const juce::String size { "size" };
inline const juce::String density { "density" };
inline const juce::String spray { "spray" };
inline const juce::String regen { "regen" };
inline const juce::String blend { "blend" };
inline const juce::String reverse { "reverse" };
inline const juce::String level { "level" };
inline const juce::String damp { "damp" };
inline const juce::String drive { "drive" };
inline const juce::String fall { "fall" };
inline const juce::String contentionMode { "contentionMode" };
inline const juce::String feedbackMode { "feedbackMode" };
inline const juce::String stfu { "stfu" };

// Appended after the LFOs' parameters, so the indices above never move.
inline const juce::String freeze { "freeze" };
inline const juce::String grainSync { "grainSync" };
inline const juce::String syncDiv { "syncDiv" };
inline const juce::String pitchSpread { "pitchSpread" };
inline const juce::String scale { "scale" };

constexpr int numLfos = 4;

// Suffixes of the eight per-LFO parameters, in layout order.
inline constexpr const char* lfoSuffixes[] { "Shape", "Rate", "Sync", "Div", "Depth", "Phase", "Chaos", "Lag" };

// "lfo" + n + suffix, e.g. lfoParam (2, "Rate") is "lfo2Rate".
inline juce::String lfoParam (int lfoNumber, const char* suffix)
{
    return "lfo" + juce::String (lfoNumber) + suffix;
}

// Steps in each LFO's random-step table.
constexpr int numRandomSteps = 16;
} // namespace ParamIDs
