/*
 * Builds the plug-in's parameters in their groups and answers what each one's default is. Small
 * factories make the parameters and attach the functions that turn values into text and back, and
 * one builder puts them together in a fixed order. Both the layout for the host and the table of
 * defaults come from that builder, so a range or default is written down once.
 */
#include "vocabulary/Parameters.h"

#include "vocabulary/ChoiceLists.h"
#include "vocabulary/ParamIDs.h"

#include <cmath>
#include <map>
#include <vector>

namespace Parameters
{
namespace detail
{
std::unique_ptr<juce::AudioParameterFloat> floatP (const juce::String& id,
                                                   const juce::String& name,
                                                   juce::NormalisableRange<float> range,
                                                   float defaultValue,
                                                   juce::AudioParameterFloatAttributes attributes)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint },
                                                        name,
                                                        range,
                                                        defaultValue,
                                                        std::move (attributes));
}

juce::String plainText (float value)
{
    // Two decimals at most, and none that are zero: "-3.5", "280", "0.01". The label follows.
    auto rounded = std::round ((double) value * 100.0) / 100.0;
    // Also true for negative zero: -0.004 rounds to -0.0, which compares equal to 0.0 and is
    // replaced by the positive one.
    if (rounded == 0.0)
        rounded = 0.0; // never "-0"
    // Zeros go first, then the point, so 280 runs "280.00", "280.", "280" and keeps the zero that
    // belongs to the number. Without the check for a point, a text such as "280" would shrink to
    // "28".
    auto text = juce::String (rounded, 2);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::AudioParameterFloatAttributes unit (const juce::String& label)
{
    // Reading text back takes the number at its start, so "280 ms" and "280" both give 280.
    return juce::AudioParameterFloatAttributes()
        .withLabel (label)
        .withStringFromValueFunction ([] (float value, int) { return plainText (value); })
        .withValueFromStringFunction ([] (const juce::String& text) { return (float) text.getDoubleValue(); });
}

// For values stored as fractions: 0.58 shows as "58 %", and typing 58 gives 0.58. The sign is part
// of the text, so no label is set. Only whole percents are shown, so 0.064 reads "6 %", and
// entering that text again stores 0.06.
juce::AudioParameterFloatAttributes pct()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int) {
            return juce::String (juce::roundToInt (value * 100.0f)) + " %";
        })
        .withValueFromStringFunction ([] (const juce::String& text) {
            // Divided in double: 10 * 0.01f rounds to the float below 0.1f.
            return (float) (text.getDoubleValue() / 100.0);
        });
}
} // namespace detail

namespace
{
using Range = juce::NormalisableRange<float>;

// The default is a position in choices, which is why callers can pass the ChoiceLists enum values:
// each enum follows the order of its table.
std::unique_ptr<juce::AudioParameterChoice> choiceP (const juce::String& id,
                                                     const juce::String& name,
                                                     const juce::StringArray& choices,
                                                     int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint },
                                                         name,
                                                         choices,
                                                         defaultIndex);
}

std::unique_ptr<juce::AudioParameterBool> boolP (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint }, name, defaultValue);
}

std::unique_ptr<juce::AudioProcessorParameterGroup> group (const juce::String& id, const juce::String& name)
{
    // The bar is the separator JUCE puts between the names of nested groups.
    return std::make_unique<juce::AudioProcessorParameterGroup> (id, name, "|");
}

using Groups = std::vector<std::unique_ptr<juce::AudioProcessorParameterGroup>>;

// Numbers start at 1, as in the stored ids. The order of the children must stay that of
// ParamIDs::lfoSuffixes, since it also sets their parameter indices.
void addLfoGroup (Groups& groups, int n)
{
    using namespace detail;
    const auto id = [n] (const char* suffix) { return ParamIDs::lfoParam (n, suffix); };
    // The suffix brings its own space: for LFO 2, " rate" gives "lfo 2 rate", next to the id
    // "lfo2Rate".
    const auto name = [n] (const char* suffix) { return "lfo " + juce::String (n) + suffix; };

    auto g = group ("lfo" + juce::String (n), "lfo " + juce::String (n));
    g->addChild (choiceP (id ("Shape"), name (" shape"), ChoiceLists::texts (ChoiceLists::lfoShapes), ChoiceLists::sine));
    // A skew below 1 gives low values more of the travel: the middle of this range is about 2 hz,
    // not 10.
    g->addChild (floatP (id ("Rate"), name (" rate"), Range (0.01f, 20.0f, 0.001f, 0.3f), 1.0f, unit ("hz")));
    g->addChild (boolP (id ("Sync"), name (" sync"), false));
    // Default "1/4": one cycle per beat.
    g->addChild (choiceP (id ("Div"), name (" division"), ChoiceLists::texts (ChoiceLists::lfoDivisions), 4));
    g->addChild (floatP (id ("Depth"), name (" depth"), Range (0.0f, 1.0f), 0.5f, pct()));
    g->addChild (floatP (id ("Phase"), name (" phase"), Range (0.0f, 360.0f), 0.0f, unit ("deg")));
    g->addChild (floatP (id ("Chaos"), name (" chaos"), Range (0.0f, 1.0f), 0.0f, pct()));
    g->addChild (floatP (id ("Lag"), name (" lag"), Range (-1.0f, 1.0f), 0.0f, pct()));
    groups.push_back (std::move (g));
}
// Makes new parameter objects on each call, owned by the returned groups. The order of the groups
// and of the children in them decides each parameter's index, so inserting or moving one shifts
// those after it.
Groups createGroups()
{
    using namespace detail;
    Groups groups;

    {
        auto g = group ("grain", "grain");
        // With this skew, half the travel is about 160 ms.
        g->addChild (floatP (ParamIDs::size, "size", Range (25.0f, 1000.0f, 0.01f, 0.35f), 280.0f, unit ("ms")));
        g->addChild (floatP (ParamIDs::density, "density", Range (1.0f, 300.0f, 0.01f, 0.35f), 60.0f, unit ("hz")));
        // An interval of 0 means no snapping; it is spelled out only to reach the skew after it.
        g->addChild (floatP (ParamIDs::spray, "spray", Range (0.0f, 1.0f, 0.0f, 0.35f), 0.5f, pct()));
        groups.push_back (std::move (g));
    }
    {
        auto g = group ("memory", "memory");
        g->addChild (floatP (ParamIDs::regen, "regen", Range (0.0f, 1.0f), 0.58f, pct()));
        g->addChild (floatP (ParamIDs::blend, "blend", Range (0.0f, 1.0f), 0.38f, pct()));
        g->addChild (floatP (ParamIDs::reverse, "reverse", Range (0.0f, 1.0f), 0.06f, pct()));
        g->addChild (choiceP (ParamIDs::feedbackMode, "feedback mode", ChoiceLists::texts (ChoiceLists::feedbackModes), ChoiceLists::overwrite));
        groups.push_back (std::move (g));
    }
    {
        auto g = group ("color", "color");
        g->addChild (floatP (ParamIDs::damp, "damp", Range (-1.0f, 1.0f), -0.42f, pct()));
        g->addChild (floatP (ParamIDs::drive, "drive", Range (0.0f, 1.0f), 0.1f, pct()));
        g->addChild (floatP (ParamIDs::fall, "fall", Range (-1.0f, 1.0f), 0.0f, pct()));
        g->addChild (choiceP (ParamIDs::contentionMode, "clip mode", ChoiceLists::texts (ChoiceLists::clipModes), ChoiceLists::limit));
        groups.push_back (std::move (g));
    }
    {
        auto g = group ("output", "output");
        g->addChild (floatP (ParamIDs::level, "level", Range (-24.0f, 12.0f), 0.0f, unit ("db")));
        g->addChild (boolP (ParamIDs::stfu, "stfu", false));
        groups.push_back (std::move (g));
    }

    // Thirteen parameters come before this, so LFO 1 takes indices 13 to 20 and LFO 4 ends at 44.
    // Raising numLfos would move freeze from 45 and everything after it.
    for (int n = 1; n <= ParamIDs::numLfos; ++n)
        addLfoGroup (groups, n);

    // Added after the LFOs, so every parameter before keeps its index in host projects.
    {
        auto g = group ("live", "freeze and sync");
        g->addChild (boolP (ParamIDs::freeze, "freeze", false));
        g->addChild (boolP (ParamIDs::grainSync, "grain sync", false));
        g->addChild (choiceP (ParamIDs::syncDiv, "sync division", ChoiceLists::texts (ChoiceLists::syncDivisions),
                              ChoiceLists::defaultSyncDivision));
        groups.push_back (std::move (g));
    }
    {
        auto g = group ("pitch", "pitch");
        g->addChild (floatP (ParamIDs::pitchSpread, "pitch spread", Range (0.0f, 24.0f), 0.0f, unit ("st")));
        g->addChild (choiceP (ParamIDs::scale, "scale", ChoiceLists::texts (ChoiceLists::scales), ChoiceLists::scaleOff));
        groups.push_back (std::move (g));
    }

    return groups;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    auto groups = createGroups();
    // The layout moves the groups out through these iterators, so the vector must not be const and
    // holds only null pointers afterwards.
    return { groups.begin(), groups.end() };
}

float defaultValue (const juce::String& parameterID)
{
    // Built on the first call from a temporary set of groups, which is gone once the values are
    // copied out. Later calls only search the map.
    static const std::map<juce::String, float> defaults = [] {
        std::map<juce::String, float> built;
        // JUCE keeps defaults normalised to 0..1, so each is converted back to its own units: size
        // gives about 280, a choice gives its index (4 for "lfo1Div") and a switch gives 0 or 1.
        // Passing true also collects parameters from nested groups.
        for (const auto& g : createGroups())
            for (auto* parameter : g->getParameters (true))
                if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
                    built.emplace (ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getDefaultValue()));
        return built;
    }();

    const auto found = defaults.find (parameterID);
    // An unknown id stops a debug build here. A release build returns 0, which callers can't tell
    // from a real default of 0, such as that of level.
    jassert (found != defaults.end());
    return found != defaults.end() ? found->second : 0.0f;
}
} // namespace Parameters
