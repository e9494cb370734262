/*
 * Checks how the render tool's arguments become an options structure or a single error line. Each
 * case is a list of words that parseArgs hands to the parser together with a fixed working folder.
 * Good lists carry a function that inspects the resulting options, and bad ones carry a fragment
 * that the error must contain. The parser sees no processor, so parameter ids and their values are
 * only split here and not checked for existence or range.
 */
#include "RenderArguments.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Relative paths are resolved against this folder and not against the one the tests happen to run
// in, which keeps the expected files the same everywhere.
const juce::File here { "/work/here" };

RenderArguments::Result parseArgs (std::initializer_list<const char*> args)
{
    juce::StringArray list;
    for (auto* a : args)
        list.add (a);
    return RenderArguments::parse (list, here);
}

struct GoodCase
{
    // An initializer_list only refers to its words. They stay alive because the tables below
    // initialise this member directly in braces; a list copied out of a table must not outlive it.
    std::initializer_list<const char*> args;
    std::function<void (const RenderArguments::Options&)> check;
};

struct BadCase
{
    std::initializer_list<const char*> args;
    // A fragment and not the whole message, so the rest of the wording can change without breaking
    // the case.
    const char* errorContains;
};
} // namespace

TEST (RenderArguments, good_command_lines_fill_the_options)
{
    using O = RenderArguments::Options;
    const GoodCase cases[] = {
        { { "-o", "out.wav" }, [] (const O& o) {
             // The shortest usable command line, which also pins down the defaults. An input equal
             // to an empty File means that none was given.
             EXPECT_EQ (o.output, here.getChildFile ("out.wav"));
             EXPECT_EQ (o.input, juce::File());
             EXPECT_EQ (o.blockSize, 512);
             EXPECT_DOUBLE_EQ (o.tailSeconds, 5.0);
             EXPECT_FALSE (o.seed.has_value());
             EXPECT_EQ (o.bitDepth, 24);
         } },
        { { "in.flac", "--output", "/tmp/out.WAV" }, [] (const O& o) {
             EXPECT_EQ (o.input, here.getChildFile ("in.flac"));
             // An absolute path is kept as it is, and the check of the extension ignores case.
             EXPECT_EQ (o.output, juce::File ("/tmp/out.WAV"));
         } },
        { { "-o", "o.wav", "--set", "regen=0.8", "--set=contentionMode = fold", "--set", "lfo1Div=1/8" }, [] (const O& o) {
             // ASSERT leaves only this function, but that is enough to keep the indexing below
             // within bounds.
             ASSERT_EQ (o.settings.size(), 3u);
             EXPECT_EQ (o.settings[0].parameterID, "regen");
             EXPECT_EQ (o.settings[0].value, "0.8");
             // The spaces around = are dropped from both the id and the value.
             EXPECT_EQ (o.settings[1].parameterID, "contentionMode");
             EXPECT_EQ (o.settings[1].value, "fold");
             // The value stays text; 1/8 is not worked out as a number here.
             EXPECT_EQ (o.settings[2].value, "1/8");
         } },
        { { "-o", "o.wav", "--tail", "0", "--block=1", "--seed", "-42", "--bits", "32", "--quiet" }, [] (const O& o) {
             // Zero tail and blocks of one sample are the lowest values allowed. The seed -42 is
             // taken as a value although it starts with a dash.
             EXPECT_DOUBLE_EQ (o.tailSeconds, 0.0);
             EXPECT_EQ (o.blockSize, 1);
             ASSERT_TRUE (o.seed.has_value());
             EXPECT_EQ (*o.seed, -42);
             EXPECT_EQ (o.bitDepth, 32);
             EXPECT_TRUE (o.quiet);
         } },
        { { "-o", "o.wav", "--seed", "9000000000", "--block", "65536", "--tail", "600" }, [] (const O& o) {
             // Too large for 32 bits, so the seed has to be read and kept as a 64-bit number. The
             // block size and tail in this case are the highest allowed.
             EXPECT_EQ (*o.seed, (juce::int64) 9000000000LL);
             EXPECT_EQ (o.blockSize, 65536);
         } },
        { { "-o", "o.wav", "--rate", "96000", "--length", "0.5", "--png", "pic.png" }, [] (const O& o) {
             // Rate and length describe the built-in source, so they are accepted here only
             // because no input file is named.
             EXPECT_DOUBLE_EQ (o.sourceRate, 96000.0);
             EXPECT_DOUBLE_EQ (o.sourceSeconds, 0.5);
             EXPECT_EQ (o.png, here.getChildFile ("pic.png"));
         } },
        { { "-o", "o.wav", "--mod", "size:2", "--mod", "regen:4:0.25:bipolar", "--mod", "damp:1:1:down" }, [] (const O& o) {
             ASSERT_EQ (o.modulations.size(), 3u);
             EXPECT_EQ (o.modulations[0].parameterID, "size");
             EXPECT_EQ (o.modulations[0].lfo, 2);
             // Depth and direction may be left out and are then 0.5 and 0. The words down and
             // bipolar stand for 1 and 2, as the next two modulations show.
             EXPECT_FLOAT_EQ (o.modulations[0].depth, 0.5f);
             EXPECT_EQ (o.modulations[0].direction, 0);
             EXPECT_EQ (o.modulations[1].lfo, 4);
             EXPECT_FLOAT_EQ (o.modulations[1].depth, 0.25f);
             EXPECT_EQ (o.modulations[1].direction, 2);
             EXPECT_EQ (o.modulations[2].direction, 1);
         } },
        { { "-o", "o.wav", "--at", "2.5", "freeze=on", "--at=0", "syncDiv = 1/8t", "--at", "2.5", "scale=major" }, [] (const O& o) {
             // Changes keep the order in which they were typed, here 2.5, 0 and 2.5 seconds, and
             // are not sorted by time. The order matters for two changes at the same moment, where
             // the later one has the last word. The time may be given inline with the setting as
             // the next argument.
             ASSERT_EQ (o.changes.size(), 3u);
             EXPECT_DOUBLE_EQ (o.changes[0].seconds, 2.5);
             EXPECT_EQ (o.changes[0].setting.parameterID, "freeze");
             EXPECT_EQ (o.changes[0].setting.value, "on");
             EXPECT_DOUBLE_EQ (o.changes[1].seconds, 0.0);
             EXPECT_EQ (o.changes[1].setting.parameterID, "syncDiv");
             EXPECT_EQ (o.changes[1].setting.value, "1/8t");
             EXPECT_EQ (o.changes[2].setting.value, "major");
             // No tempo is different from any default tempo, so the option stays empty until it is
             // given.
             EXPECT_FALSE (o.tempo.has_value());
         } },
        { { "-o", "o.wav", "--tempo", "20", "--tempo", "97.5" }, [] (const O& o) {
             // A repeated --tempo replaces the earlier one, and 20 is accepted as the lowest
             // value.
             ASSERT_TRUE (o.tempo.has_value());
             EXPECT_DOUBLE_EQ (*o.tempo, 97.5);
         } },
        { { "-o", "o.wav", "--tempo=999" }, [] (const O& o) { EXPECT_DOUBLE_EQ (*o.tempo, 999.0); } },
        // Help and the listing need no output.
        { { "--help" }, [] (const O& o) { EXPECT_TRUE (o.help); } },
        { { "--list-params" }, [] (const O& o) { EXPECT_TRUE (o.listParameters); } },
    };

    for (const auto& c : cases)
    {
        const auto result = parseArgs (c.args);
        // Ends the whole test at the first refused case, because options from a failed parse are
        // not worth inspecting.
        ASSERT_TRUE (result.ok()) << result.error;
        c.check (result.options);
    }
}

TEST (RenderArguments, bad_command_lines_get_one_line_naming_the_fault)
{
    // Many rows sit just outside a limit, such as 601 for the tail, 65537 for the block and 19.9
    // for the tempo. Numbers must be used up to their last character, so "3s" and "120bpm" fail.
    // --at first makes sure that both values are there and then judges the time before the
    // setting: "freeze=on" alone lacks a value, while "freeze=on 2" has a bad time. Output and
    // picture can never share a file, since each insists on its own extension.
    const BadCase cases[] = {
        { {}, "no output given" },
        { { "in.wav" }, "no output given" },
        { { "-o" }, "needs a value" },
        { { "-o", "" }, "needs a value" },
        { { "-o", "a.wav", "-o", "b.wav" }, "only one output" },
        { { "-o", "out.flac" }, "must be a .wav file" },
        { { "-o", "out" }, "must be a .wav file" },
        { { "-o", "o.wav", "--png", "pic.jpg" }, "must be a .png file" },
        { { "-o", "o.wav", "a.wav", "b.wav" }, "more than one input" },
        { { "-o", "o.wav", "--frobnicate" }, "unknown option '--frobnicate'" },
        { { "-o", "o.wav", "-x" }, "unknown option '-x'" },
        { { "-o", "o.wav", "--quiet=no" }, "option --quiet takes no value" },
        { { "-o", "o.wav", "--set" }, "needs a value" },
        { { "-o", "o.wav", "--set", "regen" }, "expected ID=VALUE" },
        { { "-o", "o.wav", "--set", "=0.5" }, "expected ID=VALUE" },
        { { "-o", "o.wav", "--set", "regen=" }, "expected ID=VALUE" },
        { { "-o", "o.wav", "--tail", "-1" }, "bad --tail" },
        { { "-o", "o.wav", "--tail", "601" }, "bad --tail" },
        { { "-o", "o.wav", "--tail", "nan" }, "bad --tail" },
        { { "-o", "o.wav", "--tail", "inf" }, "bad --tail" },
        { { "-o", "o.wav", "--tail", "3s" }, "bad --tail" },
        { { "-o", "o.wav", "--block", "0" }, "bad --block" },
        { { "-o", "o.wav", "--block", "65537" }, "bad --block" },
        { { "-o", "o.wav", "--block", "12.5" }, "bad --block" },
        { { "-o", "o.wav", "--block", "0x200" }, "bad --block" },
        { { "-o", "o.wav", "--seed", "abc" }, "bad --seed" },
        { { "-o", "o.wav", "--seed", "1.5" }, "bad --seed" },
        { { "-o", "o.wav", "--seed", "99999999999999999999" }, "bad --seed" },
        { { "-o", "o.wav", "--rate", "100" }, "bad --rate" },
        { { "-o", "o.wav", "--length", "0" }, "bad --length" },
        { { "-o", "o.wav", "--bits", "8" }, "bad --bits" },
        { { "-o", "o.wav", "--at" }, "option --at needs SECONDS ID=VALUE" },
        { { "-o", "o.wav", "--at", "2" }, "option --at needs SECONDS ID=VALUE" },
        { { "-o", "o.wav", "--at", "2", "" }, "option --at needs SECONDS ID=VALUE" },
        { { "-o", "o.wav", "--at", "freeze=on" }, "option --at needs SECONDS ID=VALUE" },
        { { "-o", "o.wav", "--at", "freeze=on", "2" }, "bad --at time 'freeze=on'" },
        { { "-o", "o.wav", "--at", "-1", "freeze=on" }, "bad --at time '-1'" },
        { { "-o", "o.wav", "--at", "nan", "freeze=on" }, "bad --at time" },
        { { "-o", "o.wav", "--at", "inf", "freeze=on" }, "bad --at time" },
        { { "-o", "o.wav", "--at", "2s", "freeze=on" }, "bad --at time" },
        { { "-o", "o.wav", "--at", "2", "freeze" }, "expected ID=VALUE" },
        { { "-o", "o.wav", "--at", "2", "=on" }, "expected ID=VALUE" },
        { { "-o", "o.wav", "--at", "2", "freeze=" }, "expected ID=VALUE" },
        { { "-o", "o.wav", "--at", "2", "-o", "x.wav" }, "expected ID=VALUE" },
        { { "-o", "o.wav", "--at", "2:freeze=on" }, "option --at needs SECONDS ID=VALUE" },
        { { "-o", "o.wav", "--tempo" }, "needs a value" },
        { { "-o", "o.wav", "--tempo", "19.9" }, "bad --tempo '19.9': expected beats per minute from 20 to 999" },
        { { "-o", "o.wav", "--tempo", "1000" }, "bad --tempo" },
        { { "-o", "o.wav", "--tempo", "0" }, "bad --tempo" },
        { { "-o", "o.wav", "--tempo", "-120" }, "bad --tempo" },
        { { "-o", "o.wav", "--tempo", "nan" }, "bad --tempo" },
        { { "-o", "o.wav", "--tempo", "120bpm" }, "bad --tempo" },
        { { "-o", "o.wav", "--mod", "size" }, "bad --mod" },
        { { "-o", "o.wav", "--mod", "size:5" }, "bad --mod" },
        { { "-o", "o.wav", "--mod", "size:1:2" }, "bad --mod" },
        { { "-o", "o.wav", "--mod", "size:1:0.5:sideways" }, "bad --mod" },
        { { "-o", "o.wav", "--mod", ":1" }, "bad --mod" },
        { { "-o", "same.wav", "--png", "same.wav" }, "must be a .png file" },
        { { "in.wav", "-o", "o.wav", "--rate", "44100" }, "for the built-in source" },
        { { "in.wav", "-o", "o.wav", "--length", "3" }, "for the built-in source" },
    };

    for (const auto& c : cases)
    {
        const auto result = parseArgs (c.args);
        // A case that was wrongly accepted has no error to show, so the command line itself is
        // printed.
        EXPECT_FALSE (result.ok()) << "accepted: " << juce::StringArray (c.args.begin(), (int) c.args.size()).joinIntoString (" ");
        EXPECT_TRUE (result.error.contains (c.errorContains)) << result.error << " (wanted: " << c.errorContains << ")";
        // Each fault has to fit on one line.
        EXPECT_FALSE (result.error.containsChar ('\n')) << result.error;
    }
}
