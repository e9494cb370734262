/*
 * Pins down the byte layout of a saved state and what a processor makes of states that are
 * partial, unfamiliar or malformed. The usual path is to build a blob from XML or save one from a
 * processor, restore it, and read back parameter values, the state tree, or both. Several tests
 * then save again and restore into a second instance, because an accepted state must also be one
 * that can be written out. The loading tests separate preset loads from host restores, which treat
 * the editor scale and the silence request differently.
 */
#include "presets/AppSettings.h"
#include "state/StateTestSupport.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace StateTest;

namespace
{
// Gives the same number on any machine's byte order. The block must hold four bytes from offset
// on.
juce::uint32 readLittleEndian (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

// Every parameter as its own units, in layout order.
std::vector<float> allValues (QuorvelAudioProcessor& p)
{
    std::vector<float> values;
    // Relies on every parameter being a ranged one, as the cast is dereferenced unchecked.
    for (auto* param : p.getParameters())
        values.push_back (valueOf (p, dynamic_cast<juce::RangedAudioParameter*> (param)->paramID));
    return values;
}

// Both arguments go in as raw XML, so attributes need their own quotes and nothing is escaped. No
// stateVersion is added; a test that wants one passes it.
juce::String paramsXml (const juce::String& extraRootAttributes, const juce::String& children)
{
    return "<PARAMETERS " + extraRootAttributes + ">" + children + "</PARAMETERS>";
}
} // namespace

TEST (StateBlob, fresh_state_is_magic_length_one_line_of_xml_and_a_zero_byte)
{
    QuorvelAudioProcessor p;
    juce::MemoryBlock block;
    block.setSize (100000); // old contents must be replaced, not appended to
    block.fillWith (0x55);
    p.getStateInformation (block);

    const auto* bytes = static_cast<const char*> (block.getData());
    // Eight header bytes and the closing zero make 9, so anything longer has text. It is an
    // assertion because the lines below index into the block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The next check reads the same four bytes as one number: V is 0x56 and lands in the lowest
    // byte, the exclamation mark 0x21 in the highest.
    EXPECT_EQ (readLittleEndian (block, 0), 0x21324356u);
    // The stored length covers the text alone, without header or closing zero: a block of 1009
    // bytes stores 1000.
    EXPECT_EQ (readLittleEndian (block, 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const std::string text (bytes + 8, block.getSize() - 9);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a starts-with test.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 1);
    // One child per parameter and nothing more: the modulation and step nodes are absent from a
    // state in which no slot or step was written.
    EXPECT_EQ (xml->getNumChildElements(), Parameters::numParameters);
    EXPECT_EQ (xml->getChildByName ("MODMATRIX"), nullptr);
    EXPECT_EQ (xml->getChildByName ("RANDOMSTEPS"), nullptr);
}

TEST (StateBlob, round_trip_reproduces_everything_and_leaves_no_undo_history)
{
    QuorvelAudioProcessor source;
    juce::Random random (77);

    for (auto* param : source.getParameters())
        param->setValueNotifyingHost (random.nextFloat());

    // These three properties are the whole modulation node of the source, which the count after
    // the restore relies on.
    setSlot (source, "size_lfo2_enabled", true);
    setSlot (source, "size_lfo2_depth", 0.25);
    setSlot (source, "feedbackMode_lfo4_dir", 2);
    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
        for (int step = 0; step < 16; ++step)
            setStep (source, lfo, step, random.nextDouble() * 2.0 - 1.0);
    source.apvts.state.setProperty ("uiScalePercent", 137.5, nullptr);
    source.apvts.state.setProperty ("currentPreset", "Somewhere Else", nullptr);

    const auto blob = stateOf (source);

    QuorvelAudioProcessor copy;
    setSlot (copy, "blend_lfo1_enabled", true); // history that the restore must clear
    // Without this, the check for an empty history after the restore could pass with no history
    // ever made.
    ASSERT_TRUE (copy.undoManager.canUndo());

    restore (copy, blob);

    // Compares floats exactly, without a tolerance.
    EXPECT_EQ (allValues (copy), allValues (source));
    EXPECT_FALSE (copy.undoManager.canUndo());
    EXPECT_FALSE (copy.undoManager.canRedo());

    // Fetched after the restore, so that it refers to the tree the processor holds now.
    const auto restored = copy.apvts.state;
    EXPECT_DOUBLE_EQ ((double) restored["uiScalePercent"], 137.5);
    EXPECT_EQ (restored["currentPreset"].toString(), "Somewhere Else");
    EXPECT_EQ ((int) restored["stateVersion"], 1);

    const auto matrix = restored.getChildWithName ("MODMATRIX");
    ASSERT_TRUE (matrix.isValid());
    // Three, not four: the slot written to the copy beforehand is gone, so the restore replaces
    // the modulation node and does not merge into it.
    EXPECT_EQ (matrix.getNumProperties(), 3);
    EXPECT_TRUE ((bool) matrix["size_lfo2_enabled"]);
    // A property that is absent reads as a void var, which converts to false.
    EXPECT_FALSE ((bool) matrix["blend_lfo1_enabled"]);
    EXPECT_DOUBLE_EQ ((double) matrix["size_lfo2_depth"], 0.25);
    EXPECT_EQ ((int) matrix["feedbackMode_lfo4_dir"], 2);

    const auto steps = restored.getChildWithName ("RANDOMSTEPS");
    const auto sourceSteps = source.apvts.state.getChildWithName ("RANDOMSTEPS");
    ASSERT_TRUE (steps.isValid());
    for (int lfo = 1; lfo <= ParamIDs::numLfos; ++lfo)
        for (int step = 0; step < 16; ++step)
            EXPECT_DOUBLE_EQ ((double) steps[stepName (lfo, step)], (double) sourceSteps[stepName (lfo, step)]);

    // Saving the restored state again gives the very same bytes.
    EXPECT_EQ (stateOf (copy), blob);
}

TEST (StateBlob, unknown_properties_and_children_are_kept_and_written_out_again)
{
    QuorvelAudioProcessor p;
    restore (p, blobFromText (paramsXml ("futureThing=\"abc\"",
                                         "<FUTURE depth=\"1\"><DEEPER><DEEPEST note=\"x\"/></DEEPER></FUTURE>")));

    // Parses the saved text instead of looking at the tree, so that writing the unknown parts is
    // tested along with keeping them.
    const auto again = juce::parseXML (stateText (p));
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getStringAttribute ("futureThing"), "abc");
    const auto* future = again->getChildByName ("FUTURE");
    ASSERT_NE (future, nullptr);
    // Guards the chained lookups below, which would otherwise go through a null pointer.
    ASSERT_NE (future->getChildByName ("DEEPER"), nullptr);
    EXPECT_EQ (future->getChildByName ("DEEPER")->getChildByName ("DEEPEST")->getStringAttribute ("note"), "x");
}

TEST (StateBlob, a_lower_case_root_is_accepted_and_kept_under_the_state_type)
{
    QuorvelAudioProcessor p;
    restore (p, blobFromText ("<parameters><PARAM id=\"regen\" value=\"0.25\"/></parameters>"));

    EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::regen), 0.25f);
    // The root's own spelling is not carried over; the tree ends up with the upper-case type.
    EXPECT_EQ (p.apvts.state.getType().toString(), "PARAMETERS");

    // A second instance shows that the state saved after such a restore can itself be loaded.
    QuorvelAudioProcessor other;
    restore (other, stateOf (p));
    EXPECT_FLOAT_EQ (valueOf (other, ParamIDs::regen), 0.25f);
}

TEST (StateBlob, any_saved_version_ends_as_version_one)
{
    // No version, then one below, equal to and above the current one, a negative one and one that
    // is no number.
    for (const char* attributes : { "", "stateVersion=\"0\"", "stateVersion=\"1\"", "stateVersion=\"7\"",
                                    "stateVersion=\"-3\"", "stateVersion=\"abc\"" })
    {
        SCOPED_TRACE (attributes);
        QuorvelAudioProcessor p;
        restore (p, blobFromText (paramsXml (attributes, "<PARAM id=\"drive\" value=\"0.5\"/>")));
        EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::drive), 0.5f); // the state was taken
        // Compared as text, so leftovers such as abc could not pass by being converted to a
        // number.
        EXPECT_EQ (p.apvts.state["stateVersion"].toString(), "1");
    }
}

TEST (StateBlob, a_missing_param_child_keeps_the_value_while_a_child_without_value_resets_it)
{
    QuorvelAudioProcessor p;
    // Both values differ from what the restores below give, so keeping, setting and resetting can
    // be told apart.
    setValue (p, ParamIDs::drive, 0.3f);
    setValue (p, ParamIDs::regen, 0.9f);

    restore (p, blobFromText (paramsXml ({}, "<PARAM id=\"regen\" value=\"0.2\"/>")));
    EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::drive), 0.3f);
    EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::regen), 0.2f);

    // The kept value is also in the tree, so it is saved with the next state.
    const auto driveChild = p.apvts.state.getChildWithProperty ("id", ParamIDs::drive);
    ASSERT_TRUE (driveChild.isValid());
    EXPECT_FLOAT_EQ ((float) driveChild["value"], 0.3f);

    // The child is present this time but has no value, so drive goes to its default of 0.1 instead
    // of keeping 0.3. Now regen is the missing one, and it keeps the 0.2 from the restore before.
    restore (p, blobFromText (paramsXml ({}, "<PARAM id=\"drive\"/>")));
    EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::drive), 0.1f);
    EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::regen), 0.2f);
}

TEST (StateBlob, garbage_numbers_read_as_defaults_or_range_limits)
{
    struct Case
    {
        const char* text;
        float expectedDrive;
    };
    // Three rules show here. What is not finite as a float gives the default 0.1, finite numbers
    // outside the range go to the nearer end, and text without a number reads as 0.
    const Case cases[] {
        { "nan", 0.1f },
        { "-nan", 0.1f },
        { "inf", 0.1f },
        { "-inf", 0.1f },
        { "1e999", 0.1f },
        // Finite as doubles, beyond the range of the floats they are read as.
        { "1e39", 0.1f },
        { "-1e39", 0.1f },
        { "-1e30", 0.0f },
        { "1e30", 1.0f },
        { "", 0.0f },
        { "abc", 0.0f },
        { "0.75", 0.75f },
    };

    QuorvelAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // 0.5 is none of the expected results, so a restore that was ignored would fail the case.
        setValue (p, ParamIDs::drive, 0.5f);
        // Puts the same text in four places that are read separately: the editor scale, a
        // parameter, a modulation depth and a random step.
        restore (p, blobFromText (paramsXml ("uiScalePercent=\"" + juce::String (c.text) + "\"",
                                             "<PARAM id=\"drive\" value=\"" + juce::String (c.text) + "\"/>"
                                                                                                      "<MODMATRIX size_lfo1_depth=\""
                                                 + juce::String (c.text) + "\"/>"
                                                                           "<RANDOMSTEPS lfo1step3=\""
                                                 + juce::String (c.text) + "\"/>")));
        EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::drive), c.expectedDrive);

        // Nothing non-finite is left in the tree for the editor or the snapshots to read.
        const auto state = p.apvts.state;
        // The scale is checked as a double, where 1e39 is still finite; the depth and the step
        // have to fit a float.
        EXPECT_TRUE (std::isfinite ((double) state["uiScalePercent"]));
        for (const auto& v : { state.getChildWithName ("MODMATRIX")["size_lfo1_depth"],
                               state.getChildWithName ("RANDOMSTEPS")["lfo1step3"] })
            EXPECT_LE (std::abs ((double) v), (double) std::numeric_limits<float>::max());
        // The tree is one side; this and the step table below are the copies read through the
        // modulation matrix and the snapshot.
        EXPECT_TRUE (std::isfinite (p.modMatrix.getSlot (ParamIDs::size, 1).depth));
        RandomSteps::Table steps {};
        // Row 0 holds the steps of LFO 1, so lfo1step3 ends up at index 3.
        p.randomStepsSnapshot.copyRow (0, steps);
        EXPECT_TRUE (std::isfinite (steps[3]));
    }
}

TEST (StateBlob, a_preset_whose_state_has_another_type_still_saves_a_restorable_blob)
{
    QuorvelAudioProcessor p;
    // Goes in as a preset load with a root type other than PARAMETERS; its parameters are taken
    // all the same.
    p.loadStateTree (juce::ValueTree::fromXml ("<FOO><PARAM id=\"blend\" value=\"0.75\"/></FOO>"), true);
    EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::blend), 0.75f);

    QuorvelAudioProcessor other;
    restore (other, stateOf (p));
    EXPECT_FLOAT_EQ (valueOf (other, ParamIDs::blend), 0.75f);
}

// A preset load keeps the scale the instance has, even if that is none: 150 stays 150 when the
// preset carries 90. A host restore takes over the incoming side, so 125 replaces 150 and a
// missing scale removes it.
TEST (StateLoading, editor_scale_survives_preset_loads_but_comes_back_with_host_restores)
{
    struct Case
    {
        const char* name;
        juce::var currentScale;  // void: the instance has none
        juce::var incomingScale; // void: the loaded tree has none
        bool fromPreset;
        juce::var expected; // void: absent afterwards
    };
    const Case cases[] {
        { "preset at 150 %", 150.0, {}, true, 150.0 },
        { "preset carrying its own scale", 150.0, 90.0, true, 150.0 },
        { "host project saved at 125 %", 150.0, 125.0, false, 125.0 },
        { "host project without a scale", 150.0, {}, false, {} },
        { "no scale in the instance, then a preset", {}, {}, true, {} },
        { "no scale in the instance, then a preset carrying one", {}, 90.0, true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new instance per case, so no scale is left over from the case before.
        QuorvelAudioProcessor p;
        if (! c.currentScale.isVoid())
            p.apvts.state.setProperty ("uiScalePercent", c.currentScale, nullptr);

        juce::ValueTree incoming ("PARAMETERS");
        if (! c.incomingScale.isVoid())
            incoming.setProperty ("uiScalePercent", c.incomingScale, nullptr);

        p.loadStateTree (incoming, c.fromPreset);

        // Presence is checked apart from the value, because a missing property would read as 0 and
        // hide the difference.
        EXPECT_EQ (p.apvts.state.hasProperty ("uiScalePercent"), ! c.expected.isVoid());
        if (! c.expected.isVoid())
        {
            EXPECT_DOUBLE_EQ ((double) p.apvts.state["uiScalePercent"], (double) c.expected);
        }
    }
}

TEST (StateLoading, only_preset_loads_clear_the_memory_and_only_when_the_setting_says_so)
{
    // Created before the processor, so it is also destroyed after it.
    ScopedPresetDir dir;
    QuorvelAudioProcessor p;
    const auto blob = stateOf (p);

    // No settings file: the default is on.
    p.silenceRequest = false;
    p.presetManager.load (0);
    // exchange reads the flag and clears it in one go, so the next check sees just what the
    // following load does.
    EXPECT_TRUE (p.silenceRequest.exchange (false));

    restore (p, blob);
    EXPECT_FALSE (p.silenceRequest.load());

    // The second argument is the setting under test. It has to be on disk before the preset load
    // that follows.
    ASSERT_TRUE (AppSettings::save (100.0, false));
    p.presetManager.load (0);
    EXPECT_FALSE (p.silenceRequest.load());

    // Read from disk on every load: another instance turning it back on is seen at once.
    ASSERT_TRUE (AppSettings::save (100.0, true));
    p.presetManager.load (0);
    EXPECT_TRUE (p.silenceRequest.exchange (false));

    // The setting is on again here, yet a host restore still leaves the flag alone.
    restore (p, blob);
    EXPECT_FALSE (p.silenceRequest.load());
}

// XML 1.0 has no way to hold characters such as 0x01, not even escaped, so one left in the name
// would make the whole state unreadable. They are dropped and the space between them stays, which
// gives Dust Cloud.
TEST (StateBlob, a_preset_name_with_control_characters_still_gives_a_state_that_restores)
{
    QuorvelAudioProcessor source;
    source.apvts.getParameter ("regen")->setValueNotifyingHost (0.9f);
    // The literal is split because a hex escape takes every hex digit that follows, and the C of
    // Cloud is one.
    source.apvts.state.setProperty ("currentPreset", juce::String ("Dust\x01 \x1f"
                                                                   "Cloud"),
                                    nullptr);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    QuorvelAudioProcessor restored;
    restore (restored, blob);
    // A value of 0.9 shows that the parameters were restored too, not just the name.
    EXPECT_FLOAT_EQ (restored.apvts.getParameter ("regen")->getValue(), 0.9f);
    EXPECT_EQ (restored.apvts.state["currentPreset"].toString(), "Dust Cloud");
}
