/*
 * Drives the presets page of an open editor and checks the outcome on disk, in the preset manager
 * and in what the page and its headers show. Each test starts with two presets written to the
 * folder, the list rescanned and the editor opened, which gives the rows Init, Dust and Glass.
 * Names go in through the prompt, whose text field reports keys through the message queue, so the
 * queue has to be drained before a result can be checked. The blend parameter works as a
 * fingerprint: reading it back from a file tells which state was saved there.
 */
#include "editor/EditorFixture.h"
#include "editor/EditorTestHelpers.h"
#include "presets/FactoryPresets.h"

using namespace EditorTest;

namespace
{
// Gives only the blend parameter, so a test can tell files apart by one number, such as 0.2 in
// Dust and 0.7 in Glass.
juce::String presetWithBlend (float blend)
{
    return StateTest::presetText ("<PARAMETERS><PARAM id=\"blend\" value=\"" + juce::String (blend) + "\"/></PARAMETERS>");
}

// Lists folders as well as files and goes into sub-folders, so anything left behind by a save or
// rename shows up in a comparison, including the settings file. Paths are relative to the folder,
// because its own location does not matter here.
juce::StringArray presetFiles (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (f.getRelativePathFrom (folder));
    // The directory search promises no order. Sorting without regard to case puts "abc" before
    // "Dust", and the expected lists below are written in that order.
    names.sort (true);
    return names;
}

// Brightest red channel in region: the page is opaque, so brightness tells dim text from full.
int maxRed (const juce::Image& image, juce::Rectangle<int> region)
{
    // Starting from 0 means an empty region counts as black. Pixels outside the image also read as
    // black in JUCE, so a misplaced region fails the tests for bright text.
    int best = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
    return best;
}

// Reads through the manager's own reader and drops the base flag. A file without a blend entry
// gives 0, a value that none of the tests expects, so a missing entry cannot pass for a saved one.
float blendIn (const juce::File& file)
{
    bool base = false;
    return (float) PresetManager::readState (file, base).getChildWithProperty ("id", "blend")["value"];
}
} // namespace

struct PresetsPageFlow : public EditorFixture
{
    // The order matters: the files must exist before the rescan, and the rescan comes before the
    // editor opens so that the page starts with all three rows.
    void SetUp() override
    {
        StateTest::writeRawFile (dir.file ("Dust.quorvel"), presetWithBlend (0.2f));
        StateTest::writeRawFile (dir.file ("Glass.quorvel"), presetWithBlend (0.7f));
        processor.presetManager.rescan();
        openEditor();
    }

    PresetsPage& page() { return editor->presetsPage; }
    PresetManager& manager() { return processor.presetManager; }
    // Resolves the index at the moment of the call. A save, rename or restore can shift positions
    // in the list, so tests compare names and not stored indices.
    juce::String currentName() { return manager().getName (manager().currentIndex); }

    // Opens the prompt, types text and presses Return, as a user would.
    void typeInPrompt (PresetsPage::Prompt mode, const juce::String& text)
    {
        page().openPrompt (mode);
        // A rename prompt opens with the current name in it. Selecting that text makes the
        // insertion replace it; otherwise typing "Ash" over "Dust" would leave a mixture of both.
        page().promptEditor.selectAll();
        page().promptEditor.insertTextAtCaret (text);
        pressInPrompt (juce::KeyPress::returnKey);
    }

    // The text field reports Return, Escape and focus loss through the message queue.
    void pressInPrompt (int keyCode)
    {
        // Calling the handler directly avoids the need for real keyboard focus, which a test run
        // may not get. Without the dispatch after it, the checks would run before the page had
        // reacted.
        page().promptEditor.keyPressed (juce::KeyPress (keyCode));
        dispatchPendingMessages();
    }

    void selectPreset (const juce::String& name)
    {
        manager().load (manager().indexOf (name));
        // A fatal assertion inside a helper ends only the helper. The test itself carries on, so a
        // failure here is likely to be followed by others.
        ASSERT_EQ (currentName(), name);
    }

    // Goes through every header the editor reports, because a change of preset must reach all of
    // them and not just the one on the presets page.
    void expectHeadersShow (const juce::String& text)
    {
        for (auto* header : headers())
            EXPECT_EQ (header->presetButton.displayText(), text);
    }
};

TEST_F (PresetsPageFlow, the_page_lays_out_the_header_the_four_buttons_the_prompt_and_the_list)
{
    // Header, button row, prompt and list share the same span from x = 18 to 342. The four buttons
    // fill it with gaps of 6: 76 + 6 + 77 + 6 + 76 + 6 + 77 = 324.
    EXPECT_EQ (page().header.getBounds(), juce::Rectangle<int> (18, 16, 324, 32));
    EXPECT_EQ (page().saveAsButton.getBounds(), juce::Rectangle<int> (18, 58, 76, 20));
    EXPECT_EQ (page().renameButton.getBounds(), juce::Rectangle<int> (100, 58, 77, 20));
    EXPECT_EQ (page().deleteButton.getBounds(), juce::Rectangle<int> (183, 58, 76, 20));
    EXPECT_EQ (page().folderButton.getBounds(), juce::Rectangle<int> (265, 58, 77, 20));
    // The prompt covers y = 56 to 80 and the buttons 58 to 78, so the open prompt lies over the
    // whole button row with 2 pixels to spare above and below.
    EXPECT_EQ (page().promptEditor.getBounds(), juce::Rectangle<int> (18, 56, 324, 24));
    EXPECT_EQ (page().list.getBounds(), juce::Rectangle<int> (18, 104, 324, 372));
    EXPECT_EQ (page().restoreFactoryButton.getBounds(), juce::Rectangle<int> (202, 83, 140, 16));
    EXPECT_EQ (page().list.getRowHeight(), 26);
    EXPECT_FALSE (page().promptEditor.isVisible());

    EXPECT_EQ (page().saveAsButton.getButtonText(), "save as");
    EXPECT_EQ (page().folderButton.getButtonText(), "folder");
    EXPECT_EQ (page().getNumRows(), 3);
}

TEST_F (PresetsPageFlow, save_as_a_new_name_writes_the_file_lists_it_and_makes_it_current_and_unmodified)
{
    // An edit before saving makes the state differ from the loaded preset, so the test can see the
    // mark disappear and the new value arrive in the file.
    editBlend (0.33f);
    expectHeadersShow ("Init *");

    typeInPrompt (PresetsPage::Prompt::saveAs, "  Fog  ");

    const auto file = dir.file ("Fog.quorvel");
    ASSERT_TRUE (file.existsAsFile());
    // Starts as the opposite of the expected answer, so the check passes only if readState really
    // sets it.
    bool base = true;
    const auto state = PresetManager::readState (file, base);
    EXPECT_FALSE (base);
    EXPECT_NEAR (blendIn (file), 0.33f, 1e-6f);
    // These properties belong to one plugin instance and not to a sound. Stored in a preset, they
    // would travel with the file to whoever loads it.
    for (const auto* instanceProperty : { "uiScalePercent", "currentPreset", "stfuOnPresetChange" })
        EXPECT_FALSE (state.hasProperty (instanceProperty)) << instanceProperty;

    // Init stays in front although Dust and Fog come before it in the alphabet; the other names
    // are sorted, which puts Fog between Dust and Glass.
    EXPECT_EQ (manager().getNames(), juce::StringArray ("Init", "Dust", "Fog", "Glass"));
    EXPECT_EQ (currentName(), "Fog");
    EXPECT_EQ (processor.apvts.state["currentPreset"].toString(), "Fog");
    expectHeadersShow ("Fog");
    EXPECT_FALSE (page().promptOpen);
    EXPECT_FALSE (page().promptEditor.isVisible());
    EXPECT_TRUE (page().deleteButton.isEnabled());
}

TEST_F (PresetsPageFlow, save_as_an_existing_base_preset_overwrites_it_and_it_stays_a_base_preset)
{
    editBlend (0.61f);
    typeInPrompt (PresetsPage::Prompt::saveAs, "Init");

    const auto file = dir.file ("Init.quorvel");
    // Starts false here, the reverse of the previous test, because this time the file has to
    // report true after being overwritten.
    bool base = false;
    PresetManager::readState (file, base);
    EXPECT_TRUE (base);
    EXPECT_NEAR (blendIn (file), 0.61f, 1e-6f);
    EXPECT_EQ (manager().getNames(), juce::StringArray ("Init", "Dust", "Glass"));
    EXPECT_EQ (currentName(), "Init");
    // Delete stays disabled, so the page also still treats the overwritten preset as a base
    // preset.
    EXPECT_FALSE (page().deleteButton.isEnabled());
    expectHeadersShow ("Init");
}

TEST_F (PresetsPageFlow, save_as_a_listed_name_in_other_letter_case_saves_that_preset_and_the_page_shows_it)
{
    editBlend (0.61f);
    typeInPrompt (PresetsPage::Prompt::saveAs, "init");

    // Checks the whole folder because on a case-sensitive file system a careless save would create
    // "init.quorvel" beside "Init.quorvel", and reading the old file alone would not reveal that.
    EXPECT_EQ (presetFiles (dir.folder), juce::StringArray ("Dust.quorvel", "Glass.quorvel", "Init.quorvel", "Quorvel.settings"));
    EXPECT_NEAR (blendIn (dir.file ("Init.quorvel")), 0.61f, 1e-6f);
    EXPECT_EQ (currentName(), "Init");
    expectHeadersShow ("Init");
    EXPECT_FALSE (page().deleteButton.isEnabled());

    // A rename right after renames the preset just saved.
    typeInPrompt (PresetsPage::Prompt::rename, "Start");
    // Init.quorvel has to be gone and Start.quorvel present. Had the page remembered the typed
    // "init" and not the listed name, the rename would have had no matching preset to move.
    EXPECT_EQ (presetFiles (dir.folder), juce::StringArray ("Dust.quorvel", "Glass.quorvel", "Quorvel.settings", "Start.quorvel"));
    expectHeadersShow ("Start");
}

TEST_F (PresetsPageFlow, a_save_as_onto_a_file_that_is_not_a_preset_is_refused_and_the_page_stays_as_it_was)
{
    // The name is free in the list, since unreadable files are not listed, yet taken on disk. The
    // save therefore has to look at the file itself before it writes.
    StateTest::writeRawFile (dir.file ("Notes.quorvel"), "not a preset");
    editBlend (0.4f);

    typeInPrompt (PresetsPage::Prompt::saveAs, "Notes");

    EXPECT_EQ (dir.file ("Notes.quorvel").loadFileAsString(), "not a preset");
    EXPECT_EQ (currentName(), "Init");
    // The mark has to survive the refusal, because the edit has still not been saved anywhere.
    expectHeadersShow ("Init *");
    EXPECT_EQ (page().getNumRows(), 3);
}

TEST_F (PresetsPageFlow, typed_names_are_trimmed_and_made_legal_file_names_and_blank_ones_do_nothing)
{
    struct Case
    {
        const char* typed;
        const char* savedAs;
    };
    // Characters that are illegal in file names are dropped and not replaced, so "a/b:c?" becomes
    // "abc". Losing its slash turns "../up" into the plain name "..up", which cannot climb out of
    // the folder.
    const Case cases[] = {
        { "a/b:c?", "abc" },
        { "../up", "..up" },
        { " \"quoted\" <x> ", "quoted x" },
    };

    // The cases share one folder and each save makes its preset current, so the listing after the
    // loop has to contain all three results together.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        typeInPrompt (PresetsPage::Prompt::saveAs, c.typed);
        EXPECT_TRUE (dir.file (juce::String (c.savedAs) + ".quorvel").existsAsFile());
        EXPECT_EQ (currentName(), c.savedAs);
    }

    // Nothing was written outside the preset folder or into a sub-folder.
    EXPECT_EQ (presetFiles (dir.folder),
               juce::StringArray ("..up.quorvel", "abc.quorvel", "Dust.quorvel", "Glass.quorvel", "Init.quorvel",
                                  "Quorvel.settings", "quoted x.quorvel"));
    // This is where "../up" would have landed if it had been used as a path.
    EXPECT_FALSE (dir.folder.getSiblingFile ("up.quorvel").exists());

    // The last two entries are not blank as typed; they become empty once the illegal characters
    // are removed. So the check for an empty name has to look at the cleaned text. The prompt
    // still closes in each case.
    for (const auto* blank : { "", "    ", "///", "?*" })
    {
        SCOPED_TRACE (blank);
        const auto before = presetFiles (dir.folder);
        const auto current = currentName();
        typeInPrompt (PresetsPage::Prompt::saveAs, blank);
        EXPECT_EQ (presetFiles (dir.folder), before);
        EXPECT_EQ (currentName(), current);
        EXPECT_FALSE (page().promptOpen);
    }
}

TEST_F (PresetsPageFlow, rename_moves_the_file_and_keeps_the_modified_mark)
{
    selectPreset ("Dust");
    editBlend (0.5f);

    typeInPrompt (PresetsPage::Prompt::rename, "Ash");

    EXPECT_FALSE (dir.file ("Dust.quorvel").exists());
    ASSERT_TRUE (dir.file ("Ash.quorvel").existsAsFile());
    // The file keeps its stored 0.2 while the edited 0.5 lives only in the processor. A rename
    // moves the file and does not save, which is why the mark has to stay.
    EXPECT_NEAR (blendIn (dir.file ("Ash.quorvel")), 0.2f, 1e-6f);
    EXPECT_EQ (manager().getNames(), juce::StringArray ("Init", "Ash", "Glass"));
    EXPECT_EQ (currentName(), "Ash");
    expectHeadersShow ("Ash *");
}

TEST_F (PresetsPageFlow, the_rename_prompt_starts_with_the_current_name_and_save_as_with_nothing)
{
    selectPreset ("Glass");
    page().openPrompt (PresetsPage::Prompt::rename);
    EXPECT_EQ (page().promptEditor.getText(), "Glass");
    EXPECT_TRUE (page().promptEditor.isVisible());

    // Opened while the rename prompt is still showing, so switching modes must also clear the name
    // that was filled in.
    page().openPrompt (PresetsPage::Prompt::saveAs);
    EXPECT_EQ (page().promptEditor.getText(), "");
    EXPECT_EQ (page().promptMode, PresetsPage::Prompt::saveAs);
}

TEST_F (PresetsPageFlow, renaming_onto_another_presets_name_adds_the_first_free_number)
{
    StateTest::writeRawFile (dir.file ("Glass 2.quorvel"), presetWithBlend (0.1f));
    manager().rescan();
    selectPreset ("Dust");

    // "glass" collides with Glass and "glass 2" with Glass 2, because names are compared without
    // regard to case. The first free number is therefore 3, and the typed lower case is kept.
    typeInPrompt (PresetsPage::Prompt::rename, "glass");

    EXPECT_TRUE (dir.file ("glass 3.quorvel").existsAsFile());
    EXPECT_NEAR (blendIn (dir.file ("Glass.quorvel")), 0.7f, 1e-6f);
    EXPECT_NEAR (blendIn (dir.file ("Glass 2.quorvel")), 0.1f, 1e-6f);
    EXPECT_EQ (currentName(), "glass 3");
}

TEST_F (PresetsPageFlow, renaming_to_the_same_name_in_other_letter_case_does_nothing)
{
    selectPreset ("Dust");
    const auto before = presetFiles (dir.folder);
    // The only preset that matches "DUST" is the one being renamed. Treating that as a collision
    // would wrongly produce "DUST 2".
    typeInPrompt (PresetsPage::Prompt::rename, "DUST");
    EXPECT_EQ (presetFiles (dir.folder), before);
    EXPECT_EQ (currentName(), "Dust");
}

TEST_F (PresetsPageFlow, a_rename_never_replaces_a_file_even_when_every_numbered_name_is_taken_or_unlisted)
{
    // A file that is not a preset is not listed, but it is still someone's file.
    StateTest::writeRawFile (dir.file ("Notes.quorvel"), "not a preset");
    selectPreset ("Dust");
    typeInPrompt (PresetsPage::Prompt::rename, "Notes");
    EXPECT_EQ (dir.file ("Notes.quorvel").loadFileAsString(), "not a preset");
    EXPECT_EQ (currentName(), "Notes 2");

    // Takes every number from 2 to 999, each file with its own blend of k / 1000. Glass 999
    // therefore holds 0.999, and an overwrite of it would show.
    for (int k = 2; k <= 999; ++k)
        StateTest::writeRawFile (dir.file ("Glass " + juce::String (k) + ".quorvel"), presetWithBlend ((float) k / 1000.0f));
    manager().rescan();
    selectPreset ("Notes 2");

    // With no number left, the rename has to give up and leave the folder and the current preset
    // as they are.
    const auto before = presetFiles (dir.folder);
    typeInPrompt (PresetsPage::Prompt::rename, "Glass");

    EXPECT_EQ (presetFiles (dir.folder), before);
    EXPECT_NEAR (blendIn (dir.file ("Glass.quorvel")), 0.7f, 1e-6f);
    EXPECT_NEAR (blendIn (dir.file ("Glass 999.quorvel")), 0.999f, 1e-6f);
    EXPECT_TRUE (dir.file ("Notes 2.quorvel").existsAsFile());
    EXPECT_EQ (currentName(), "Notes 2");
}

TEST_F (PresetsPageFlow, restore_factory_presets_lists_the_missing_ones_and_leaves_the_users_files_and_current_preset_alone)
{
    // The fixture's folder records the factory set as installed and holds none of it: all missing.
    selectPreset ("Glass");
    // Keeps the full text and not just the blend value, so even a rewrite with the same contents
    // in another layout would be noticed.
    const auto dust = dir.file ("Dust.quorvel").loadFileAsString();
    const auto glass = dir.file ("Glass.quorvel").loadFileAsString();

    page().restoreFactoryButton.triggerClick();
    // triggerClick only posts the click to the message queue; nothing is restored until the queue
    // has been dispatched.
    dispatchPendingMessages();

    const auto factory = FactoryPresets::all();
    // Relies on no factory preset sharing a name with Init, Dust or Glass, since a shared name
    // would add no row.
    EXPECT_EQ (page().getNumRows(), 3 + (int) factory.size());
    for (const auto& preset : factory)
        EXPECT_TRUE (dir.file (preset.name + ".quorvel").existsAsFile()) << preset.name;
    EXPECT_EQ (dir.file ("Dust.quorvel").loadFileAsString(), dust);
    EXPECT_EQ (dir.file ("Glass.quorvel").loadFileAsString(), glass);
    EXPECT_EQ (currentName(), "Glass");
    // The restored names can push Glass to another row, so the selection has to follow the preset
    // and not keep its old row number.
    EXPECT_EQ (page().list.getSelectedRow(), manager().indexOf ("Glass"));
}

TEST_F (PresetsPageFlow, delete_removes_the_current_user_preset_and_loads_the_first_one_but_never_a_base_preset)
{
    selectPreset ("Glass");
    ASSERT_TRUE (page().deleteButton.isEnabled());
    // Leaves an unsaved edit behind, so the checks below also show that deleting discards it and
    // that the newly loaded preset starts unmodified.
    editBlend (0.9f);

    page().deleteButton.onClick();

    EXPECT_FALSE (dir.file ("Glass.quorvel").exists());
    EXPECT_EQ (manager().getNames(), juce::StringArray ("Init", "Dust"));
    EXPECT_EQ (currentName(), "Init");
    EXPECT_FALSE (manager().modified);
    expectHeadersShow ("Init");
    EXPECT_FALSE (page().deleteButton.isEnabled());

    const auto before = presetFiles (dir.folder);
    // Calls the method directly, past the disabled button, so the refusal to delete a base preset
    // has to come from the method itself.
    page().deleteCurrentPreset();
    EXPECT_EQ (presetFiles (dir.folder), before);
}

TEST_F (PresetsPageFlow, the_prompt_takes_at_most_64_characters)
{
    page().openPrompt (PresetsPage::Prompt::saveAs);
    page().promptEditor.insertTextAtCaret (juce::String::repeatedString ("x", 63));
    // Only one place is left after 63 characters: the y is kept and the z is cut off. An insertion
    // that is too long is shortened and not rejected as a whole.
    page().promptEditor.insertTextAtCaret ("yz");
    EXPECT_EQ (page().promptEditor.getText(), juce::String::repeatedString ("x", 63) + "y");
    page().promptEditor.insertTextAtCaret ("w");
    EXPECT_EQ (page().promptEditor.getText().length(), 64);
}

TEST_F (PresetsPageFlow, escape_focus_loss_or_a_row_click_close_the_prompt_without_saving)
{
    const auto before = presetFiles (dir.folder);

    page().openPrompt (PresetsPage::Prompt::saveAs);
    page().promptEditor.insertTextAtCaret ("Escaped");
    pressInPrompt (juce::KeyPress::escapeKey);
    EXPECT_FALSE (page().promptOpen);
    EXPECT_FALSE (page().promptEditor.isVisible());

    page().openPrompt (PresetsPage::Prompt::saveAs);
    page().promptEditor.insertTextAtCaret ("Unfocused");
    page().promptEditor.focusLost (juce::Component::focusChangedByMouseClick);
    dispatchPendingMessages();
    EXPECT_FALSE (page().promptOpen);

    // A Return that arrives after the prompt closed does nothing.
    pressInPrompt (juce::KeyPress::returnKey);
    EXPECT_EQ (presetFiles (dir.folder), before);

    page().openPrompt (PresetsPage::Prompt::rename);
    // Row 2 is Glass. The click has to do both things: close the rename prompt without renaming
    // anything, and load the clicked preset.
    page().listBoxItemClicked (2, mouseEvent (page().list, {}, leftButton, {}));
    EXPECT_FALSE (page().promptOpen);
    EXPECT_EQ (currentName(), "Glass");
    EXPECT_EQ (presetFiles (dir.folder), before);
}

TEST_F (PresetsPageFlow, a_row_click_loads_that_preset_and_a_click_below_the_list_loads_nothing)
{
    page().listBoxItemClicked (1, mouseEvent (page().list, {}, leftButton, {}));
    EXPECT_EQ (currentName(), "Dust");
    EXPECT_NEAR (StateTest::valueOf (processor, "blend"), 0.2f, 1e-6f);
    expectHeadersShow ("Dust");

    // Only rows 0 to 2 exist, so the handler has to check the row number before using it as a
    // preset index.
    page().listBoxItemClicked (7, mouseEvent (page().list, {}, leftButton, {}));
    EXPECT_EQ (currentName(), "Dust");
}

TEST_F (PresetsPageFlow, hovering_a_row_brightens_it_and_shows_the_pointing_hand_until_the_mouse_leaves_the_list)
{
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    const juce::MouseCursor normal (juce::MouseCursor::NormalCursor);

    // Over the second row (rows are 26 high), in the page's coordinates.
    page().mouseMove (mouseEvent (page(), { 40.0f, 104.0f + 26.0f + 5.0f }, {}, {}));
    // The list starts at y = 104, so y = 135 lies 31 pixels into it, and 31 / 26 gives row 1.
    EXPECT_EQ (page().hoveredRow, 1);
    EXPECT_EQ (page().list.getMouseCursor(), hand);
    // The viewport inside the list is a component with a cursor of its own, so setting only the
    // list's cursor would not be enough.
    EXPECT_EQ (page().list.getViewport()->getMouseCursor(), hand);

    const auto image = renderComponent (page());
    // Samples a band 16 pixels high that starts 4 pixels into the row, which keeps clear of the
    // neighbouring rows. Despite the name it measures brightness in the red channel.
    const auto rowAlpha = [&] (int row) { return maxRed (image, { 18, 104 + 26 * row + 4, 200, 16 }); };
    EXPECT_GE (rowAlpha (1), 0xf0);
    EXPECT_LE (rowAlpha (0), 0x90);

    // Below the last row, then outside the list.
    page().mouseMove (mouseEvent (page(), { 40.0f, 104.0f + 26.0f * 5.0f }, {}, {}));
    // The position is 130 pixels into the list, which would be row 5. The list area is still
    // there, but it has only three rows.
    EXPECT_EQ (page().hoveredRow, -1);
    EXPECT_EQ (page().list.getMouseCursor(), normal);

    page().mouseMove (mouseEvent (page(), { 40.0f, 104.0f + 5.0f }, {}, {}));
    EXPECT_EQ (page().hoveredRow, 0);
    page().mouseExit (mouseEvent (page(), { 5.0f, 5.0f }, {}, {}));
    EXPECT_EQ (page().hoveredRow, -1);
    EXPECT_EQ (page().list.getViewport()->getMouseCursor(), normal);
}

TEST_F (PresetsPageFlow, a_list_that_shrinks_below_the_hovered_row_forgets_the_hover)
{
    page().mouseMove (mouseEvent (page(), { 40.0f, 104.0f + 2 * 26.0f + 5.0f }, {}, {}));
    ASSERT_EQ (page().hoveredRow, 2);

    selectPreset ("Glass");
    page().deleteCurrentPreset();
    // The mouse has not moved since, so no mouse event would correct the value. Only rows 0 and 1
    // remain, and the change of the list itself has to clear row 2.
    EXPECT_EQ (page().hoveredRow, -1);
}

TEST_F (PresetsPageFlow, a_save_as_that_cannot_be_written_leaves_the_current_preset_and_its_modified_mark)
{
    // A folder where the file would go makes the write fail.
    dir.file ("Blocked.quorvel").createDirectory();
    editBlend (0.4f);

    typeInPrompt (PresetsPage::Prompt::saveAs, "Blocked");

    EXPECT_TRUE (dir.file ("Blocked.quorvel").isDirectory());
    EXPECT_EQ (currentName(), "Init");
    // The current preset and its mark may change only after the write has succeeded; otherwise the
    // unsaved edit would look saved.
    EXPECT_TRUE (manager().modified);
    expectHeadersShow ("Init *");
}

#if JUCE_LINUX || JUCE_BSD
TEST_F (PresetsPageFlow, the_folder_button_hands_the_preset_folder_to_the_file_browser_as_one_untouched_argument)
{
    // A stand-in xdg-open that records its arguments, first on the PATH.
    const auto bin = dir.folder.getChildFile ("bin");
    bin.createDirectory();
    const auto log = dir.folder.getChildFile ("opened.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // Each argument is printed with a bar after it, so a path split at its spaces would show
    // several bars. The output goes to a temporary name and is then moved, so the log is complete
    // as soon as it exists, which is all the wait below checks.
    opener.replaceWithText ("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + log.getFullPathName() + ".tmp\"\nmv \""
                                + log.getFullPathName() + ".tmp\" \"" + log.getFullPathName() + "\"\n",
                            false, false, "\n");
    opener.setExecutePermission (true);

    const std::string savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    const std::string savedPresets = std::getenv ("QUORVEL_PRESET_DIR");
    // Spaces, quotes and command substitutions would all be changed or run if the path passed
    // through a shell.
    const auto presets = dir.folder.getChildFile ("odd $(touch injected) \"q\" `touch injected2`");
    // The old PATH stays behind the new entry because the script itself needs to find mv.
    setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + savedPath).c_str(), 1);
    setenv ("QUORVEL_PRESET_DIR", presets.getFullPathName().toRawUTF8(), 1);

    page().folderButton.onClick();

    // The opener runs as a separate process, so its log arrives some time later. The loop waits at
    // most 100 times 50 ms, about five seconds.
    for (int i = 0; i < 100 && ! log.existsAsFile(); ++i)
        juce::Thread::sleep (50);

    // The environment belongs to the whole process and later tests would see the changes. It is
    // restored before the checks because a failing ASSERT leaves the test at once.
    setenv ("PATH", savedPath.c_str(), 1);
    setenv ("QUORVEL_PRESET_DIR", savedPresets.c_str(), 1);

    EXPECT_TRUE (presets.isDirectory());
    ASSERT_TRUE (log.existsAsFile());
    EXPECT_EQ (log.loadFileAsString(), presets.getFullPathName() + "|");
    // A substitution run by a shell would create these files in that shell's working directory, so
    // both likely places are searched.
    for (const auto* name : { "injected", "injected2" })
    {
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (name).exists()) << name;
        EXPECT_FALSE (presets.getChildFile (name).exists()) << name;
    }
}
#endif
