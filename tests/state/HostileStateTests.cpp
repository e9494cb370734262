/*
 * Feeds damaged, oversized and malformed input through the three ways in which outside data
 * arrives: host state blobs, preset files and the settings file. The fixture starts with a
 * modified preset selected, and a snapshot of state, undo history and selection is compared after
 * each rejected blob or preset scan. Bad settings are different: they fall back to defaults and
 * may be overwritten by the next save. The small helpers build blobs that differ from a sound one
 * in a chosen byte, size or length.
 */
#include "presets/AppSettings.h"
#include "presets/PresetManager.h"
#include "presets/StateXml.h"
#include "state/StateTestSupport.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StateTest;

namespace
{
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1); // little-endian: the low byte
    return block;
}

// JUCE strings grow one append at a time; long test texts are built in one go.
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

// Overwrites the text length, which sits in bytes 4 to 7 after the four magic bytes and is
// little-endian on every machine. The block is taken by value, so the caller's blob stays intact.
juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
{
    const auto le = juce::ByteOrder::swapIfBigEndian (length);
    block.copyFrom (&le, 4, 4);
    return block;
}

// A size beyond the block is reduced to the whole block, so the copy cannot read past its end.
juce::MemoryBlock truncated (const juce::MemoryBlock& block, size_t size)
{
    return { block.getData(), std::min (size, block.getSize()) };
}

// The offset is not checked and must lie inside the block. Like the other helpers it changes a
// copy, which lets calls be nested to combine faults.
juce::MemoryBlock withByte (juce::MemoryBlock block, size_t offset, juce::uint8 value)
{
    static_cast<juce::uint8*> (block.getData())[offset] = value;
    return block;
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. With a header, size
// must be at least 9.
juce::MemoryBlock randomBlob (juce::int64 seed, size_t size, bool withHeader)
{
    juce::Random random (seed);
    juce::MemoryBlock block (size);
    random.fillBitsRandomly (block.getData(), size);
    if (withHeader)
    {
        block.copyFrom ("VC2!", 0, 4);
        // Takes off the 8 header bytes and one final byte after the text: a blob of 300 bytes
        // declares 291. The header is then consistent, and the random text has to be refused for
        // its content.
        block = withLength (block, (juce::uint32) size - 9);
    }
    return block;
}

// Names "Alpha" and sets drive, while the fixture has "Beta" selected, so accepting it by mistake
// would change both selection and state.
const char* const validState = "<PARAMETERS currentPreset=\"Alpha\"><PARAM id=\"drive\" value=\"0.9\"/></PARAMETERS>";

struct HostileInput : ::testing::Test
{
    ScopedPresetDir dir;
    std::unique_ptr<QuorvelAudioProcessor> p;
    int changes = 0;

    void SetUp() override
    {
        const auto state = "<PARAMETERS><PARAM id=\"blend\" value=\"0.6\"/></PARAMETERS>";
        writeRawFile (dir.file ("Alpha.quorvel"), presetText (state));
        writeRawFile (dir.file ("Beta.quorvel"), presetText (state));

        p = std::make_unique<QuorvelAudioProcessor>();
        ASSERT_EQ (p->presetManager.getNames(), juce::StringArray ({ "Init", "Alpha", "Beta" }));
        // Index 2 is "Beta". Neither the first entry nor the preset named in the valid state is
        // selected, so a fall back to either would be noticed.
        p->presetManager.load (2);
        // Makes the loaded preset modified, so a rejected input that cleared the mark would be
        // caught.
        setSlot (*p, "size_lfo1_enabled", true);
        ASSERT_TRUE (p->presetManager.modified);
        // Cleared after the load, which may have asked for silence; from here on a raised request
        // comes from the input under test. The callback is attached last for the same reason.
        p->silenceRequest = false;
        p->presetManager.onChange = [this] { ++changes; };
    }

    // Everything a rejected input must leave as it was.
    struct Snapshot
    {
        juce::String state;
        bool canUndo;
        int currentIndex;
        bool modified;
    };

    Snapshot snapshot()
    {
        return { stateText (*p), p->undoManager.canUndo(), p->presetManager.currentIndex, p->presetManager.modified };
    }

    // The change counter and the silence request are compared with zero and false, not with the
    // snapshot, so a test must not have raised either before calling this.
    void expectUntouched (const Snapshot& before)
    {
        const auto after = snapshot();
        EXPECT_EQ (after.state, before.state);
        EXPECT_EQ (after.canUndo, before.canUndo);
        EXPECT_EQ (after.currentIndex, before.currentIndex);
        EXPECT_EQ (after.modified, before.modified);
        EXPECT_EQ (changes, 0);
        EXPECT_FALSE (p->silenceRequest.load());
    }
};
} // namespace

TEST_F (HostileInput, rejected_host_blobs_leave_state_history_and_selection_alone)
{
    const auto valid = blobFromText (validState);
    const auto validSize = valid.getSize();

    // Nested 100,000 deep and never closed. A reader that called itself for each level could run
    // out of stack before noticing the missing end.
    const auto deep = "<PARAMETERS>" + repeated ("<a>", 100000);

    // Well-formed, so its depth is the only thing wrong: 40 elements inside the root make 41
    // levels.
    const auto justTooDeep = "<PARAMETERS>" + repeated ("<a>", 40) + repeated ("</a>", 40) + "</PARAMETERS>";

    // The root counts as a level too, so maxDepth elements inside it make exactly one level too
    // many.
    const auto oneTooDeep = "<PARAMETERS>" + repeated ("<a>", StateXml::maxDepth) + repeated ("</a>", StateXml::maxDepth) + "</PARAMETERS>";

    // The attribute alone is 2,097,152 characters long, in a document that is otherwise flat and
    // well-formed.
    const auto huge = "<PARAMETERS junk=\"" + juce::String::repeatedString ("x", 2 << 20) + "\"/>";

    // Only two levels deep, but 200,000 elements of 31 characters make about 6.2 million, so a
    // limit on depth alone would let it through.
    const auto manyChildren = blobFromText ("<PARAMETERS>" + repeated ("<PARAM id=\"drive\" value=\"0.9\"/>", 200000)
                                            + "</PARAMETERS>");

    // The text begins at offset 8 and ends at validSize - 2, with one more byte after it. Counting
    // back, validSize - 20 is the 0 in "0.9", where 0xff cannot be UTF-8. In the case with the cut
    // sequence, 0xe2 announces three bytes but is the last one within the declared length.
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", {} },
        { "one byte", bytes ({ 'V' }) },
        { "header only", truncated (valid, 8) },
        { "wrong magic", withByte (valid, 3, '?') },
        { "magic of another byte order", withByte (withByte (valid, 0, '!'), 3, 'V') },
        { "length zero", withLength (valid, 0) },
        { "length negative", withLength (valid, 0xffffffffu) },
        { "length most negative", withLength (valid, 0x80000000u) },
        { "length larger than the data", truncated (valid, validSize / 2) },
        { "length ending inside an attribute", withLength (valid, (juce::uint32) validSize - 30) },
        { "text starts with a zero byte", withByte (valid, 8, 0) },
        { "invalid UTF-8 in an attribute", withByte (valid, validSize - 20, 0xff) },
        { "UTF-8 sequence cut by the end of the text", withByte (withLength (valid, (juce::uint32) validSize - 9), validSize - 2, 0xe2) },
        { "overlong UTF-8", blobFromText (juce::String (validState).replace ("Alpha", "A\xc0\xafpha")) },
        { "not XML", blobFromText ("hello, this is not a state") },
        { "foreign root", blobFromText ("<PRESET><PARAM id=\"drive\" value=\"0.9\"/></PRESET>") },
        { "a preset file instead of a state", blobFromText (presetText (validState)) },
        { "unterminated XML", blobFromText ("<PARAMETERS><PARAM id=\"drive\" value=\"0.9\"") },
        { "deeply nested", blobFromText (deep) },
        { "a few levels too deep", blobFromText (justTooDeep) },
        { "very large", blobFromText (huge) },
        { "very many children", manyChildren },
        { "external entity", blobFromText ("<!DOCTYPE PARAMETERS [<!ENTITY e SYSTEM \"/etc/passwd\">]>"
                                           "<PARAMETERS currentPreset=\"&e;\"/>") },
        { "entity that injects elements", blobFromText ("<PARAMETERS>&<PARAM id=\"drive\" value=\"0.9\"/;</PARAMETERS>") },
        { "internal entity", blobFromText ("<!DOCTYPE PARAMETERS [<!ENTITY e \"Beta\">]><PARAMETERS currentPreset=\"&e;\"/>") },
        { "DTD with an internal subset", blobFromText ("<!DOCTYPE PARAMETERS [<!ELEMENT PARAMETERS ANY>]>" + juce::String (validState)) },
        { "one level too deep", blobFromText (oneTooDeep) },
        { "processing instruction followed by text", blobFromText ("<PARAMETERS currentPreset=\"Alpha\"><?x?>text"
                                                                   "<PARAM id=\"drive\" value=\"0.9\"/></PARAMETERS>") },
        { "random bytes", randomBlob (1, 300, false) },
        { "random bytes behind a valid header", randomBlob (2, 300, true) },
        { "more random bytes behind a valid header", randomBlob (3, 5000, true) },
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        // A new snapshot per case means that a failure is reported for the blob that caused it and
        // not again for those that follow.
        const auto before = snapshot();
        restore (*p, blob);
        expectUntouched (before);
    }

    const auto before = snapshot();
    // A missing pointer with a positive size, then a sound pointer with a negative and a zero
    // size: the arguments must be checked before the data is read.
    p->setStateInformation (nullptr, 100);
    p->setStateInformation (valid.getData(), -1);
    p->setStateInformation (valid.getData(), 0);
    expectUntouched (before);

    // The same fixture does take a sound blob, so the cases above were refused for their faults.
    restore (*p, valid);
    EXPECT_FLOAT_EQ (valueOf (*p, ParamIDs::drive), 0.9f);
    // The selection moved from "Beta" at 2 to "Alpha" at 1, the name carried by the valid state.
    EXPECT_EQ (p->presetManager.currentIndex, 1);
}

TEST_F (HostileInput, unreadable_preset_files_are_skipped_by_the_scan_and_left_on_disk)
{
    // Fails twice over, being both too deep and never closed, and claims to be a base preset as
    // several other cases do.
    const auto deep = "<QUORVEL_PRESET base=\"1\"><PARAMETERS>" + repeated ("<a>", 100000);

    const std::pair<const char*, juce::String> cases[] {
        { "empty", {} },
        { "binary", juce::String::fromUTF8 ("\x01\x02garbage\x7f") },
        { "not XML", "just some words" },
        { "foreign root", "<PARAMETERS><PARAM id=\"drive\" value=\"0.9\"/></PARAMETERS>" },
        { "root without a child", "<QUORVEL_PRESET base=\"1\"/>" },
        { "root with only text", "<QUORVEL_PRESET base=\"1\">some text</QUORVEL_PRESET>" },
        { "deeply nested", deep },
        { "external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><QUORVEL_PRESET base=\"1\"><PARAMETERS a=\"&e;\"/></QUORVEL_PRESET>" },
        { "internal entity", "<!DOCTYPE x [<!ENTITY e \"1\">]><QUORVEL_PRESET base=\"&e;\"><PARAMETERS/></QUORVEL_PRESET>" },
        { "processing instruction followed by text", "<QUORVEL_PRESET base=\"1\"><?x?>text<PARAMETERS/></QUORVEL_PRESET>" },
    };

    // The case name becomes the file name, so an unexpected entry in the list tells which content
    // was accepted.
    for (const auto& [name, text] : cases)
        writeRawFile (dir.file (juce::String (name) + ".quorvel"), text);

    juce::MemoryBlock binary (4096);
    juce::Random (9).fillBitsRandomly (binary.getData(), binary.getSize());
    dir.file ("random.quorvel").replaceWithData (binary.getData(), binary.getSize());

    const auto before = snapshot();
    p->presetManager.rescan();
    // The same three names in the same order, so none of the files marked as base has replaced
    // "Init" either.
    EXPECT_EQ (p->presetManager.getNames(), juce::StringArray ({ "Init", "Alpha", "Beta" }));
    expectUntouched (before);

    for (const auto& [name, text] : cases)
        EXPECT_TRUE (dir.file (juce::String (name) + ".quorvel").existsAsFile()) << name;

    // A preset that turns unreadable after the scan changes nothing when loaded.
    dir.file ("Alpha.quorvel").replaceWithText ("<QUORVEL_PRESET");
    // "Alpha" is still listed from the earlier scan, so the load must notice the damage by reading
    // the file itself.
    p->presetManager.load (1);
    expectUntouched (before);
}

// Settings hold no sound state, so a broken file may be replaced, unlike a broken preset. Both
// readers must still return usable values until that happens.
TEST_F (HostileInput, a_malformed_settings_file_reads_as_defaults_and_is_replaced_by_the_next_save)
{
    const auto deep = "<PROPERTIES>" + repeated ("<VALUE name=\"x\">", 100000);

    const std::pair<const char*, juce::String> cases[] {
        { "empty", {} },
        { "binary", juce::String::fromUTF8 ("\x01\x02garbage\x7f") },
        { "foreign root", "<SETTINGS><VALUE name=\"stfuOnLoadGlobal\" val=\"0\"/></SETTINGS>" },
        { "truncated", "<PROPERTIES><VALUE name=\"stfuOnLoadGlobal\" val=\"0\"" },
        { "garbage values", "<PROPERTIES><VALUE name=\"windowSizeGlobal\" val=\"nan\"/><VALUE name=\"stfuOnLoadGlobal\" val=\"maybe\"/></PROPERTIES>" },
        { "deeply nested", deep },
        { "external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><PROPERTIES><VALUE name=\"windowSizeGlobal\" val=\"&e;\"/></PROPERTIES>" },
        { "internal entity", "<!DOCTYPE x [<!ENTITY e \"150\">]><PROPERTIES><VALUE name=\"windowSizeGlobal\" val=\"&e;\"/></PROPERTIES>" },
        { "processing instruction followed by text", "<PROPERTIES><?x?>text<VALUE name=\"windowSizeGlobal\" val=\"150\"/></PROPERTIES>" },
    };

    const auto settings = AppSettings::settingsFile();
    // Stops before the first write if the settings file is not in the test's own folder, where
    // overwriting it could destroy real settings.
    ASSERT_EQ (settings.getParentDirectory(), dir.folder);

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        writeRawFile (settings, text);

        EXPECT_DOUBLE_EQ (AppSettings::readWindowSize(), 100.0);
        // The file with garbage values is well-formed, so its entries are read: "maybe" is not a
        // true value and gives false, while "nan" is rejected as a window size and gives 100. In
        // the other cases the default, true, applies.
        EXPECT_EQ (AppSettings::readStfuOnLoad(), juce::String (name) == "garbage values" ? false : true);

        // A preset load reads the setting: no crash, and the default (or stored value) applies.
        p->silenceRequest = false;
        p->presetManager.load (0);
        changes = 0;

        ASSERT_TRUE (AppSettings::save (120.0, false));
        // Both saved values differ from the defaults of 100 and true, so reading them back proves
        // that the malformed file was replaced. The next case then overwrites it again.
        EXPECT_DOUBLE_EQ (AppSettings::readWindowSize(), 120.0);
        EXPECT_FALSE (AppSettings::readStfuOnLoad());
    }
}
