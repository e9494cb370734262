/*
 * Tests two pieces of list logic on plain values, without touching the disk: choosing a free
 * preset name, and ordering and searching the entries. Names are compared without case, but exact
 * spelling settles ties.
 */
#include "presets/PresetFolder.h"
#include "presets/PresetNames.h"

#include <gtest/gtest.h>

#include <set>

TEST (PresetNames, a_taken_name_gets_the_first_free_number_up_to_999_and_then_none)
{
    struct Case
    {
        const char* name;
        std::set<juce::String> taken;
        const char* expected;
    };
    const Case cases[] {
        { "Pad", {}, "Pad" },
        { "Pad", { "Pad" }, "Pad 2" },
        { "Pad", { "Pad", "Pad 2", "Pad 4" }, "Pad 3" },
        { "Pad", { "Pad 2" }, "Pad" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // With Pad, Pad 2 and Pad 4 taken the result is Pad 3, so gaps are filled first.
        EXPECT_EQ (PresetNames::firstFreeName (c.name, [&c] (const juce::String& n) { return c.taken.count (n) > 0; }), c.expected);
    }

    int asked = 0;
    EXPECT_EQ (PresetNames::firstFreeName ("Pad", [&asked] (const juce::String&) { ++asked; return true; }), "");
    // The bare name plus the 998 suffixes from 2 to 999 make 999 questions.
    EXPECT_EQ (asked, PresetNames::maxNameSuffix); // "Pad", then "Pad 2" to "Pad 999"
}

TEST (PresetFolder, the_list_puts_base_presets_first_then_names_ignoring_case_and_finds_exact_names_first)
{
    std::vector<PresetFolder::Entry> entries {
        { "b", {}, false },
        { "Init", {}, true },
        { "a", {}, false },
        { "B", {}, false },
        { "A", {}, false },
        { "Zed", {}, true },
    };
    PresetFolder::sortForList (entries);

    juce::StringArray names;
    for (const auto& e : entries)
        names.add (e.name);
    EXPECT_EQ (names, juce::StringArray ({ "Init", "Zed", "A", "a", "B", "b" }));

    // "A" at 2 also matches when case is ignored, but the exact "a" at 3 wins. "zED" has no exact
    // match and falls back to Zed.
    EXPECT_EQ (PresetFolder::findByName (entries, "a"), 3);
    EXPECT_EQ (PresetFolder::findByName (entries, "A"), 2);
    EXPECT_EQ (PresetFolder::findByName (entries, "zED"), 1);
    EXPECT_EQ (PresetFolder::findByName (entries, "none"), -1);
}
