/*
 * Compares a newly built processor with a parameter list written out by hand, so a shifted index,
 * changed range, default or text makes a test fail. expectedRows builds that list, and the
 * ParameterTable fixture gives each test its own processor. The first test walks the rows by
 * index; the later ones check groups, choice lists, exact defaults and the conversion between text
 * and value in both directions. Values are written in plain units and converted to the 0 to 1
 * range where the parameter calls need it. The last two tests need no processor and pin the
 * strings that parameter ids and stored state are built from.
 */
#include "plugin/PluginProcessor.h"
#include "vocabulary/ChoiceLists.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/Parameters.h"
#include "vocabulary/StateIds.h"

#include <gtest/gtest.h>

namespace
{
// Picks the JUCE parameter class a row is cast to, and with it which of the row's numbers are
// compared.
enum class Kind
{
    floating,
    choice,
    boolean
};

// One expected parameter. The text members are plain pointers, so what they point to must outlive
// the row: string literals do, and generated text has to go through keep in expectedRows.
struct Row
{
    // Position in processor.getParameters(), not the position inside a group.
    int index;
    const char* id;
    const char* name;
    const char* group;
    Kind kind;
    // Plain units, not normalised. Floating rows compare all five numbers. Choice rows use max as
    // the last index, so max 5 means six entries, and defaultValue as the selected index. Boolean
    // rows compare the default alone.
    float min, max, interval, skew, defaultValue;
    const char* label;
    const char* defaultText; // text of the default value as the host shows it
};

// Lists the thirteen fixed parameters first, then generates eight rows for each of four LFOs, then
// appends the last five: 13 + 32 + 5 = 50.
std::vector<Row> expectedRows()
{
    std::vector<Row> rows {
        { 0, "size", "size", "grain", Kind::floating, 25, 1000, 0.01f, 0.35f, 280, "ms", "280" },
        { 1, "density", "density", "grain", Kind::floating, 1, 300, 0.01f, 0.35f, 60, "hz", "60" },
        { 2, "spray", "spray", "grain", Kind::floating, 0, 1, 0, 0.35f, 0.5f, "", "50 %" },
        { 3, "regen", "regen", "memory", Kind::floating, 0, 1, 0, 1, 0.58f, "", "58 %" },
        { 4, "blend", "blend", "memory", Kind::floating, 0, 1, 0, 1, 0.38f, "", "38 %" },
        { 5, "reverse", "reverse", "memory", Kind::floating, 0, 1, 0, 1, 0.06f, "", "6 %" },
        { 6, "feedbackMode", "feedback mode", "memory", Kind::choice, 0, 1, 1, 1, 0, "", "overwrite" },
        { 7, "damp", "damp", "color", Kind::floating, -1, 1, 0, 1, -0.42f, "", "-42 %" },
        { 8, "drive", "drive", "color", Kind::floating, 0, 1, 0, 1, 0.1f, "", "10 %" },
        { 9, "fall", "fall", "color", Kind::floating, -1, 1, 0, 1, 0, "", "0 %" },
        { 10, "contentionMode", "clip mode", "color", Kind::choice, 0, 2, 1, 1, 0, "", "limit" },
        { 11, "level", "level", "output", Kind::floating, -24, 12, 0, 1, 0, "db", "0" },
        { 12, "stfu", "stfu", "output", Kind::boolean, 0, 1, 1, 1, 0, "", "Off" },
    };

    static std::vector<std::string> strings; // keeps the generated c-strings alive
    // Each call adds 68 strings, 17 per LFO (eight ids, eight names, one group). The capacity must
    // stay ahead of the total, because a reallocation moves the strings and pointers to short
    // ones, stored inside the string object, would dangle.
    strings.reserve (200);
    // Stores the text and returns a pointer into the stored copy; a pointer into the temporary
    // juce::String would be dead by the time the row is read.
    const auto keep = [] (juce::String s) { strings.push_back (s.toStdString()); return strings.back().c_str(); };

    for (int n = 1; n <= 4; ++n)
    {
        // LFO 1 starts at 13, right after stfu at 12, and LFO 4 at 13 + 8 * 3 = 37. Its last row
        // is 44, which is why the appended rows start at 45.
        const auto base = 13 + 8 * (n - 1);
        const auto id = [&] (const char* suffix) { return keep ("lfo" + juce::String (n) + suffix); };
        // Names have a space before the number and the suffix brings its own, giving "lfo 1
        // shape", while the id of the same parameter is "lfo1Shape".
        const auto name = [&] (const char* suffix) { return keep ("lfo " + juce::String (n) + suffix); };
        const auto group = keep ("lfo" + juce::String (n));
        rows.push_back ({ base + 0, id ("Shape"), name (" shape"), group, Kind::choice, 0, 4, 1, 1, 0, "", "sine" });
        rows.push_back ({ base + 1, id ("Rate"), name (" rate"), group, Kind::floating, 0.01f, 20, 0.001f, 0.3f, 1, "hz", "1" });
        rows.push_back ({ base + 2, id ("Sync"), name (" sync"), group, Kind::boolean, 0, 1, 1, 1, 0, "", "Off" });
        // Index 4 of this twelve-entry list is "1/4". The syncDiv row below also defaults to 4,
        // but its list has triplets in between, so there 4 means "1/16".
        rows.push_back ({ base + 3, id ("Div"), name (" division"), group, Kind::choice, 0, 11, 1, 1, 4, "", "1/4" });
        rows.push_back ({ base + 4, id ("Depth"), name (" depth"), group, Kind::floating, 0, 1, 0, 1, 0.5f, "", "50 %" });
        rows.push_back ({ base + 5, id ("Phase"), name (" phase"), group, Kind::floating, 0, 360, 0, 1, 0, "deg", "0" });
        rows.push_back ({ base + 6, id ("Chaos"), name (" chaos"), group, Kind::floating, 0, 1, 0, 1, 0, "", "0 %" });
        rows.push_back ({ base + 7, id ("Lag"), name (" lag"), group, Kind::floating, -1, 1, 0, 1, 0, "", "0 %" });
    }

    // Appended after the LFOs: the indices before never move.
    rows.push_back ({ 45, "freeze", "freeze", "live", Kind::boolean, 0, 1, 1, 1, 0, "", "Off" });
    rows.push_back ({ 46, "grainSync", "grain sync", "live", Kind::boolean, 0, 1, 1, 1, 0, "", "Off" });
    rows.push_back ({ 47, "syncDiv", "sync division", "live", Kind::choice, 0, 10, 1, 1, 4, "", "1/16" });
    rows.push_back ({ 48, "pitchSpread", "pitch spread", "pitch", Kind::floating, 0, 24, 0, 1, 0, "st", "0" });
    rows.push_back ({ 49, "scale", "scale", "pitch", Kind::choice, 0, 5, 1, 1, 0, "", "off" });
    return rows;
}

// Searches the direct parameters of the direct subgroups; false turns recursion off in both calls.
// A parameter placed at the root or in a nested group gives an empty string, which matches no
// row's group.
juce::String groupIdOf (const juce::AudioProcessorParameterGroup& root, juce::AudioProcessorParameter* param)
{
    for (auto* sub : root.getSubgroups (false))
        for (auto* p : sub->getParameters (false))
            if (p == param)
                return sub->getID();
    return {};
}

// GoogleTest builds a new fixture for each test, so every test starts with a processor at its
// defaults and may change it without affecting the next one.
class ParameterTable : public ::testing::Test
{
protected:
    QuorvelAudioProcessor processor;
};
} // namespace

TEST_F (ParameterTable, every_parameter_matches_its_row)
{
    const auto& params = processor.getParameters();
    const auto rows = expectedRows();
    // Both sizes are asserted before the loop, so no row indexes past the end and no parameter
    // goes without a row.
    ASSERT_EQ (params.size(), 50);
    ASSERT_EQ (rows.size(), 50u);

    for (const auto& row : rows)
    {
        // Adds the parameter id to each failure below, which would otherwise not say which of the
        // 50 rows it came from.
        SCOPED_TRACE (row.id);
        auto* param = params[row.index];
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
        ASSERT_NE (withId, nullptr);

        EXPECT_EQ (withId->getParameterID(), juce::String (row.id));
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (param->getName (100), juce::String (row.name));
        EXPECT_EQ (param->getLabel(), juce::String (row.label));
        EXPECT_EQ (groupIdOf (processor.getParameterTree(), param), juce::String (row.group));
        // Relies on the processor being untouched: the current value is still the default, so its
        // text must be the default text.
        EXPECT_EQ (param->getCurrentValueAsText(), juce::String (row.defaultText));
        EXPECT_TRUE (param->isAutomatable());

        // A null cast means the parameter is of another kind than the row says. ASSERT then ends
        // the whole test, since the checks after it dereference the pointer.
        switch (row.kind)
        {
            case Kind::floating:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (param);
                ASSERT_NE (f, nullptr);
                EXPECT_FLOAT_EQ (f->range.start, row.min);
                EXPECT_FLOAT_EQ (f->range.end, row.max);
                EXPECT_FLOAT_EQ (f->range.interval, row.interval);
                EXPECT_FLOAT_EQ (f->range.skew, row.skew);
                EXPECT_FALSE (f->range.symmetricSkew);
                EXPECT_EQ (f->get(), row.defaultValue); // exact: the defaults are stored as floats
                break;
            }
            case Kind::choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (param);
                ASSERT_NE (c, nullptr);
                // max is the last valid index, so the list is one longer: contentionMode has max 2
                // and three entries.
                EXPECT_EQ (c->choices.size(), (int) row.max + 1);
                EXPECT_EQ (c->getIndex(), (int) row.defaultValue);
                break;
            }
            case Kind::boolean:
            {
                auto* b = dynamic_cast<juce::AudioParameterBool*> (param);
                ASSERT_NE (b, nullptr);
                EXPECT_EQ (b->get(), row.defaultValue != 0);
                break;
            }
        }
    }
}

// Checks the tree from the group side, including the order of the groups, which the row test does
// not see. The sizes add up to 3 + 4 + 4 + 2 + 4 * 8 + 3 + 2 = 50, so no parameter is left outside
// a group.
TEST_F (ParameterTable, groups_are_ten_in_order_with_names_and_separator)
{
    const auto groups = processor.getParameterTree().getSubgroups (false);
    const juce::StringArray ids { "grain", "memory", "color", "output", "lfo1", "lfo2", "lfo3", "lfo4", "live", "pitch" };
    const juce::StringArray names { "grain", "memory", "color", "output", "lfo 1", "lfo 2", "lfo 3", "lfo 4", "freeze and sync", "pitch" };
    const std::vector<int> sizes { 3, 4, 4, 2, 8, 8, 8, 8, 3, 2 };

    ASSERT_EQ (groups.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (groups[i]->getID(), ids[i]);
        EXPECT_EQ (groups[i]->getName(), names[i]);
        EXPECT_EQ (groups[i]->getSeparator(), "|");
        EXPECT_EQ (groups[i]->getParameters (false).size(), sizes[(size_t) i]);
    }
}

// The order of the entries matters as much as their text, because a choice is held as an index.
// One LFO stands for the four in each of the two LFO lists; the row test checks length and default
// for the others.
TEST_F (ParameterTable, choice_lists_read_as_tabled)
{
    struct Case
    {
        const char* id;
        juce::StringArray choices;
    };
    const Case cases[] {
        { "feedbackMode", { "overwrite", "blend" } },
        { "contentionMode", { "limit", "saturate", "fold" } },
        { "lfo2Shape", { "sine", "triangle", "ramp", "square", "random" } },
        { "lfo3Div", { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32" } },
        { "syncDiv", { "1/64", "1/32t", "1/32", "1/16t", "1/16", "1/8t", "1/8", "1/4t", "1/4", "1/2", "1/1" } },
        { "scale", { "off", "chromatic", "major", "minor", "pentatonic", "fifths" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (c.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, c.choices);
        // Each index is also sent through the normalised value, as a host would: "1/16" is index 4
        // of 0 to 10 in syncDiv, so it is asked for at 0.4. The cast goes to the base class
        // because AudioParameterChoice keeps its own getText private.
        for (int i = 0; i < c.choices.size(); ++i)
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (choice)->getText (choice->convertTo0to1 ((float) i), 100), c.choices[i]);
    }
}

// The processor hands the clip mode's index to the engine as its ContentionMode, and the
// feedback mode's index 1 as "blend feedback".
TEST_F (ParameterTable, clip_and_feedback_mode_indices_name_the_engines_curves_and_modes)
{
    // These fail at compile time, so reordering one of the two enums without the other never gets
    // as far as a running test.
    static_assert ((int) ContentionMode::limit == ChoiceLists::limit);
    static_assert ((int) ContentionMode::saturate == ChoiceLists::saturate);
    static_assert ((int) ContentionMode::fold == ChoiceLists::fold);
    static_assert (ChoiceLists::numClipModes == 3 && ChoiceLists::blend == 1 && ChoiceLists::numFeedbackModes == 2);

    auto* clip = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (ParamIDs::contentionMode));
    ASSERT_NE (clip, nullptr);
    // indexOf gives -1 for a text that is not in the list, so a renamed entry fails here as well
    // as a moved one.
    EXPECT_EQ (clip->choices.indexOf ("fold"), (int) ContentionMode::fold);
    EXPECT_EQ (clip->choices.indexOf ("saturate"), (int) ContentionMode::saturate);
}

TEST_F (ParameterTable, the_vocabularys_default_of_every_parameter_is_exactly_what_a_new_processor_starts_with)
{
    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (param, nullptr);
        SCOPED_TRACE (param->getParameterID());
        // Compared exactly. The raw value is in plain units, so a default that lost a bit on its
        // way through the normalised range would fail.
        EXPECT_EQ (Parameters::defaultValue (param->getParameterID()), processor.apvts.getRawParameterValue (param->getParameterID())->load());
    }
}

// A percent parameter holds a fraction and shows whole percents: 0.756 reads "76 %". The range may
// be bipolar, so -1 reads "-100 %".
TEST_F (ParameterTable, percent_texts_convert_both_ways)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case toText[] {
        { "regen", 0.75f, "75 %" },
        { "spray", 0.5f, "50 %" },
        { "damp", -0.42f, "-42 %" },
        { "damp", -1.0f, "-100 %" },
        { "reverse", 0.06f, "6 %" },
        { "lfo1Lag", -1.0f, "-100 %" },
        { "drive", 0.756f, "76 %" },
        { "fall", 1.0f, "100 %" },
    };
    for (const auto& c : toText)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* p = processor.apvts.getParameter (c.id);
        // The maximum length passed is 0 and the complete text is still expected, so 0 must not
        // cut the text short.
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.value), 0), juce::String (c.text));
    }

    struct Parse
    {
        const char* id;
        const char* text;
        float value;
    };
    // Typed numbers count as percent with or without the sign, so "75" is 0.75 and not 75. Text
    // without a number gives 0.
    const Parse fromText[] {
        { "regen", "75", 0.75f },
        { "regen", "50 %", 0.5f },
        { "regen", "50%", 0.5f },
        { "damp", "-42 %", -0.42f },
        { "lfo1Lag", "-100", -1.0f },
        { "blend", "rubbish", 0.0f },
    };
    for (const auto& c : fromText)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* p = processor.apvts.getParameter (c.id);
        // getValueForText returns a normalised value, so it is converted back before comparing;
        // the tolerance covers the rounding of that trip.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (c.text)), c.value, 1.0e-6f);
    }
}

TEST_F (ParameterTable, unit_texts_show_at_most_two_decimals_and_read_back_with_their_label)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case toText[] {
        { "size", 123.456f, "123.46" },
        { "size", 1000.0f, "1000" },
        { "lfo4Rate", 2.5f, "2.5" },
        { "lfo2Rate", 0.01f, "0.01" },
        { "level", -6.0f, "-6" },
        { "level", -3.5f, "-3.5" },
        { "level", -0.001f, "0" },
        { "lfo1Phase", 90.0f, "90" },
        { "lfo1Phase", 359.999f, "360" },
    };
    for (const auto& c : toText)
    {
        SCOPED_TRACE (c.id);
        auto* p = processor.apvts.getParameter (c.id);
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.value), 0), juce::String (c.text));
    }

    struct Parse
    {
        const char* id;
        const char* text;
        float value;
    };
    const Parse fromText[] {
        { "level", "-3.5 db", -3.5f },
        { "level", "-3.5", -3.5f },
        { "lfo1Phase", "90 deg", 90.0f },
        { "size", "280 ms", 280.0f },
        { "lfo3Rate", "0.25 hz", 0.25f },
        { "level", "loud", 0.0f },
    };
    for (const auto& c : fromText)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* p = processor.apvts.getParameter (c.id);
        // Wider than the tolerance for percents because the values are larger: near 280
        // neighbouring floats are already about 0.00003 apart.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (c.text)), c.value, 1.0e-4f);
    }
}

namespace
{
// What a host shows: the parameter's text, then its label.
juce::String hostText (juce::AudioProcessorParameter& p, float normalised)
{
    const auto text = p.getText (normalised, 1024);
    return p.getLabel().isEmpty() ? text : text + " " + p.getLabel();
}

// Returns the longest run of digits after any point in the text, or 0 without a point: "123.46 ms"
// gives 2 and "1/4" gives 0.
int decimalsIn (const juce::String& text)
{
    int most = 0;
    for (int i = text.indexOfChar ('.'); i >= 0; i = text.indexOfChar (i + 1, '.'))
    {
        int digits = 0;
        // Stops at the end of the text too, since the terminating null is not a digit.
        while (juce::CharacterFunctions::isDigit (text[i + 1 + digits]))
            ++digits;
        most = juce::jmax (most, digits);
    }
    return most;
}
} // namespace

TEST_F (ParameterTable, every_host_text_at_the_default_and_both_ends_is_short_and_types_back_to_its_value)
{
    constexpr int longestText = 12; // "overwrite", "-100 %", "1000 ms" fit

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        // The default comes back normalised from JUCE while the range ends are plain, so it is
        // converted first and the loop can treat the three alike.
        const float plainValues[] { ranged->convertFrom0to1 (p->getDefaultValue()), range.start, range.end };

        for (const auto plain : plainValues)
        {
            const auto normalised = ranged->convertTo0to1 (plain);
            const auto text = hostText (*p, normalised);
            SCOPED_TRACE (ranged->getParameterID() + " at " + juce::String (plain) + ": \"" + text + "\"");

            EXPECT_LE (text.length(), longestText);
            EXPECT_LE (decimalsIn (text), 2);
            // Exact equality means the shown text must lose nothing at these three values. A
            // percent default of 0.756 would fail: it shows as "76 %" and reads back as 0.76.
            EXPECT_EQ (p->getValueForText (text), normalised);
        }
    }
}

TEST_F (ParameterTable, skewed_ranges_put_their_midpoint_low)
{
    // With a skew below 1, JUCE raises the knob position to 1 / skew, which gives the low end of
    // the range more travel. The result is snapped to the 0.01 interval, so it can be off by up to
    // 0.005, within the tolerance used here.
    auto* size = dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (ParamIDs::size));
    ASSERT_NE (size, nullptr);
    // 25 + 975 * 0.5^(1/0.35) ~= 160 ms, far below the linear midpoint 512.5 ms.
    EXPECT_NEAR (size->convertFrom0to1 (0.5f), 25.0f + 975.0f * std::pow (0.5f, 1.0f / 0.35f), 0.01f);
    EXPECT_LT (size->convertFrom0to1 (0.5f), 200.0f);
}

// LFO numbers start at 1 and the suffix keeps its capital, the same form the rows in expectedRows
// spell out.
TEST (ParamIDsTest, lfo_parameter_ids_concatenate_without_separator)
{
    EXPECT_EQ (ParamIDs::lfoParam (1, "Shape"), "lfo1Shape");
    EXPECT_EQ (ParamIDs::lfoParam (4, "Lag"), "lfo4Lag");
}

// Pinned: host projects, preset files and the settings file hold these names.
TEST (StateIdsTest, every_stored_name_keeps_its_text)
{
    // If a constant changed its text, values saved under the old name would no longer be found, so
    // the expected side is spelled out and not taken from the constants.
    const std::pair<juce::Identifier, const char*> names[] {
        { StateIds::root, "PARAMETERS" },
        { StateIds::param, "PARAM" },
        { StateIds::paramId, "id" },
        { StateIds::paramValue, "value" },
        { StateIds::stateVersion, "stateVersion" },
        { StateIds::uiScalePercent, "uiScalePercent" },
        { StateIds::currentPreset, "currentPreset" },
        { StateIds::stfuOnPresetChange, "stfuOnPresetChange" },
        { StateIds::modMatrix, "MODMATRIX" },
        { StateIds::randomSteps, "RANDOMSTEPS" },
        { StateIds::presetRoot, "QUORVEL_PRESET" },
        { StateIds::presetBase, "base" },
        { StateIds::settingsRoot, "PROPERTIES" },
        { StateIds::windowSize, "windowSizeGlobal" },
        { StateIds::stfuOnLoad, "stfuOnLoadGlobal" },
    };
    for (const auto& [id, text] : names)
        EXPECT_EQ (id.toString(), text);

    // Parameter id, LFO number from 1, and field name are joined with underscores. Step names
    // differ: they have no underscores, and the step counts from 0, so the last one pinned is
    // "lfo4step15".
    EXPECT_EQ (StateIds::slotProperty ("size", 2, StateIds::slotDepth), "size_lfo2_depth");
    EXPECT_EQ (StateIds::slotProperty ("feedbackMode", 4, StateIds::slotDir), "feedbackMode_lfo4_dir");
    EXPECT_EQ (StateIds::slotProperty ("level", 1, StateIds::slotEnabled), "level_lfo1_enabled");
    EXPECT_EQ (StateIds::lfoStep (1, 0), "lfo1step0");
    EXPECT_EQ (StateIds::lfoStep (4, 15), "lfo4step15");
}
