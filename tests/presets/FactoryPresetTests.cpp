// The factory presets: written into a new preset folder once, never over a user's file, and
// restored on request where missing.
#include "presets/AppSettings.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"
#include "presets/PresetTestSupport.h"
#include "state/StateTestSupport.h"
#include "vocabulary/Parameters.h"

#include <gtest/gtest.h>

using namespace StateTest;
using namespace PresetTest;

namespace
{
juce::StringArray factoryNames()
{
    juce::StringArray names;
    for (const auto& preset : FactoryPresets::all())
        names.add (preset.name);
    return names;
}

// Holds the exact bytes of the embedded preset, so comparisons catch even a change of line
// endings. An unknown name gives an empty string.
std::string factoryBytes (const juce::String& name)
{
    for (const auto& preset : FactoryPresets::all())
        if (preset.name == name)
            return { static_cast<const char*> (preset.data.getData()), preset.data.getSize() };
    return {};
}

// The list a fresh folder shows: Init first, then the factory presets by name.
juce::StringArray initAndFactory()
{
    // Init goes in after the sort, so it leads whatever the other names are.
    auto names = factoryNames();
    names.sort (true);
    names.insert (0, "Init");
    return names;
}
} // namespace

TEST (FactoryPresets, the_set_holds_twelve_to_sixteen_short_title_case_presets_that_each_read_with_every_parameter)
{
    const auto presets = FactoryPresets::all();
    EXPECT_GE (presets.size(), 12u);
    EXPECT_LE (presets.size(), 16u);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        const auto words = juce::StringArray::fromTokens (preset.name, " ", "");
        EXPECT_LE (words.size(), 3);
        for (const auto& word : words)
            EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (word[0])) << word;
        // Init is the name of the base preset that the manager writes itself, so a factory preset
        // of that name would collide with it.
        EXPECT_NE (preset.name, "Init");

        // readState takes a file, so the embedded data goes through a scratch one. The flag starts
        // as true to prove that reading sets it to false.
        ScopedPresetDir dir;
        const auto file = dir.file ("x.quorvel");
        file.replaceWithData (preset.data.getData(), preset.data.getSize());
        bool isBase = true;
        const auto state = PresetManager::readState (file, isBase);
        ASSERT_TRUE (state.isValid());
        EXPECT_FALSE (isBase);
        // A state has one child per parameter, plus up to two optional ones that are taken off
        // here. With both present, numParameters + 2 children still count as numParameters.
        EXPECT_EQ (state.getNumChildren() - (state.getChildWithName ("MODMATRIX").isValid() ? 1 : 0)
                       - (state.getChildWithName ("RANDOMSTEPS").isValid() ? 1 : 0),
                   Parameters::numParameters);
        for (const auto* instanceProperty : { "uiScalePercent", "currentPreset", "stfuOnPresetChange" })
            EXPECT_FALSE (state.hasProperty (instanceProperty)) << instanceProperty;
    }
}

TEST (FactoryPresets, a_new_or_empty_folder_gets_init_and_every_factory_preset_and_the_settings_record_the_set)
{
    for (const bool folderExists : { true, false })
    {
        SCOPED_TRACE (folderExists ? "empty folder" : "missing folder");
        // Factory::fresh sets up a folder whose settings do not yet record the set, so the
        // processor's start installs it.
        ScopedPresetDir dir (folderExists, ScopedPresetDir::Factory::fresh);
        QuorvelAudioProcessor p;

        EXPECT_EQ (p.presetManager.getNames(), initAndFactory());
        EXPECT_EQ (p.presetManager.currentIndex, 0);
        EXPECT_TRUE (p.presetManager.isBasePreset (0));
        // The files must be plain copies of the embedded data, not presets loaded and written out
        // again.
        for (const auto& name : factoryNames())
            EXPECT_EQ (bytesOf (dir.file (name + ".quorvel")), factoryBytes (name)) << name;
        EXPECT_EQ (AppSettings::readFactoryPresetsInstalled(), FactoryPresets::setVersion);
    }
}

TEST (FactoryPresets, a_folder_whose_settings_record_the_set_gets_nothing_new_and_deleted_or_edited_ones_stay_so)
{
    ScopedPresetDir dir (true, ScopedPresetDir::Factory::fresh);
    {
        // Lives just long enough to install the set and record it in the settings.
        QuorvelAudioProcessor first;
    }
    const auto names = factoryNames();
    ASSERT_GE (names.size(), 2);
    ASSERT_TRUE (dir.file (names[0] + ".quorvel").deleteFile());
    writePreset (dir, names[1], "0", 0.123f); // the user's own take on it
    const auto before = folderBytes (dir.folder);

    QuorvelAudioProcessor again;
    // Compares the content of the whole folder, so a start that rewrote even one file would show.
    EXPECT_EQ (folderBytes (dir.folder), before);
    EXPECT_EQ (again.presetManager.indexOf (names[0]), -1);
    EXPECT_FLOAT_EQ (blendIn (dir.file (names[1] + ".quorvel")), 0.123f);

    // A user who empties the folder keeps it empty but for Init.
    for (const auto& name : names)
        dir.file (name + ".quorvel").deleteFile();
    // The record in the settings decides, not what the folder holds. Otherwise an emptied folder
    // would look new and be filled again.
    QuorvelAudioProcessor emptied;
    EXPECT_EQ (emptied.presetManager.getNames(), juce::StringArray ("Init"));
}

TEST (FactoryPresets, restore_writes_back_only_the_missing_ones_and_never_replaces_a_file_of_the_same_name)
{
    ScopedPresetDir dir (true, ScopedPresetDir::Factory::fresh);
    QuorvelAudioProcessor p;
    const auto names = factoryNames();
    ASSERT_GE (names.size(), 3);

    // One deleted, one edited by the user, one replaced by a file that is no preset, plus the user's own.
    ASSERT_TRUE (dir.file (names[0] + ".quorvel").deleteFile());
    writePreset (dir, names[1], "0", 0.321f);
    ASSERT_TRUE (dir.file (names[2] + ".quorvel").deleteFile());
    writeBytes (dir.file (names[2] + ".quorvel"), "not a preset");
    writePreset (dir, "Mine", "0", 0.9f);
    // The files changed behind the manager's back, so its list has to be read again before Mine
    // can be found.
    p.presetManager.rescan();
    p.presetManager.load (p.presetManager.indexOf ("Mine"));
    const auto edited = bytesOf (dir.file (names[1] + ".quorvel"));
    const auto mine = bytesOf (dir.file ("Mine.quorvel"));

    // Hooked up after the load, so the count covers the restore alone.
    int changes = 0;
    p.presetManager.onChange = [&changes] { ++changes; };
    EXPECT_TRUE (p.presetManager.restoreFactoryPresets());
    // One call for the whole restore, however many files it writes.
    EXPECT_EQ (changes, 1);

    EXPECT_EQ (bytesOf (dir.file (names[0] + ".quorvel")), factoryBytes (names[0]));
    EXPECT_EQ (bytesOf (dir.file (names[1] + ".quorvel")), edited);
    // A file that merely has the name counts as present, even though it does not read as a preset.
    EXPECT_EQ (bytesOf (dir.file (names[2] + ".quorvel")), "not a preset");
    EXPECT_EQ (bytesOf (dir.file ("Mine.quorvel")), mine);
    EXPECT_GE (p.presetManager.indexOf (names[0]), 0);
    // The restored entry may sort ahead of Mine and shift its index, so the selection has to
    // follow the name and not the number.
    EXPECT_EQ (p.presetManager.getName (p.presetManager.currentIndex), "Mine");

    // Nothing missing: nothing written, nothing reported.
    const auto after = folderBytes (dir.folder);
    // The result tells whether anything was written, so false here means there was nothing to do
    // and not that a write failed.
    EXPECT_FALSE (p.presetManager.restoreFactoryPresets());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (folderBytes (dir.folder), after);
}

TEST (FactoryPresets, an_old_settings_file_loads_and_adds_the_set_beside_the_users_files_without_replacing_one)
{
    ScopedPresetDir dir (true, ScopedPresetDir::Factory::fresh);
    // As written before factory presets existed: no record of a set.
    writeRawFile (dir.file ("Quorvel.settings"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                  "  <VALUE name=\"windowSizeGlobal\" val=\"150.0\"/>\n  <VALUE name=\"stfuOnLoadGlobal\" val=\"0\"/>\n"
                  "</PROPERTIES>\n");
    // A user's preset under a factory name: the start must skip this one and still add the rest.
    const auto clash = factoryNames()[0];
    writePreset (dir, clash, "0", 0.77f);
    writePreset (dir, "Mine", "0", 0.9f);
    const auto clashBytes = bytesOf (dir.file (clash + ".quorvel"));

    QuorvelAudioProcessor p;
    EXPECT_DOUBLE_EQ (AppSettings::readWindowSize(), 150.0);
    EXPECT_FALSE (AppSettings::readStfuOnLoad());
    EXPECT_EQ (bytesOf (dir.file (clash + ".quorvel")), clashBytes);
    // The clashing name is already among the factory names, so Mine is the one entry to add.
    // Sorting moves Init into the alphabet, and the move puts it back in front.
    auto expected = initAndFactory();
    expected.add ("Mine");
    expected.sort (true);
    expected.move (expected.indexOf ("Init"), 0);
    EXPECT_EQ (p.presetManager.getNames(), expected);
    EXPECT_EQ (AppSettings::readFactoryPresetsInstalled(), FactoryPresets::setVersion);

    // Saving the window's settings keeps the record.
    ASSERT_TRUE (AppSettings::save (125.0, true));
    EXPECT_EQ (AppSettings::readFactoryPresetsInstalled(), FactoryPresets::setVersion);
}
