#include "modulation/ModMatrix.h"
#include "state/StateTestSupport.h"
#include "vocabulary/AssignableParams.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/SettledValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace StateTest;

// A state saved, restored into a fresh instance and saved again must come out as the same bytes,
// however often that is repeated: a host compares them to decide whether a project changed, and
// a value that moves on every reload slowly walks away from what the user set.
namespace
{
constexpr int cycles = 20;

juce::RangedAudioParameter& parameter (QuorvelAudioProcessor& p, const juce::String& id)
{
    return *p.apvts.getParameter (id);
}

// The value the parameter object itself holds, the one the host reads; valueOf gives the copy
// the engine reads.
float hostValueOf (QuorvelAudioProcessor& p, const juce::String& id)
{
    auto* param = &parameter (p, id);
    if (auto* floatParam = dynamic_cast<juce::AudioParameterFloat*> (param))
        return floatParam->get();
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        return (float) choice->getIndex();
    return dynamic_cast<juce::AudioParameterBool&> (*param).get() ? 1.0f : 0.0f;
}

// Normalised values that JUCE's round trip on the skewed spray range does not leave alone: from
// 0.495 the restored value moves once more, from 0.25058 on every one of several restores.
constexpr float unsettledSpray[] { 0.495f, 0.25058f };

juce::MemoryBlock restoredAndSavedAgain (const juce::MemoryBlock& blob)
{
    QuorvelAudioProcessor fresh;
    restore (fresh, blob);
    return stateOf (fresh);
}

juce::String textOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

// Saves, restores into a fresh instance and saves again, cycles times; every save must equal the first.
void expectStableOverCycles (const juce::MemoryBlock& first)
{
    auto blob = first;
    for (int cycle = 1; cycle <= cycles; ++cycle)
    {
        blob = restoredAndSavedAgain (blob);
        ASSERT_EQ (textOf (blob), textOf (first)) << "cycle " << cycle;
        ASSERT_EQ (blob, first) << "cycle " << cycle;
    }
}

// Values in a parameter's own units that are awkward for a float range: its ends, a float step
// inside each end, the normalised middle (far from the plain middle on skewed ranges) and
// numbers without an exact float.
std::vector<float> awkwardValues (const juce::RangedAudioParameter& param)
{
    const auto& range = param.getNormalisableRange();
    const auto inf = std::numeric_limits<float>::infinity();
    return { range.start,
             range.end,
             std::nextafter (range.start, inf),
             std::nextafter (range.end, -inf),
             param.convertFrom0to1 (0.5f),
             range.start + (range.end - range.start) / 3.0f,
             range.start + (range.end - range.start) * 0.1f,
             range.start + (range.end - range.start) * 0.58f };
}

// Every parameter at the i-th of its awkward values; choices and switches take their last
// entry on odd i, so both ends are covered.
void setAwkward (QuorvelAudioProcessor& p, size_t i)
{
    for (auto* raw : p.getParameters())
    {
        auto& param = *dynamic_cast<juce::RangedAudioParameter*> (raw);
        const auto values = awkwardValues (param);
        setValue (p, param.paramID, values[i % values.size()]);
    }
}

// Every slot of every assignable parameter written, with depths that have no exact float.
void setAllSlots (QuorvelAudioProcessor& p)
{
    const double depths[] { 0.0, 1.0, 1.0 / 3.0, 0.1, (double) 0.1f, 1.0e-7 };
    size_t k = 0;
    for (const auto& entry : AssignableParams::all())
        for (int slot = 1; slot <= ModMatrix::numSlots; ++slot, ++k)
        {
            const auto& keys = ModMatrix::keys (entry.id, slot);
            setSlot (p, keys.enabled.toString(), k % 3 != 0);
            setSlot (p, keys.depth.toString(), depths[k % std::size (depths)]);
            setSlot (p, keys.dir.toString(), (int) (k % 3));
        }
}

void setAllSteps (QuorvelAudioProcessor& p)
{
    const double steps[] { -1.0, 1.0, 0.0, 1.0 / 3.0, -0.1, (double) 0.1f, 1.0e-9, 2.0 * 0.3f - 1.0 };
    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
        for (int step = 0; step < ParamIDs::numRandomSteps; ++step)
            setStep (p, lfo, step, steps[(size_t) (lfo + step) % std::size (steps)]);
}
} // namespace

TEST (SettledValues, every_parameter_settles_on_a_value_the_round_trip_leaves_alone_close_to_where_it_started)
{
    QuorvelAudioProcessor p;
    constexpr int steps = 4096;

    for (auto* raw : p.getParameters())
    {
        const auto& param = *dynamic_cast<juce::RangedAudioParameter*> (raw);
        std::vector<float> normalised (std::begin (unsettledSpray), std::end (unsettledSpray));
        for (int k = 0; k <= steps; ++k)
            normalised.push_back ((float) k / (float) steps);

        for (const auto n : normalised)
        {
            // Where a host or slider puts the parameter, and what the engine then reads.
            const auto set = param.convertFrom0to1 (n);
            const auto held = param.convertFrom0to1 (param.convertTo0to1 (set));
            const auto settled = SettledValues::settle (param, held);

            ASSERT_EQ (param.convertFrom0to1 (param.convertTo0to1 (settled)), settled) << param.paramID << " at " << n;
            // A few float steps of the normalised value: far below anything audible or shown.
            ASSERT_NEAR (settled, held, 1.0e-6f * param.getNormalisableRange().getRange().getLength())
                << param.paramID << " at " << n;
        }
    }

    const auto& spray = parameter (p, ParamIDs::spray);
    EXPECT_TRUE (std::isnan (SettledValues::settle (spray, std::nanf (""))));
    EXPECT_EQ (SettledValues::settle (spray, std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_EQ (SettledValues::settle (spray, 7.0f), 1.0f); // out of range: the range end, as a restore gives
}

TEST (SettledValues, a_state_needing_no_change_keeps_its_text_and_unsettled_values_are_rewritten)
{
    QuorvelAudioProcessor p;
    juce::ValueTree state ("PARAMETERS");
    const auto child = [&state] (const juce::String& id, const juce::var& value) {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        if (! value.isVoid())
            param.setProperty ("value", value, nullptr);
        state.appendChild (param, nullptr);
        return param;
    };
    const auto handWritten = child (ParamIDs::regen, "0.50"); // settled, but not how JUCE writes it
    const auto unsettled = child (ParamIDs::spray, "0.01917360723018646");
    const auto noValue = child (ParamIDs::drive, {});
    const auto unknown = child ("notAParameter", "0.01917360723018646");
    const auto garbage = child (ParamIDs::damp, "nan");

    SettledValues::settleParameterValues (state, p.apvts);

    EXPECT_EQ (handWritten["value"].toString(), "0.50");
    const auto settled = (float) unsettled["value"];
    EXPECT_NE (settled, 0.019173607f);
    EXPECT_EQ (SettledValues::settle (parameter (p, ParamIDs::spray), settled), settled);
    EXPECT_FALSE (noValue.hasProperty ("value"));
    EXPECT_EQ (unknown["value"].toString(), "0.01917360723018646");
    EXPECT_EQ (garbage["value"].toString(), "nan");
}

TEST (SaveLoadSave, the_defaults_come_back_as_the_same_bytes)
{
    QuorvelAudioProcessor p;
    expectStableOverCycles (stateOf (p));
}

TEST (SaveLoadSave, awkward_values_of_every_parameter_slots_and_steps_come_back_as_the_same_bytes)
{
    QuorvelAudioProcessor probe;
    const auto numValues = awkwardValues (parameter (probe, ParamIDs::size)).size();

    for (size_t i = 0; i < numValues; ++i)
    {
        SCOPED_TRACE ("awkward value " + std::to_string (i));
        QuorvelAudioProcessor p;
        setAwkward (p, i);
        setAllSlots (p);
        setAllSteps (p);
        p.apvts.state.setProperty ("uiScalePercent", 137.5, nullptr);
        p.apvts.state.setProperty ("currentPreset", "Elsewhere", nullptr);
        expectStableOverCycles (stateOf (p));
    }
}

TEST (SaveLoadSave, values_a_host_or_slider_sets_come_back_as_the_same_bytes)
{
    // Hosts and sliders set normalised values; the first rounds give every parameter the ones
    // spray does not settle from, the others random ones.
    juce::Random random (20240611);

    for (size_t round = 0; round < 40; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        QuorvelAudioProcessor p;
        for (auto* param : p.getParameters())
            param->setValueNotifyingHost (round < std::size (unsettledSpray) ? unsettledSpray[round] : random.nextFloat());

        const auto first = stateOf (p);
        const auto second = restoredAndSavedAgain (first);
        ASSERT_EQ (textOf (second), textOf (first));
        ASSERT_EQ (restoredAndSavedAgain (second), first);
    }
}

TEST (SaveLoadSave, a_restored_value_is_the_same_for_the_engine_and_for_the_host)
{
    // What the engine reads and what the host shows must not differ by the round trip's step.
    QuorvelAudioProcessor source;
    juce::Random random (5);
    for (auto* param : source.getParameters())
        param->setValueNotifyingHost (random.nextFloat()); // away from every default
    parameter (source, ParamIDs::spray).setValueNotifyingHost (unsettledSpray[1]);

    QuorvelAudioProcessor p;
    restore (p, stateOf (source));

    for (auto* raw : p.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter*> (raw)->paramID;
        EXPECT_EQ (valueOf (p, id), hostValueOf (p, id)) << id;
    }
}

TEST (SaveLoadSave, states_saved_before_load_to_the_values_they_always_did)
{
    // Values as earlier versions stored them: the defaults one float step off, spray where the
    // round trip has not settled yet, a hand-written number, a choice between two entries.
    struct Case
    {
        const juce::String& id;
        const char* stored;
        float expected;
        float tolerance;
    };
    const Case cases[] {
        { ParamIDs::damp, "-0.4199999570846558", -0.41999996f, 0.0f },
        { ParamIDs::regen, "0.5799999833106995", 0.58f, 0.0f },
        { ParamIDs::spray, "0.01917360723018646", 0.019173607f, 2.0e-8f },
        { ParamIDs::fall, "-0.4199999570846558", -0.41999996f, 0.0f },
        { ParamIDs::blend, "0.5", 0.5f, 0.0f },
        { ParamIDs::size, "500.0000000000001", 500.0f, 0.0f },
        { ParamIDs::contentionMode, "1.6", 2.0f, 0.0f },
        { ParamIDs::level, "3", 3.0f, 0.0f },
        { ParamIDs::drive, "0.1", 0.1f, 0.0f },
    };

    juce::String children;
    for (const auto& c : cases)
        children << "<PARAM id=\"" << c.id << "\" value=\"" << c.stored << "\"/>";
    const auto old = blobFromText ("<PARAMETERS stateVersion=\"1\">" + children + "</PARAMETERS>");

    QuorvelAudioProcessor p;
    setValue (p, ParamIDs::damp, 0.7f); // not the stored value, so every one of them is set
    restore (p, old);

    for (const auto& c : cases)
    {
        EXPECT_NEAR (valueOf (p, c.id), c.expected, c.tolerance) << c.id;
        EXPECT_EQ (valueOf (p, c.id), hostValueOf (p, c.id)) << c.id;
    }

    expectStableOverCycles (stateOf (p));
}

TEST (SaveLoadSave, a_loaded_preset_saved_as_state_comes_back_as_the_same_bytes)
{
    const ScopedPresetDir dir;
    writeRawFile (dir.file ("Old.quorvel"),
                  presetText ("<PARAMETERS><PARAM id=\"spray\" value=\"0.1341045647859573\"/>"
                              "<PARAM id=\"damp\" value=\"-0.4199999570846558\"/>"
                              "<PARAM id=\"lfo2Rate\" value=\"3.3333\"/>"
                              "<MODMATRIX size_lfo1_enabled=\"1\" size_lfo1_depth=\"0.3333333333333333\"/>"
                              "<RANDOMSTEPS lfo1step3=\"-0.1000000014901161\"/></PARAMETERS>"));

    QuorvelAudioProcessor p;
    const auto index = p.presetManager.indexOf ("Old");
    ASSERT_GE (index, 0);
    p.presetManager.load (index);
    ASSERT_NEAR (valueOf (p, "lfo2Rate"), 3.333f, 1.0e-6f);

    expectStableOverCycles (stateOf (p));
}

TEST (SaveLoadSave, a_preset_file_saved_loaded_and_saved_again_is_the_same_bytes)
{
    const ScopedPresetDir dir;

    QuorvelAudioProcessor source;
    for (auto* param : source.getParameters())
        param->setValueNotifyingHost (0.495f);
    setAllSlots (source);
    setAllSteps (source);
    ASSERT_TRUE (source.presetManager.saveAs ("First"));

    const auto first = dir.file ("First.quorvel");
    auto previous = first;
    for (int cycle = 1; cycle <= cycles; ++cycle)
    {
        QuorvelAudioProcessor p;
        p.presetManager.load (p.presetManager.indexOf (previous.getFileNameWithoutExtension()));
        const auto name = "Again " + juce::String (cycle);
        ASSERT_TRUE (p.presetManager.saveAs (name));

        const auto again = dir.file (name + ".quorvel");
        juce::MemoryBlock expected, actual;
        ASSERT_TRUE (first.loadFileAsData (expected));
        ASSERT_TRUE (again.loadFileAsData (actual));
        ASSERT_EQ (again.loadFileAsString(), first.loadFileAsString()) << "cycle " << cycle;
        ASSERT_EQ (actual, expected) << "cycle " << cycle;
        previous = again;
    }
}
