/*
 * Checks how parameter settings written as text reach the plugin's processor, and what the two
 * heavy presets do to it. Reading turns an id and a text into a parameter and a normalised value,
 * and applying does the same and then sets it, so the first tests run both on each case and
 * compare values before and after. Modulation goes another way: it is written as properties into
 * the processor's state tree, where the tests look it up by key. The last two tests play noise
 * through the processor under the presets and inspect the grains that are alive afterwards.
 */
#include "OfflineRender.h"
#include "ParameterSettings.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Parameters store values from 0 to 1, so the stored value is converted back to the parameter's
// own units. An unknown id gives -12345, which none of the tests expect, so a misspelt id fails
// its comparison instead of dereferencing null.
float plainValue (juce::AudioProcessor& p, const juce::String& id)
{
    auto* param = ParameterSettings::find (p, id);
    return param == nullptr ? -12345.0f : param->convertFrom0to1 (param->getValue());
}

// A snapshot of the normalised values in parameter order. Compared for exact equality, it shows
// whether a call has touched any parameter, not just the one it was given.
std::vector<float> allValues (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}
} // namespace

TEST (ParameterSettings, sets_parameters_in_their_units_or_by_their_text)
{
    struct Case
    {
        const char* id;
        const char* text;
        // In the parameter's units; for a choice it is the index of the entry, and for a switch 1
        // or 0.
        float expected;
    };
    // A percentage is divided by 100 where the parameter takes one, so "80%" is 0.8 and "-100 %"
    // is -1. Units and choices ignore case, and spaces around the number do not matter. The two
    // division lists differ: "1/8" is index 3 for an LFO, while syncDiv also has triplets and puts
    // "1/8t" at 5.
    const Case cases[] = {
        { "regen", "0.8", 0.8f },
        { "regen", "80%", 0.8f },
        { "regen", " 80 % ", 0.8f },
        { "size", "500", 500.0f },
        { "size", "500 ms", 500.0f },
        { "size", "500MS", 500.0f },
        { "size", "25", 25.0f },
        { "size", "1000", 1000.0f },
        { "density", "1e2", 100.0f },
        { "damp", "-1", -1.0f },
        { "damp", "-100 %", -1.0f },
        { "level", "-6 dB", -6.0f },
        { "lfo1Rate", "0.01", 0.01f },
        { "lfo2Phase", "90deg", 90.0f },
        { "contentionMode", "fold", 2.0f },
        { "contentionMode", "Saturate", 1.0f },
        { "contentionMode", "0", 0.0f },
        { "feedbackMode", "blend", 1.0f },
        { "lfo1Div", "1/8", 3.0f },
        // A division named by a number means that division, not that index.
        { "lfo1Div", "1", 6.0f },
        { "lfo4Div", "32", 11.0f },
        { "lfo1Shape", "random", 4.0f },
        { "stfu", "on", 1.0f },
        { "lfo3Sync", "true", 1.0f },
        { "lfo3Sync", "off", 0.0f },
        { "freeze", "on", 1.0f },
        { "grainSync", "yes", 1.0f },
        { "syncDiv", "1/8t", 5.0f },
        { "syncDiv", "1/1", 10.0f },
        { "pitchSpread", "12 st", 12.0f },
        { "scale", "major", 2.0f },
        { "scale", "fifths", 5.0f },
    };

    for (const auto& c : cases)
    {
        // Built anew for each case, so that no earlier setting can hide a failure.
        QuorvelAudioProcessor processor;

        // Reading the text gives the value without setting it.
        const auto before = allValues (processor);
        juce::String readError;
        const auto read = ParameterSettings::read (processor, c.id, c.text, readError);
        // Stops the test here, since the result is dereferenced below.
        ASSERT_TRUE (read.has_value()) << c.id << "=" << c.text << ": " << readError;
        EXPECT_TRUE (readError.isEmpty());
        EXPECT_EQ (read->parameter, ParameterSettings::find (processor, c.id));
        // The value has been through the 0 to 1 range as a float, so it may be slightly off. The
        // tolerance grows with the value but never drops below 0.0001: it is 0.1 for 1000 and
        // 0.0001 for 0.8.
        EXPECT_NEAR (read->parameter->convertFrom0to1 (read->normalised), c.expected, 1.0e-4f * std::max (1.0f, std::abs (c.expected)))
            << c.id << "=" << c.text;
        EXPECT_EQ (allValues (processor), before) << c.id << "=" << c.text;

        // An empty string means success. Only now may the parameter change.
        const auto error = ParameterSettings::apply (processor, c.id, c.text);
        EXPECT_TRUE (error.isEmpty()) << c.id << "=" << c.text << ": " << error;
        EXPECT_NEAR (plainValue (processor, c.id), c.expected, 1.0e-4f * std::max (1.0f, std::abs (c.expected)))
            << c.id << "=" << c.text;
    }
}

TEST (ParameterSettings, refuses_unknown_parameters_and_bad_values_and_leaves_the_parameter_alone)
{
    struct Case
    {
        const char* id;
        const char* text;
        const char* errorContains;
    };
    // Values outside the range are refused, not clamped. A number that is not finite, "1e999"
    // included, counts as a bad value and not as out of range. A unit has to suit the parameter:
    // "50%" is wrong for size and "0.5 ms" for regen. Ids must match in case, but a near miss gets
    // a suggestion. A choice takes a whole index within its list, so both "3" and "1.5" fail for
    // three entries.
    const Case cases[] = {
        { "nope", "1", "unknown parameter 'nope'" },
        { "Regen", "0.5", "did you mean regen" },
        { "regen", "1.5", "out of range" },
        { "regen", "150%", "out of range" },
        { "regen", "-0.01", "out of range" },
        { "size", "10", "out of range" },
        { "size", "1001 ms", "out of range" },
        { "level", "13", "out of range" },
        { "regen", "abc", "bad value 'abc' for regen" },
        { "regen", "0.5 ms", "bad value" },
        { "regen", "nan", "bad value" },
        { "regen", "inf", "bad value" },
        { "regen", "1e999", "bad value" },
        { "size", "50%", "bad value" },
        { "size", "5e", "bad value" },
        { "contentionMode", "bend", "expected one of limit, saturate, fold" },
        { "contentionMode", "3", "expected one of" },
        { "contentionMode", "1.5", "expected one of" },
        { "lfo1Div", "1/3", "expected one of 1/64" },
        { "stfu", "maybe", "expected on or off" },
        { "regen", "", "no value" },
        { "syncDiv", "1/7", "expected one of 1/64, 1/32t" },
        { "scale", "dorian", "expected one of off, chromatic, major" },
        { "pitchSpread", "25", "out of range" },
    };

    for (const auto& c : cases)
    {
        QuorvelAudioProcessor processor;
        const auto before = allValues (processor);
        juce::String readError;
        EXPECT_FALSE (ParameterSettings::read (processor, c.id, c.text, readError).has_value());
        const auto error = ParameterSettings::apply (processor, c.id, c.text);
        // Both calls must give the same words, whether the caller wanted to read or to apply.
        EXPECT_EQ (readError, error);
        EXPECT_TRUE (error.contains (c.errorContains)) << c.id << "=" << c.text << ": " << error;
        // Errors are meant to be printed as a single line.
        EXPECT_FALSE (error.containsChar ('\n'));
        EXPECT_EQ (allValues (processor), before) << c.id << "=" << c.text;
    }
}

TEST (ParameterSettings, modulation_slots_land_on_one_modmatrix_child_under_their_key_names)
{
    QuorvelAudioProcessor processor;
    auto& state = processor.apvts.state;

    // The arguments after the id are the LFO's number, the depth and the direction, so this call
    // fills the size_lfo2 keys.
    ParameterSettings::writeModulationSlot (state, "size", 2, 0.25f, 2);
    ParameterSettings::writeModulationSlot (state, "regen", 4, 1.0f, 1);

    int matrices = 0;
    // The second write has to find the child made by the first. A second MODMATRIX would split the
    // slots, and getChildWithName would return only one of the two.
    for (const auto& child : state)
        matrices += child.hasType ("MODMATRIX") ? 1 : 0;
    ASSERT_EQ (matrices, 1);

    const auto matrix = state.getChildWithName ("MODMATRIX");
    EXPECT_TRUE ((bool) matrix["size_lfo2_enabled"]);
    // The stored type is checked as well as the value, because the casts below would convert
    // another type without complaint.
    EXPECT_TRUE (matrix["size_lfo2_depth"].isDouble());
    EXPECT_DOUBLE_EQ ((double) matrix["size_lfo2_depth"], 0.25);
    EXPECT_TRUE (matrix["size_lfo2_dir"].isInt());
    EXPECT_EQ ((int) matrix["size_lfo2_dir"], 2);
    EXPECT_TRUE ((bool) matrix["regen_lfo4_enabled"]);
    EXPECT_EQ ((int) matrix["regen_lfo4_dir"], 1);
    // A slot that was never written has no properties at all, not one set to false.
    EXPECT_FALSE (matrix.hasProperty ("size_lfo1_enabled"));
}

TEST (ParameterSettings, the_listing_names_every_parameter_with_its_range)
{
    QuorvelAudioProcessor processor;
    // Without trim, a line break at the end would count as one more, empty line and upset the
    // comparison of sizes.
    const auto lines = juce::StringArray::fromLines (ParameterSettings::describeAll (processor).trim());
    ASSERT_EQ (lines.size(), processor.getParameters().size());
    EXPECT_TRUE (lines[0].startsWith ("size")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("25 to 1000 ms")) << lines[0];
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("one of limit, saturate, fold"));
}

TEST (ParameterSettings, the_heaviest_settings_reach_every_parameter_they_name_and_all_48_slots)
{
    QuorvelAudioProcessor processor;
    // The processor's parameters and the state tree are both needed: the settings go to the first
    // and the modulation slots to the second.
    ParameterSettings::applyHeaviest (processor, processor.apvts.state);

    EXPECT_FLOAT_EQ (plainValue (processor, "size"), 1000.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "density"), 300.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "fall"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "reverse"), 0.5f);
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "contentionMode"), 2.0f);

    const auto matrix = processor.apvts.state.getChildWithName ("MODMATRIX");
    int enabled = 0;
    // The key has the same form that writeModulationSlot uses, such as size_lfo2_enabled. A key
    // that was never written reads as false and adds nothing.
    for (const auto& id : ParameterSettings::modulatableIDs())
        for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
            enabled += (bool) matrix[juce::Identifier (id + "_lfo" + juce::String (lfo) + "_enabled")] ? 1 : 0;
    EXPECT_EQ (enabled, 48);
}

// The heaviest settings are what the benchmark measures: their modulation must not pull density
// and size down, or the benchmark would time a few dozen grains instead of about 300.
TEST (ParameterSettings, the_heaviest_settings_keep_about_300_grains_alive_under_their_modulation)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    QuorvelAudioProcessor processor;
    ParameterSettings::applyHeaviest (processor, processor.apvts.state);
    processor.setRandomSeed (1);
    ASSERT_TRUE (OfflineRender::prepare (processor, 2, sampleRate, blockSize));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (5);
    // Starts above the expected 300 so that the first count checked replaces it.
    int fewest = 512;
    // The cast comes before the division: 144000 / 512 gives 281 whole blocks. Counting begins
    // once block * 512 exceeds 72000, which is from block 141 on.
    for (int block = 0; block < (int) (3.0 * sampleRate) / blockSize; ++block)
    {
        // Filled again for each block, because processBlock leaves its output in the same buffer.
        // The samples lie between -0.25 and 0.25.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
        processor.processBlock (buffer, midi);

        // Skip the first 1.5 s: grains last a second, so the pool fills during the first one.
        if (block * blockSize > (int) (1.5 * sampleRate))
            fewest = juce::jmin (fewest, processor.getPipeline().getGrains().getGrainCount());
    }
    // The lowest count is tested and not the last one, so a dip at any point of the modulation
    // shows. The limit leaves some room below 300.
    EXPECT_GT (fewest, 250);
}

// The scattered settings exist for the grains' reads spread over the memory: their start
// distances behind the write head must span seconds, with the grain load of the heaviest.
TEST (ParameterSettings, the_scattered_heaviest_settings_start_about_300_grains_seconds_apart)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    QuorvelAudioProcessor processor;
    ParameterSettings::applyHeaviestScattered (processor, processor.apvts.state);
    // These two set the spread: the plain heaviest settings have fall at 1.
    EXPECT_FLOAT_EQ (plainValue (processor, "fall"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "spray"), 1.0f);

    processor.setRandomSeed (1);
    ASSERT_TRUE (OfflineRender::prepare (processor, 2, sampleRate, blockSize));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (5);
    for (int block = 0; block < (int) (3.0 * sampleRate) / blockSize; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
        processor.processBlock (buffer, midi);
    }

    const auto& grains = processor.getPipeline().getGrains();
    EXPECT_GT (grains.getGrainCount(), 250);

    // Undo each grain's travel to find where it started, counted back from the head at its start.
    const auto writeHead = (double) grains.getMemory().getWriteHead();
    // Both start beyond any real distance, so the first grain replaces them. With no grains the
    // difference would be negative and the last check would fail.
    double nearest = 1.0e12, farthest = -1.0e12;
    for (int i = 0; i < grains.getGrainCount(); ++i)
    {
        const auto grain = grains.getGrain (i);
        // A reversed grain moves backwards through the memory, so its step is negative.
        const auto step = grain.reversed ? -grain.increment : grain.increment;
        // A forward grain at 50000 with increment 1 and age 1000 started at 49000. A reversed one
        // at the same place began reading at 51000; with a length of 48000, the correction below
        // takes it back to 3000, the other end of its stretch.
        auto start = grain.position - step * grain.age;
        if (grain.reversed)
            start -= grain.increment * grain.length;
        // The head moves one sample for each sample of age, so subtracting the age gives its place
        // when the grain began. With the head now at 60000, the forward grain above began 59000 -
        // 49000 = 10000 samples behind it.
        const auto distance = (writeHead - grain.age) - start;
        nearest = std::min (nearest, distance);
        farthest = std::max (farthest, distance);
    }
    // Distances are in samples, so dividing by the rate gives seconds.
    EXPECT_GT ((farthest - nearest) / sampleRate, 2.0);
}
