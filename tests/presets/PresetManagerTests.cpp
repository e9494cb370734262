/*
 * Covers presets from the file up to the running session. The first tests start processors on
 * prepared folders and check the list, then the file format is read, written and interrupted on
 * its own. The PresetSession tests keep one processor over three known presets and follow its
 * selection, its modified flag and its change callback through loads, edits, host restores and
 * rescans. Files have to be in the folder before the processor is built or before a rescan, since
 * those are the points where the list is read.
 */
#include "presets/AtomicFileWriter.h"
#include "presets/PresetManager.h"
#include "presets/PresetTestSupport.h"
#include "state/StateTestSupport.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/Parameters.h"

#include <gtest/gtest.h>

using namespace StateTest;
using namespace PresetTest;

TEST (PresetFolder, first_start_writes_a_base_init_preset_into_an_empty_or_missing_folder)
{
    for (const bool folderExists : { true, false })
    {
        SCOPED_TRACE (folderExists ? "empty folder" : "missing folder");
        ScopedPresetDir dir (folderExists);
        QuorvelAudioProcessor p;

        EXPECT_TRUE (dir.folder.isDirectory());
        // A missing folder is a first start, which also brings the factory presets (FactoryPresetTests).
        EXPECT_EQ (p.presetManager.getName (0), "Init");
        EXPECT_EQ (p.presetManager.getNumPresets(), folderExists ? 1 : 1 + (int) FactoryPresets::all().size());
        EXPECT_EQ (p.presetManager.currentIndex, 0);

        const auto file = dir.file ("Init.quorvel");
        ASSERT_TRUE (file.existsAsFile());
        const auto text = file.loadFileAsString();
        // Pins the exact start of the file, with CRLF line ends and the blank line after the
        // declaration.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QUORVEL_PRESET base=\"1\">\r\n"));

        bool isBase = false;
        const auto state = PresetManager::readState (file, isBase);
        EXPECT_TRUE (isBase);
        EXPECT_EQ (state.getType().toString(), "PARAMETERS");
        // One child per parameter and nothing else: an untouched state has no modulation or step
        // children.
        EXPECT_EQ (state.getNumChildren(), Parameters::numParameters);
        EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", ParamIDs::drive)["value"], 0.1f);
        for (const auto* instanceProperty : { "uiScalePercent", "currentPreset", "stfuOnPresetChange" })
            EXPECT_FALSE (state.hasProperty (instanceProperty)) << instanceProperty;
    }
}

TEST (PresetFolder, lists_base_presets_first_then_by_name_ignoring_case)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files; // name, base attribute
        juce::StringArray expected;
    };
    // Without a base preset in the folder, an Init is added to lead the list. In the last case
    // "yes" makes alpha a base preset like Zed, so those two come first, and each group is sorted
    // on its own.
    const Case cases[] {
        { "one base", { { "b", "0" }, { "A", "1" }, { "a2", "0" } }, { "A", "a2", "b" } },
        { "no base", { { "b", "0" }, { "A", "0" }, { "a2", "0" } }, { "Init", "A", "a2", "b" } },
        { "two groups", { { "Zed", "1" }, { "alpha", "yes" }, { "gamma", "0" }, { "Beta", "no" } }, { "alpha", "Zed", "Beta", "gamma" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedPresetDir dir;
        for (const auto& [name, base] : c.files)
            writePreset (dir, name, base);
        // The content is a valid preset, so the extension alone has to keep it out of the list.
        writeRawFile (dir.file ("notes.txt"), presetText (stateWithBlend (0.1f), "1"));
        // The reverse case: the right extension, but on a folder, which must not be listed as a
        // preset.
        dir.file ("folder.quorvel").createDirectory();

        QuorvelAudioProcessor p;
        EXPECT_EQ (p.presetManager.getNames(), c.expected);
        EXPECT_EQ (p.presetManager.presets.front().isBase, true);
    }
}

TEST (PresetFiles, reading_accepts_any_case_of_the_root_and_the_usual_boolean_spellings)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool valid;
        bool isBase;
        const char* type;
    };
    // The reader checks the root's name but not the type of its child, so FOO passes. In the last
    // two cases the file says base=1 and the expected flag is still false, because a file that
    // does not read as a preset clears it.
    const Case cases[] {
        { "plain base", presetText ("<PARAMETERS/>", "1"), true, true, "PARAMETERS" },
        { "lower-case root", "<quorvel_preset base=\"1\"><PARAMETERS/></quorvel_preset>", true, true, "PARAMETERS" },
        { "base yes", presetText ("<PARAMETERS/>", "yes"), true, true, "PARAMETERS" },
        { "base with leading space", presetText ("<PARAMETERS/>", "  True"), true, true, "PARAMETERS" },
        { "base no", presetText ("<PARAMETERS/>", "no"), true, false, "PARAMETERS" },
        { "base zero", presetText ("<PARAMETERS/>", "0"), true, false, "PARAMETERS" },
        { "no base attribute", "<QUORVEL_PRESET><PARAMETERS/></QUORVEL_PRESET>", true, false, "PARAMETERS" },
        { "child of another type", presetText ("<FOO a=\"1\"/>", "1"), true, true, "FOO" },
        { "text before the child", "<QUORVEL_PRESET base=\"1\">hello<PARAMETERS/></QUORVEL_PRESET>", true, true, "PARAMETERS" },
        { "byte-order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + presetText ("<PARAMETERS/>", "1"), true, true, "PARAMETERS" },
        { "no child", "<QUORVEL_PRESET base=\"1\"/>", false, false, "" },
        { "foreign root", "<PRESET base=\"1\"><PARAMETERS/></PRESET>", false, false, "" },
    };

    ScopedPresetDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.file ("x.quorvel");
        file.replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());

        // Starts from the opposite value, so every case proves that readState sets the flag, on
        // failure too.
        bool isBase = ! c.isBase;
        const auto tree = PresetManager::readState (file, isBase);
        EXPECT_EQ (tree.isValid(), c.valid);
        EXPECT_EQ (isBase, c.isBase);
        if (c.valid)
        {
            EXPECT_EQ (tree.getType().toString(), c.type);
        }
    }

    bool isBase = true;
    // A missing file behaves like an unreadable one: an invalid tree and the flag cleared.
    EXPECT_FALSE (PresetManager::readState (dir.file ("missing.quorvel"), isBase).isValid());
    EXPECT_FALSE (isBase);
}

TEST (PresetFiles, written_presets_read_back_with_their_state_and_base_flag)
{
    ScopedPresetDir dir;
    // The note holds an ampersand, which has to be escaped on writing and restored on reading, and
    // the second child shows that more than parameters survive the trip.
    auto tree = juce::ValueTree::fromXml ("<PARAMETERS stateVersion=\"1\" note=\"a &amp; b\"><PARAM id=\"blend\" value=\"0.25\"/>"
                                          "<MODMATRIX size_lfo1_enabled=\"1\"/></PARAMETERS>");

    for (const bool base : { false, true })
    {
        const auto file = dir.file ("Round.quorvel");
        ASSERT_TRUE (PresetManager::writeState (file, tree, base));
        EXPECT_TRUE (file.loadFileAsString().contains ("<QUORVEL_PRESET base=\"" + juce::String (base ? "1" : "0") + "\">\r\n"));

        bool isBase = ! base;
        const auto back = PresetManager::readState (file, isBase);
        EXPECT_EQ (isBase, base);
        EXPECT_TRUE (back.isEquivalentTo (tree));
    }

    // Without a valid tree the file holds a bare root, which does not read as a preset.
    const auto empty = dir.file ("Empty.quorvel");
    // Writing nothing still counts as success, so a true result does not promise that the file can
    // be loaded.
    ASSERT_TRUE (PresetManager::writeState (empty, {}, true));
    bool isBase = true;
    EXPECT_FALSE (PresetManager::readState (empty, isBase).isValid());
}

TEST (PresetFiles, a_write_that_fails_part_way_leaves_the_existing_preset_intact)
{
    ScopedPresetDir dir;
    const auto file = dir.file ("Keep.quorvel");
    ASSERT_TRUE (PresetManager::writeState (file, juce::ValueTree::fromXml (stateWithBlend (0.25f)), false));
    const auto original = file.loadFileAsString();

    // The callback's result decides whether the new content replaces the target. What it has
    // written before returning false must not reach the file.
    const auto written = writeFileAtomically (file, [] (juce::OutputStream& out) {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QUORVEL_PRESET base=\"0\"><PARAMETERS";
        return false; // the writer gives up half-way
    });

    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), original);
    // The full listing also shows that the abandoned write leaves no temporary file behind. The
    // settings file comes from ScopedPresetDir.
    EXPECT_EQ (folderContents (dir.folder), juce::StringArray ({ "Keep.quorvel", "Quorvel.settings" }));

    // Targets that cannot be replaced: a folder in the way, a parent that is a file.
    dir.file ("Folder.quorvel").createDirectory();
    EXPECT_FALSE (PresetManager::writeState (dir.file ("Folder.quorvel"), juce::ValueTree ("PARAMETERS"), false));
    EXPECT_TRUE (dir.file ("Folder.quorvel").isDirectory());
    // Keep.quorvel is a file, so nothing can be created inside it, and the attempt must not damage
    // it.
    EXPECT_FALSE (PresetManager::writeState (file.getChildFile ("Inside.quorvel"), juce::ValueTree ("PARAMETERS"), false));
    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (folderContents (dir.folder), juce::StringArray ({ "Folder.quorvel", "Keep.quorvel", "Quorvel.settings" }));
}

TEST (PresetFiles, preset_names_never_lead_out_of_the_preset_folder)
{
    ScopedPresetDir dir;
    QuorvelAudioProcessor p;

    EXPECT_EQ (p.presetManager.fileFor ("Warm Pad"), dir.file ("Warm Pad.quorvel"));
    // JUCE's getChildFile follows "..", and an absolute path replaces the folder altogether. Names
    // like these would therefore point elsewhere if they were passed on unchanged.
    for (const auto* name : { "../escape", "a/b", "~root", "~", "..", "/etc/passwd" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (p.presetManager.fileFor (name).getParentDirectory(), dir.folder);
    }

    // Typed control characters go: a saved state could not carry them back.
    EXPECT_EQ (PresetManager::legalName (juce::String ("Warm\x01 Pad\x7f\t")), "Warm Pad");
}

TEST (PresetFiles, a_hand_made_init_that_is_not_base_keeps_its_sound_and_serves_as_the_base)
{
    ScopedPresetDir dir;
    writePreset (dir, "Init", "0", 0.75f);
    const auto original = bytesOf (dir.file ("Init.quorvel"));

    QuorvelAudioProcessor p;
    EXPECT_EQ (p.presetManager.getNames(), juce::StringArray ("Init"));
    // The entry in the list is marked as base although the file itself says 0, so the two can
    // differ until the preset is saved.
    EXPECT_TRUE (p.presetManager.presets.front().isBase);

    // Listed as the base preset, while its file stays exactly as the user wrote it.
    EXPECT_EQ (bytesOf (dir.file ("Init.quorvel")), original);
    EXPECT_EQ (folderContents (dir.folder), juce::StringArray ({ "Init.quorvel", "Quorvel.settings" }));
    // Brings the file's 0.75 into the processor, which is the value the save below has to write
    // back.
    p.presetManager.load (0);
    EXPECT_FLOAT_EQ (valueOf (p, ParamIDs::blend), 0.75f);

    // Saving onto it makes the file a base preset too.
    EXPECT_TRUE (p.presetManager.saveAs ("Init"));
    bool isBase = false;
    const auto state = PresetManager::readState (dir.file ("Init.quorvel"), isBase);
    EXPECT_TRUE (isBase);
    EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", ParamIDs::blend)["value"], 0.75f);
}

namespace
{
// A running session over three presets: Init at index 0, Alpha (blend 0.2) at 1 and beta (blend
// 0.3) at 2. The folder is declared before the processor, so it is still there when the processor
// is destroyed. The processor is held by pointer because the preset files must be written before
// it is built.
struct PresetSession : ::testing::Test
{
    ScopedPresetDir dir;
    std::unique_ptr<QuorvelAudioProcessor> p;
    int changes = 0;

    void SetUp() override
    {
        writePreset (dir, "Alpha", "0", 0.2f);
        writePreset (dir, "beta", "0", 0.3f);
        p = std::make_unique<QuorvelAudioProcessor>();
        ASSERT_EQ (manager().getNames(), juce::StringArray ({ "Init", "Alpha", "beta" }));
        // Set after construction, so notifications from start-up are not counted.
        manager().onChange = [this] { ++changes; };
    }

    PresetManager& manager() { return p->presetManager; }
};
} // namespace

TEST_F (PresetSession, loading_applies_the_file_selects_it_and_notifies_once)
{
    setValue (*p, ParamIDs::drive, 0.7f);
    manager().load (2);

    EXPECT_FLOAT_EQ (valueOf (*p, ParamIDs::blend), 0.3f);
    EXPECT_FLOAT_EQ (valueOf (*p, ParamIDs::drive), 0.7f); // not in the file: kept
    EXPECT_EQ (manager().currentIndex, 2);
    EXPECT_EQ (p->apvts.state["currentPreset"].toString(), "beta");
    EXPECT_FALSE (manager().modified);
    EXPECT_EQ (changes, 1);
    // A load cannot be undone, and the drive edit made before it is no longer in the history
    // either.
    EXPECT_FALSE (p->undoManager.canUndo());
}

TEST_F (PresetSession, the_first_edit_after_a_load_marks_the_state_modified_and_notifies_once)
{
    manager().load (1);
    changes = 0;

    // Bookkeeping is not an edit.
    p->apvts.state.setProperty ("uiScalePercent", 150.0, nullptr);
    p->apvts.state.setProperty ("currentPreset", "Other", nullptr);
    p->apvts.state.setProperty ("stateVersion", 1, nullptr);
    p->apvts.state.setProperty ("stfuOnPresetChange", true, nullptr);
    EXPECT_FALSE (manager().modified);
    EXPECT_EQ (changes, 0);

    setValue (*p, ParamIDs::regen, 0.9f);
    p->apvts.copyState(); // the parameter state's timer would flush the slider's value like this
    EXPECT_TRUE (manager().modified);
    EXPECT_EQ (changes, 1);

    // The state is already marked as modified, so further edits do not notify again and the count
    // stays at 1.
    setSlot (*p, "size_lfo1_enabled", true);
    setStep (*p, 1, 0, 0.5);
    EXPECT_EQ (changes, 1);

    // Loading the same preset again clears the mark and notifies, which makes the next edit a
    // first edit once more.
    manager().load (1);
    EXPECT_FALSE (manager().modified);
    EXPECT_EQ (changes, 2);

    setStep (*p, 1, 0, 0.5); // adds the steps child
    EXPECT_TRUE (manager().modified);
    EXPECT_EQ (changes, 3);
}

TEST_F (PresetSession, out_of_range_indices_are_ignored_or_fall_back_to_the_first_preset)
{
    manager().load (1);
    changes = 0;
    const auto before = stateText (*p);

    // The list has three entries, so 3 is the first index past its end.
    for (const int index : { -1, 3, 1000 })
    {
        manager().load (index);
        EXPECT_EQ (stateText (*p), before);
    }
    EXPECT_EQ (changes, 0);

    // Unlike load, which ignores a bad index, markCurrent falls back to the first preset and
    // writes that name into the state.
    manager().markCurrent (-5);
    EXPECT_EQ (manager().currentIndex, 0);
    EXPECT_EQ (p->apvts.state["currentPreset"].toString(), "Init");

    // The manager hands a loaded state on through this callback. Without it the load must not
    // crash, and blend stays at Alpha's 0.2.
    manager().applyState = nullptr;
    manager().load (2);
    EXPECT_FLOAT_EQ (valueOf (*p, ParamIDs::blend), 0.2f);
}

TEST_F (PresetSession, a_host_restore_selects_the_preset_it_names_and_shows_it_unmodified)
{
    struct Case
    {
        const char* restoredName;
        int expectedIndex;
    };
    // "ALPHA" finds Alpha because case is ignored. A name that is unknown or empty selects the
    // first preset.
    const Case cases[] { { "beta", 2 }, { "ALPHA", 1 }, { "Init", 0 }, { "Nowhere", 0 }, { "", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.restoredName);
        manager().load (1);
        // Makes the state modified first, so the check after the restore shows that the mark was
        // really cleared.
        setSlot (*p, "size_lfo1_enabled", true);
        ASSERT_TRUE (manager().modified);
        changes = 0;

        auto saved = p->apvts.copyState();
        saved.setProperty ("currentPreset", c.restoredName, nullptr);
        restore (*p, blobFromTree (saved));

        EXPECT_EQ (manager().currentIndex, c.expectedIndex);
        EXPECT_FALSE (manager().modified);
        EXPECT_EQ (changes, 1);
        // The state keeps the name exactly as it was restored, even "Nowhere", while the list
        // shows Init as selected. The property and the selected entry can therefore differ.
        EXPECT_EQ (p->apvts.state["currentPreset"].toString(), c.restoredName);
    }
}

TEST_F (PresetSession, rescanning_keeps_the_current_preset_by_name)
{
    manager().load (2);
    writePreset (dir, "Aardvark", "0");
    manager().rescan();
    EXPECT_EQ (manager().getNames(), juce::StringArray ({ "Init", "Aardvark", "Alpha", "beta" }));
    // Aardvark sorts in ahead of beta and moves it from 2 to 3. Keeping the old index would have
    // selected Alpha.
    EXPECT_EQ (manager().currentIndex, 3);

    dir.file ("beta.quorvel").deleteFile();
    manager().rescan();
    // The current preset is gone from the folder, so the selection falls back to the first entry.
    EXPECT_EQ (manager().currentIndex, 0);
}

TEST_F (PresetSession, a_preset_can_be_applied_by_name_or_by_path_as_a_tool_would)
{
    EXPECT_TRUE (manager().loadByNameOrFile ("BETA"));
    EXPECT_FLOAT_EQ (valueOf (*p, ParamIDs::blend), 0.3f);
    EXPECT_EQ (manager().currentIndex, 2);
    // The load leaves this flag raised. The exchange reads and clears it in one step, so the check
    // does not leave a pending request for the later loads.
    EXPECT_TRUE (p->silenceRequest.exchange (false)); // exactly like a load from the list

    // A sub-folder is not scanned, so its files are outside the list.
    const auto elsewhere = dir.folder.getChildFile ("elsewhere");
    const auto outside = elsewhere.getChildFile ("Outside.quorvel");
    writeRawFile (outside, presetText (stateWithBlend (0.9f), "0"));
    EXPECT_TRUE (manager().loadByNameOrFile (outside.getFullPathName()));
    EXPECT_FLOAT_EQ (valueOf (*p, ParamIDs::blend), 0.9f);
    // A path to a preset that is in the list also selects its entry, just as its name would.
    EXPECT_TRUE (manager().loadByNameOrFile (dir.file ("Alpha.quorvel").getFullPathName()));
    EXPECT_EQ (manager().currentIndex, 1);

    const auto before = stateText (*p);
    changes = 0;
    writeRawFile (elsewhere.getChildFile ("Broken.quorvel"), "<QUORVEL_PRESET base=\"0\"/>");
    // An unknown name, an empty one, a file without a state inside and a folder: each must be
    // refused before the state is touched or a change reported.
    for (const auto& bad : { juce::String ("Nowhere"), juce::String(), elsewhere.getChildFile ("Broken.quorvel").getFullPathName(),
                             elsewhere.getFullPathName() })
        EXPECT_FALSE (manager().loadByNameOrFile (bad)) << bad;
    EXPECT_EQ (stateText (*p), before);
    EXPECT_EQ (changes, 0);
}
