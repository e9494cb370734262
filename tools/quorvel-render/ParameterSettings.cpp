/*
 * Turns parameter settings written as text into normalised values, and fills a processor with
 * demanding settings for load tests. read finds the parameter and picks a parser by its type:
 * choice, switch or number. apply is read followed by setting the value, and applyHeaviest and
 * applyHeaviestScattered send their fixed settings through it, then write modulation slots into
 * the state tree. Errors travel as text: a parser fills the error string and returns nullopt, and
 * apply returns that string, empty on success.
 */
#include "ParameterSettings.h"

#include "modulation/ModMatrix.h"
#include "vocabulary/AssignableParams.h"

#include "RenderArguments.h"

#include "vocabulary/ParamIDs.h"

#include <cmath>

namespace ParameterSettings
{
namespace
{

juce::String quoted (const juce::String& s) { return "'" + s + "'"; }

bool showsPercent (juce::RangedAudioParameter& param)
{
    // Judged by how the parameter prints its current value, so a 0 to 1 parameter that displays
    // "50%" counts even when its label is empty.
    return param.getText (param.getValue(), 0).trim().endsWith ("%");
}

juce::String formatNumber (double value)
{
    // Enough digits for the ranges used here, without trailing zeros.
    auto text = juce::String (value, 4);
    // "20.0000" loses its zeros and then its point to become "20". Without the check for a point,
    // a text such as "100" would shrink to "1".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String rangeText (juce::RangedAudioParameter& param)
{
    const auto& range = param.getNormalisableRange();
    auto text = formatNumber (range.start) + " to " + formatNumber (range.end);
    if (param.getLabel().isNotEmpty())
        text << " " << param.getLabel();
    // The bounds are multiplied by 100 to match the percent form numberValue accepts: a range of 0
    // to 1 also reads "0 % to 100 %".
    if (showsPercent (param))
        text << " (or " << formatNumber (range.start * 100.0) << " % to " << formatNumber (range.end * 100.0) << " %)";
    return text;
}

// Splits "500 ms" into 500 and "ms"; nullopt when the text does not start with a number.
std::optional<std::pair<double, juce::String>> splitLeadingNumber (const juce::String& text)
{
    // Takes the longest run of characters a number may contain and leaves the verdict to
    // parseNumber. "1e3 ms" splits into 1000 and "ms"; in "3eV" the trailing e is handed back,
    // giving 3 and "eV".
    int end = 0;
    while (end < text.length() && juce::String ("0123456789+-.eE").containsChar (text[end]))
        ++end;

    // "e" ends a number only when digits follow it; otherwise it starts the unit.
    while (end > 0 && (text[end - 1] == 'e' || text[end - 1] == 'E'))
        --end;

    const auto number = RenderArguments::parseNumber (text.substring (0, end));
    if (! number)
        return std::nullopt;
    return std::make_pair (*number, text.substring (end).trim());
}

// The plain values below are in the parameter's own units (a choice's index, 0 or 1 for a switch).
std::optional<float> choiceValue (juce::AudioParameterChoice& param, const juce::String& id, const juce::String& text, juce::String& error)
{
    // Texts first: "1" on a division is the choice named 1, not index 1.
    for (int i = 0; i < param.choices.size(); ++i)
        if (param.choices[i].equalsIgnoreCase (text))
            return (float) i;

    // An index must be whole and in range: with five choices, "2" selects the third, while "2.5"
    // and "5" are errors.
    if (const auto index = RenderArguments::parseNumber (text))
        if (*index == std::floor (*index) && *index >= 0.0 && *index < (double) param.choices.size())
            return (float) *index;

    error = "bad value " + quoted (text) + " for " + id + ": expected one of " + param.choices.joinIntoString (", ");
    return std::nullopt;
}

std::optional<float> switchValue (const juce::String& id, const juce::String& text, juce::String& error)
{
    // Lower-casing first makes "ON" and "True" work too.
    const auto t = text.toLowerCase();
    if (t == "on" || t == "true" || t == "yes" || t == "1")
        return 1.0f;
    if (t == "off" || t == "false" || t == "no" || t == "0")
        return 0.0f;

    error = "bad value " + quoted (text) + " for " + id + ": expected on or off";
    return std::nullopt;
}

std::optional<float> numberValue (juce::RangedAudioParameter& param, const juce::String& id, const juce::String& text, juce::String& error)
{
    const auto expected = ": expected " + rangeText (param);
    const auto split = splitLeadingNumber (text);
    if (! split)
    {
        error = "bad value " + quoted (text) + " for " + id + expected;
        return std::nullopt;
    }

    auto value = split->first;
    const auto& unit = split->second;

    // A bare number or one followed by the parameter's label is taken as it stands. This comes
    // before the percent case, so a parameter whose label is itself "%" is not scaled by 0.01.
    if (unit.isEmpty() || (param.getLabel().isNotEmpty() && unit.equalsIgnoreCase (param.getLabel())))
    {
        // already in the parameter's own units
    }
    else if (unit == "%" && showsPercent (param))
    {
        // "50 %" becomes 0.5. A plain "50" is not converted, so on a 0 to 1 range it is reported
        // as out of range.
        value *= 0.01;
    }
    else
    {
        error = "bad value " + quoted (text) + " for " + id + expected;
        return std::nullopt;
    }

    const auto& range = param.getNormalisableRange();
    // The bounds are floats and the value is a double: an end of 0.9f is really about 0.89999998,
    // so a typed 0.9 lies just above it. The tolerance, 0.0000009 for a range of 0 to 0.9, lets it
    // pass, and the clamp below brings it back onto the bound.
    const auto tolerance = 1.0e-6 * (double) (range.end - range.start);
    if (value < (double) range.start - tolerance || value > (double) range.end + tolerance)
    {
        error = "value " + quoted (text) + " for " + id + " is out of range" + expected;
        return std::nullopt;
    }

    return (float) juce::jlimit ((double) range.start, (double) range.end, value);
}
} // namespace

// The match is exact, including case. The processor keeps ownership of the returned parameter;
// nullptr means no ranged parameter has this ID.
juce::RangedAudioParameter* find (juce::AudioProcessor& processor, const juce::String& parameterID)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == parameterID)
                return ranged;
    return nullptr;
}

// Parses without changing the processor, so a caller can check a setting before anything is
// applied. On failure error holds one line of text and the result is nullopt.
std::optional<Value> read (juce::AudioProcessor& processor, const juce::String& parameterID, const juce::String& value, juce::String& error)
{
    auto* param = find (processor, parameterID);
    if (param == nullptr)
    {
        // This message stands unless the loop finds an ID that differs only in case, which then
        // replaces it with a suggestion.
        error = "unknown parameter " + quoted (parameterID) + " (--list-params lists them)";
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID().equalsIgnoreCase (parameterID))
                    error = "unknown parameter " + quoted (parameterID) + " (did you mean " + ranged->getParameterID() + "?)";
        return std::nullopt;
    }

    // Trimming comes first, so a value of nothing but spaces is reported as missing. Choices and
    // switches are ranged parameters as well, so they must be tested before the numeric fallback.
    const auto text = value.trim();
    std::optional<float> plain;
    if (text.isEmpty())
        error = "no value given for " + parameterID;
    else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        plain = choiceValue (*choice, parameterID, text, error);
    else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
        plain = switchValue (parameterID, text, error);
    else
        plain = numberValue (*param, parameterID, text, error);

    if (! plain)
        return std::nullopt;
    // Clears whatever the caller's string held before, so an empty error goes with a returned
    // value.
    error.clear();
    // The parsers return plain units, while setValueNotifyingHost expects 0 to 1: index 2 of five
    // choices becomes 0.5.
    return Value { param, param->convertTo0to1 (*plain) };
}

juce::String apply (juce::AudioProcessor& processor, const juce::String& parameterID, const juce::String& value)
{
    juce::String error;
    // When read fails, the parameter keeps its old value and the error goes back to the caller.
    if (const auto parsed = read (processor, parameterID, value, error))
        parsed->parameter->setValueNotifyingHost (parsed->normalised);
    return error;
}

void writeModulationSlot (juce::ValueTree& state, const juce::String& parameterID, int lfo,
                          float depth, int direction, juce::UndoManager* undoManager)
{
    // direction is cast unchecked, so it must be the number of a ModDirection value, as in
    // applyHeaviest.
    ModMatrix::setSlot (state, parameterID, lfo, { true, depth, static_cast<ModDirection> (direction) }, undoManager);
}

const juce::StringArray& modulatableIDs()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const juce::StringArray ids = [] {
        juce::StringArray list;
        for (const auto& entry : AssignableParams::all())
            list.add (entry.id);
        return list;
    }();
    return ids;
}

void applyHeaviest (juce::AudioProcessor& processor, juce::ValueTree& state)
{
    // The values are written as a user would type them, so choices go by name and numbers are in
    // the parameter's own units.
    static const std::pair<const char*, const char*> settings[] = {
        { "size", "1000" },
        { "density", "300" },
        { "fall", "1" },
        { "reverse", "0.5" },
        { "drive", "1" },
        { "contentionMode", "fold" },
        { "regen", "1" },
        { "spray", "1" },
        { "lfo1Rate", "20" },
        { "lfo2Shape", "triangle" },
        { "lfo3Shape", "square" },
        { "lfo4Shape", "random" },
        { "lfo1Chaos", "1" },
        { "lfo2Chaos", "1" },
        { "lfo3Chaos", "1" },
        { "lfo4Chaos", "1" },
        { "lfo1Depth", "1" },
        { "lfo2Depth", "1" },
        { "lfo3Depth", "1" },
        { "lfo4Depth", "1" },
    };

    // A setting that read rejects is skipped and the rest still go in. jassertquiet reports it in
    // debug builds only, so the table has to be kept in step with the processor's IDs, choice
    // names and ranges.
    for (const auto& [id, value] : settings)
    {
        const auto error = apply (processor, id, value);
        jassertquiet (error.isEmpty());
    }

    // Upward routings: parameters set to their maximum stay there, so the grain load stays at
    // its worst while every slot is still evaluated. Bipolar routings would swing density and
    // size down to their minimum half of the time and leave a few dozen grains alive.
    for (const auto& id : modulatableIDs())
        for (int lfo = 1; lfo <= ModMatrix::numSlots; ++lfo)
            writeModulationSlot (state, id, lfo, 1.0f, (int) ModDirection::up);
}

void applyHeaviestScattered (juce::AudioProcessor& processor, juce::ValueTree& state)
{
    // Has to run first: it sets fall to 1 and may route modulation to it, and the steps below
    // override both.
    applyHeaviest (processor, state);

    // At fall 1 a one-second grain has to start four seconds back to stay behind the write
    // head, which leaves spray no room: every grain starts at the same distance. At fall 0,
    // unmodulated, spray 1 spreads the starts from one to four seconds back.
    const auto error = apply (processor, "fall", "0");
    jassertquiet (error.isEmpty());
    // Setting fall to 0 is not enough while upward routings could raise it again, so its slots,
    // numbered from 1, are overwritten with default ones.
    for (int lfo = 1; lfo <= ModMatrix::numSlots; ++lfo)
        ModMatrix::setSlot (state, "fall", lfo, ModMatrix::Slot {}, nullptr);
}

// Builds one line per ranged parameter, in the processor's own order: padded ID, accepted values,
// default, and display name in brackets. Other parameters are left out, as find cannot return them
// either.
juce::String describeAll (juce::AudioProcessor& processor)
{
    juce::String text;
    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;

        text << param->getParameterID().paddedRight (' ', 16) << " ";

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
            text << "one of " << choice->choices.joinIntoString (", ");
        else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
            text << "on or off";
        else
            text << rangeText (*param);

        // getDefaultValue is already normalised, which is what getText takes, so no conversion is
        // needed. The label is added separately.
        auto defaultText = param->getText (param->getDefaultValue(), 0);
        if (param->getLabel().isNotEmpty())
            defaultText << " " << param->getLabel();
        text << "; default " << defaultText << "  [" << param->getName (64) << "]\n";
    }
    return text;
}
} // namespace ParameterSettings
