// No preset operation may write over, move onto or delete a file it was not asked to: in
// particular a file the scan could not read, which the list does not show.
#include "RenderTool.h"

#include "editor/DesktopLauncher.h"
#include "presets/PresetManager.h"
#include "presets/PresetTestSupport.h"
#include "state/StateTestSupport.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <string>

using namespace StateTest;
using namespace PresetTest;

namespace
{
// A preset "Init" with blend 0.91 that the scan refuses for one reason each.
struct UnreadableInit
{
    const char* name;
    std::string bytes;
};

// Three files that would hold a base preset if not for a single defect each. All carry blend 0.91,
// a value that the tests write nowhere else for a base preset.
std::vector<UnreadableInit> unreadableInits()
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QUORVEL_PRESET base=\"1\">";
    // Closes a PARAMETERS element that it does not open: a case supplies its own opening tag,
    // which is where the defect goes.
    const std::string body = "<PARAM id=\"blend\" value=\"0.91\"/></PARAMETERS></QUORVEL_PRESET>\n";

    // In the first case 0xe9 is followed by a quote, so it does not form a UTF-8 sequence. In the
    // second the pad attribute alone is 1,048,577 bytes, so the file passes 1 MiB whatever
    // surrounds it. The third leaves out body and stops inside the PARAM tag.
    return {
        { "a Latin-1 byte", head + "<PARAMETERS note=\"caf\xe9\">" + body },
        { "just over 1 MiB", head + "<PARAMETERS pad=\"" + std::string ((1 << 20) + 1, 'x') + "\">" + body },
        { "cut short", head + "<PARAMETERS><PARAM id=\"blend\" value=\"0.91\"" },
    };
}

// Gives a test its own preset folder and leaves the processor unbuilt, so files can be put in
// place before the first scan. The folder is declared before the processor and therefore outlives
// it.
struct PresetOps : ::testing::Test
{
    ScopedPresetDir dir;
    std::unique_ptr<QuorvelAudioProcessor> p;
    int changes = 0;

    // Call it once the folder is prepared, because the constructor already scans and may write the
    // base preset. The callback is attached afterwards, so changes made during construction are
    // not counted. A second call replaces the processor with one that scans the folder then in
    // force, without resetting the counter.
    void open()
    {
        p = std::make_unique<QuorvelAudioProcessor>();
        manager().onChange = [this] { ++changes; };
    }

    PresetManager& manager() { return p->presetManager; }
    juce::String currentName() { return manager().getName (manager().currentIndex); }

    // A failed ASSERT leaves this helper but not the test that called it, so the caller carries on
    // with the wrong preset selected.
    void select (const juce::String& name)
    {
        manager().load (manager().indexOf (name));
        ASSERT_EQ (currentName(), name);
    }
};
} // namespace

// Runs one long sequence of operations per defect and compares the bytes of the unreadable file
// after the steps that might have touched it. The order matters: each expected name depends on the
// files left by the steps before it.
TEST (PresetSafety, an_init_file_the_scan_cannot_read_survives_every_operation_byte_for_byte)
{
    for (const auto& c : unreadableInits())
    {
        SCOPED_TRACE (c.name);
        ScopedPresetDir caseDir;
        const auto init = caseDir.file ("Init.quorvel");
        writeBytes (init, c.bytes);
        writePreset (caseDir, "Dust", "0", 0.2f);
        bool base = true;
        // Makes sure that the file really is refused; otherwise the rest would pass or fail for
        // another reason.
        ASSERT_FALSE (PresetManager::readState (init, base).isValid());

        // Construction: the new base preset goes beside it.
        QuorvelAudioProcessor processor;
        auto& m = processor.presetManager;
        // The base preset comes first although "Dust" sorts before it by name.
        EXPECT_EQ (m.getNames(), juce::StringArray ({ "Init 2", "Dust" }));
        EXPECT_TRUE (m.isBasePreset (0));
        EXPECT_TRUE (PresetManager::readState (caseDir.file ("Init 2.quorvel"), base).isValid());
        EXPECT_TRUE (base);
        EXPECT_EQ (bytesOf (init), c.bytes);

        m.rescan();
        EXPECT_EQ (m.getNames(), juce::StringArray ({ "Init 2", "Dust" }));

        // Save as its name: refused.
        EXPECT_FALSE (m.saveAs ("Init"));
        // Gives the rename below an ordinary preset to work on, since a successful save makes the
        // new preset current.
        EXPECT_TRUE (m.saveAs ("Fresh"));
        EXPECT_EQ (bytesOf (init), c.bytes);

        // Rename onto it: numbered past it and past "Init 2".
        EXPECT_TRUE (m.rename ("Init"));
        EXPECT_EQ (m.getName (m.currentIndex), "Init 3");
        EXPECT_EQ (bytesOf (init), c.bytes);

        // The base preset renamed "Init" would only come back as "Init 2": nothing to do.
        EXPECT_TRUE (m.remove());
        EXPECT_EQ (m.getName (m.currentIndex), "Init 2");
        EXPECT_FALSE (m.rename ("Init"));
        // The base preset refuses deletion, so at least one preset stays in the list.
        EXPECT_FALSE (m.remove());

        m.load (m.indexOf ("Dust"));
        EXPECT_TRUE (m.remove());

        EXPECT_EQ (m.getNames(), juce::StringArray ("Init 2"));
        // The settings file lives in the same folder and so belongs to the expected names.
        EXPECT_EQ (folderContents (caseDir.folder), juce::StringArray ({ "Init 2.quorvel", "Init.quorvel", "Quorvel.settings" }));
        EXPECT_EQ (bytesOf (init), c.bytes);
    }
}

// Compares the whole folder by name and content before and after a listing, so a changed, lost or
// extra file shows up whatever its name.
TEST (PresetSafety, listing_presets_with_the_render_tool_writes_over_no_file)
{
    struct Case
    {
        const char* name;
        std::string init; // bytes of "Init.quorvel"
        const char* listing;
        const char* written; // the one file the listing may add, or nothing
    };
    std::vector<Case> cases;
    for (const auto& c : unreadableInits())
        cases.push_back ({ c.name, c.bytes, "Init 2\nDust\n", "Init 2.quorvel" });
    // Unlike the other cases this file can be read, with base set to "0". It is listed under its
    // own name, and no base preset is written next to it.
    const auto handMade = StateTest::presetText (stateWithBlend (0.91f), "0").toStdString();
    cases.push_back ({ "a hand-made Init that is not base", handMade, "Init\nDust\n", nullptr });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedPresetDir dir;
        writeBytes (dir.file ("Init.quorvel"), c.init);
        writePreset (dir, "Dust", "0", 0.2f);
        // Taken after the setup and before the run, so that what remains after the tool has run
        // can be compared with it directly.
        auto expected = folderBytes (dir.folder);

        juce::MemoryOutputStream out, err;
        EXPECT_EQ (RenderTool::run ({ "--list-presets" }, dir.folder, out, err), RenderTool::success);
        EXPECT_EQ (out.toString(), c.listing);

        auto after = folderBytes (dir.folder);
        if (c.written != nullptr)
        {
            // The count of 1 proves that the file was added, and erasing it leaves a map that must
            // equal the earlier one.
            EXPECT_EQ (after.erase (c.written), 1u);
        }
        EXPECT_EQ (after, expected);
    }
}

// Covers both ends of the numbering: gaps taken by different kinds of entry, and no number left at
// all.
TEST_F (PresetOps, the_new_base_preset_takes_the_first_free_number_and_without_one_is_never_written)
{
    writeRawFile (dir.file ("Init.quorvel"), "damaged");
    // A folder occupies the name just as a file does.
    dir.file ("Init 2.quorvel").createDirectory();
    // A readable preset in capitals takes number 3, as names are compared without regard to case.
    // With "Init" damaged and 2 a folder, 4 is the first free number.
    writePreset (dir, "INIT 3", "0");
    open();
    EXPECT_EQ (manager().getNames(), juce::StringArray ({ "Init 4", "INIT 3" }));
    EXPECT_EQ (dir.file ("Init.quorvel").loadFileAsString(), "damaged");

    // Every name from "Init" to "Init 999" is some file the scan cannot read.
    ScopedPresetDir full;
    writeRawFile (full.file ("Init.quorvel"), "damaged");
    // Starts at 2 because the plain name "Init" comes first in the numbering, and includes the
    // limit itself so that no candidate is left over.
    for (int k = 2; k <= PresetManager::maxNameSuffix; ++k)
        writeRawFile (full.file ("Init " + juce::String (k) + ".quorvel"), "damaged " + juce::String (k));
    // Taken before the processor is built, so a write by its constructor would be noticed too.
    const auto before = folderBytes (full.folder);

    open();
    EXPECT_EQ (manager().getNames(), juce::StringArray ("Init"));
    EXPECT_TRUE (manager().isBasePreset (0));
    // The base preset exists in memory alone; an empty file marks that nothing on disk belongs to
    // it.
    EXPECT_EQ (manager().presets.front().file, juce::File());

    // The unwritten base preset has no file to load, save over or move.
    const auto state = stateText (*p);
    manager().load (0);
    EXPECT_FALSE (manager().saveAs ("Init"));
    EXPECT_FALSE (manager().rename ("Other"));
    EXPECT_FALSE (manager().remove());
    manager().rescan();
    EXPECT_EQ (stateText (*p), state);
    // The counter has been running since the first open, so neither the refused calls nor the load
    // and rescan reported a change.
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (folderBytes (full.folder), before);
}

// Saving may overwrite a listed preset, but not a file whose content the manager could not read as
// one. A refusal must also keep the selection and the modified mark, or the user's unsaved edit
// would look saved.
TEST_F (PresetOps, save_as_onto_a_file_the_scan_skipped_is_refused_and_leaves_it_alone)
{
    writePreset (dir, "Dust", "0", 0.2f);
    writeRawFile (dir.file ("Notes.quorvel"), "not a preset");
    writeRawFile (dir.file ("Empty.quorvel"), "<QUORVEL_PRESET base=\"0\"/>");
    dir.file ("Folder.quorvel").createDirectory();
    open();
    select ("Dust");
    setValue (*p, ParamIDs::blend, 0.4f);
    // Copying the state first flushes the parameter values into the tree. Without it the edit
    // might not have reached the tree, and so the tracker, when modified is checked.
    p->apvts.copyState();
    ASSERT_TRUE (manager().modified);

    // A listed preset that turned unreadable after the scan counts too.
    writeRawFile (dir.file ("Dust.quorvel"), "<QUORVEL_PRESET");
    const auto before = folderBytes (dir.folder);
    changes = 0;

    // The first three names are entries that the scan skipped. The last two both mean the listed
    // "Dust", whose file no longer parses; "dust" gets there through the lookup that ignores case.
    for (const auto* name : { "Notes", "Empty", "Folder", "Dust", "dust" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (manager().saveAs (name));
        EXPECT_EQ (folderBytes (dir.folder), before);
        EXPECT_EQ (currentName(), "Dust");
        EXPECT_TRUE (manager().modified);
        EXPECT_EQ (changes, 0);
    }
}

// The name as listed decides the file, not the name as typed. Otherwise a case-sensitive file
// system would end up with a second file beside the first.
TEST_F (PresetOps, save_as_a_name_listed_in_other_letter_case_writes_that_presets_own_file)
{
    writePreset (dir, "Dust", "0", 0.2f);
    open();

    struct Case
    {
        const char* typed;
        const char* saved;
        bool base;
        float blend;
    };
    // The blend differs from case to case, so the second save to "Dust" cannot pass on what the
    // first one wrote. The last case also has spaces around the name, which must be dropped.
    const Case cases[] { { "init", "Init", true, 0.33f }, { "DUST", "Dust", false, 0.44f }, { " dUsT ", "Dust", false, 0.55f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        setValue (*p, ParamIDs::blend, c.blend);
        p->apvts.copyState();
        ASSERT_TRUE (manager().modified);
        changes = 0;

        EXPECT_TRUE (manager().saveAs (c.typed));

        // A save under the typed spelling would show up here as an extra or differently spelled
        // name.
        EXPECT_EQ (folderContents (dir.folder), juce::StringArray ({ "Dust.quorvel", "Init.quorvel", "Quorvel.settings" }));
        const auto file = dir.file (juce::String (c.saved) + ".quorvel");
        // Starts as the opposite of the expected value, so the check below passes only if reading
        // the file sets it.
        bool base = ! c.base;
        PresetManager::readState (file, base);
        EXPECT_EQ (base, c.base);
        EXPECT_NEAR (blendIn (file), c.blend, 1e-6f);

        EXPECT_EQ (manager().getNames(), juce::StringArray ({ "Init", "Dust" }));
        EXPECT_EQ (currentName(), c.saved);
        EXPECT_EQ (p->apvts.state["currentPreset"].toString(), c.saved);
        EXPECT_EQ (manager().isBasePreset (manager().currentIndex), c.base);
        EXPECT_FALSE (manager().modified);
        EXPECT_EQ (changes, 1);

        // Every lookup agrees on which preset that name means.
        EXPECT_EQ (manager().fileFor (PresetManager::legalName (c.typed)), file);
    }
}

// Two names that differ in case alone are separate presets where the file system allows it. An
// exact match must therefore win over one that ignores case, or a save or delete could hit the
// wrong file.
TEST_F (PresetOps, a_folder_holding_names_that_differ_only_in_case_lists_loads_saves_and_deletes_each)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "the file system cannot hold both names";

    writePreset (dir, "Alpha", "0", 0.2f);
    writePreset (dir, "alpha", "0", 0.3f);
    open();
    ASSERT_EQ (manager().getNames(), juce::StringArray ({ "Init", "Alpha", "alpha" }));

    struct Lookup
    {
        const char* name;
        int index;
        const char* file;
    };
    // "Alpha" and "alpha" are found exactly, at 1 and 2. "ALPHA" matches neither exactly and falls
    // back to the first match that ignores case, which is index 1.
    const Lookup lookups[] { { "Alpha", 1, "Alpha.quorvel" }, { "alpha", 2, "alpha.quorvel" }, { "ALPHA", 1, "Alpha.quorvel" } };
    for (const auto& l : lookups)
    {
        SCOPED_TRACE (l.name);
        EXPECT_EQ (manager().indexOf (l.name), l.index);
        EXPECT_EQ (manager().fileFor (l.name), dir.file (l.file));
    }

    select ("alpha");
    EXPECT_NEAR (valueOf (*p, ParamIDs::blend), 0.3f, 1e-6f);
    // The list is rebuilt here, and the selection must be found again by its exact name; a lookup
    // that ignored case would land on "Alpha".
    manager().rescan();
    EXPECT_EQ (currentName(), "alpha");

    // A host restore naming one selects that one.
    for (const auto* name : { "alpha", "Alpha" })
    {
        auto saved = p->apvts.copyState();
        saved.setProperty ("currentPreset", name, nullptr);
        restore (*p, blobFromTree (saved));
        EXPECT_EQ (currentName(), name);
    }

    select ("alpha");
    setValue (*p, ParamIDs::blend, 0.6f);
    EXPECT_TRUE (manager().saveAs ("alpha"));
    EXPECT_NEAR (blendIn (dir.file ("alpha.quorvel")), 0.6f, 1e-6f);
    // The neighbour still has the 0.2 it was written with, so the save went to one file alone.
    EXPECT_NEAR (blendIn (dir.file ("Alpha.quorvel")), 0.2f, 1e-6f);
    EXPECT_EQ (currentName(), "alpha");

    EXPECT_TRUE (manager().remove());
    EXPECT_FALSE (dir.file ("alpha.quorvel").exists());
    EXPECT_NEAR (blendIn (dir.file ("Alpha.quorvel")), 0.2f, 1e-6f);
    EXPECT_EQ (manager().getNames(), juce::StringArray ({ "Init", "Alpha" }));

    // Puts the deleted file back so that deletion can be tried from the other side, with "Alpha"
    // removed and "alpha" kept.
    writePreset (dir, "alpha", "0", 0.3f);
    manager().rescan();
    select ("Alpha");
    EXPECT_TRUE (manager().remove());
    EXPECT_FALSE (dir.file ("Alpha.quorvel").exists());
    EXPECT_EQ (manager().getNames(), juce::StringArray ({ "Init", "alpha" }));
}

// The manager still offers a base preset when nothing can be written, and each operation must
// leave selection, state and the modified mark as they were.
TEST_F (PresetOps, in_a_folder_that_cannot_be_written_no_operation_writes_or_reports_success)
{
    // Root may write into any folder whatever its permissions; nobody can make a folder inside
    // a regular file.
    const auto blocker = dir.file ("blocker");
    writeRawFile (blocker, "a file, not a folder");
    const auto presets = blocker.getChildFile ("Presets");
    // Set after the fixture has made its own folder and before open, whose constructor looks for
    // presets here.
    setenv ("QUORVEL_PRESET_DIR", presets.getFullPathName().toRawUTF8(), 1);

    open();
    EXPECT_EQ (manager().getNames(), juce::StringArray ("Init"));
    EXPECT_TRUE (manager().isBasePreset (0));

    setValue (*p, ParamIDs::blend, 0.4f);
    p->apvts.copyState();
    ASSERT_TRUE (manager().modified);
    const auto state = stateText (*p);
    changes = 0;

    // Load and rescan have no result to report, so their entries return false to fit the shared
    // check; what counts for them is that nothing else changed.
    const std::pair<const char*, std::function<bool()>> operations[] {
        { "save as a new name", [this] { return manager().saveAs ("New"); } },
        { "save as the base preset", [this] { return manager().saveAs ("Init"); } },
        { "rename", [this] { return manager().rename ("Other"); } },
        { "delete", [this] { return manager().remove(); } },
        { "load", [this] { manager().load (0); return false; } },
        { "rescan", [this] { manager().rescan(); return false; } },
        { "reveal the folder", [] { return DesktopLauncher::revealFolder (PresetManager::presetsDir()); } },
    };

    // The operations share one processor and one reference state, so a change made by one would
    // also show in those after it.
    for (const auto& [name, operation] : operations)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (operation());
        EXPECT_EQ (manager().getNames(), juce::StringArray ("Init"));
        EXPECT_EQ (manager().currentIndex, 0);
        EXPECT_TRUE (manager().modified);
        EXPECT_EQ (stateText (*p), state);
        EXPECT_EQ (changes, 0);
    }

    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
    // Capitals sort before small letters here, which puts "Quorvel.settings" ahead of "blocker".
    EXPECT_EQ (folderContents (dir.folder), juce::StringArray ({ "Quorvel.settings", "blocker" }));
    // Points the variable back at the fixture's folder, as the fixture set it up, before teardown.
    setenv ("QUORVEL_PRESET_DIR", dir.folder.getFullPathName().toRawUTF8(), 1);
}

// Window scale, preset name and the silence option belong to one instance. If a preset carried
// them, loading it could change settings that are not part of the sound.
TEST_F (PresetOps, presets_never_carry_the_instance_properties_even_when_the_instance_has_all_three)
{
    open();
    const auto setAllThree = [this] {
        p->apvts.state.setProperty ("uiScalePercent", 150.0, nullptr);
        p->apvts.state.setProperty ("currentPreset", "Somewhere", nullptr);
        p->apvts.state.setProperty ("stfuOnPresetChange", true, nullptr);
    };

    // Three different ways for a preset file to be written, each returning the file it should have
    // produced.
    const std::pair<const char*, std::function<juce::File()>> writers[] {
        { "save as", [this] { manager().saveAs ("Kept"); return dir.file ("Kept.quorvel"); } },
        { "save over the base preset", [this] { manager().saveAs ("Init"); return dir.file ("Init.quorvel"); } },
        { "base preset written by a scan", [this] {
             // With its file gone, the rescan has to write the base preset anew, from an instance
             // that has the three properties set.
             dir.file ("Init.quorvel").deleteFile();
             manager().rescan();
             return dir.file ("Init.quorvel");
         } },
    };

    for (const auto& [name, write] : writers)
    {
        SCOPED_TRACE (name);
        // Repeated for each writer because a save puts the saved preset's name into currentPreset.
        setAllThree();
        const auto file = write();

        bool base = false;
        const auto saved = PresetManager::readState (file, base);
        ASSERT_TRUE (saved.isValid());
        for (const auto* instanceProperty : { "uiScalePercent", "currentPreset", "stfuOnPresetChange" })
            EXPECT_FALSE (saved.hasProperty (instanceProperty)) << instanceProperty;
        // Leaving out the instance properties must not take the version with them.
        EXPECT_TRUE (saved.hasProperty ("stateVersion"));

        // The instance keeps its own.
        EXPECT_DOUBLE_EQ ((double) p->apvts.state["uiScalePercent"], 150.0);
        EXPECT_TRUE (p->apvts.state.hasProperty ("stfuOnPresetChange"));
    }
}
