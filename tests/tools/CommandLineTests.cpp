/*
 * Checks the option parser through small tools that declare their options and then parse argument
 * lists. Handlers run while the arguments are being read and the first error ends the parse, so
 * the tests compare the error text as well as the log of what the handlers had received by then.
 * Two further tests pin down the usage line and the option list, which are built from the same
 * declarations. Declaration order matters to both of these, since options are printed in the order
 * they were added.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The space goes in only once there is text before it, so the result has no leading space. An
// empty part at the end still leaves its separating space.
std::string joined (const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// A tool with one option of each kind; every value that reaches a handler is logged as name=value.
struct LoggingTool
{
    // The handlers registered below capture this, so a LoggingTool has to stay where it was built:
    // a copied or moved one would still log into the old object.
    CommandLine commandLine { "tool" };
    std::vector<std::string> log;

    LoggingTool()
    {
        // Here notBlank() turns down values of nothing but spaces or tabs, once() supplies its own
        // wording for a second --out, and require() is what makes an empty argument list an error.
        commandLine.value ("--out", "FILE", "where to write", logAs ("out")).alias ("-o").notBlank().once ("only one out may be given").require();
        commandLine.value ("--tag", "TEXT", "a tag; repeatable", logAs ("tag")).each();
        // A handler returns its error text, and an empty string means the value was accepted. A
        // bad level returns before the push_back, so it leaves no trace in the log.
        commandLine.value ("--level", "N", "1 or 2", [this] (const std::string& v) -> std::string {
            if (v != "1" && v != "2")
                return "bad --level '" + v + "'";
            log.push_back ("level=" + v);
            return {};
        });
        // A handler for several values gets them together, after the parser has made sure that
        // both are there: "--pair x" alone ends in an error without a pair entry in the log.
        commandLine.values ("--pair", { "A", "B" }, "two values; repeatable", [this] (const std::vector<std::string>& v) {
                       log.push_back ("pair=" + v.at (0) + "," + v.at (1));
                       return std::string();
                   })
            .notBlank()
            .each();
        commandLine.flag ("--quiet", "say nothing", [this] { log.push_back ("quiet"); });
        // alone() lets --list go without the required --out.
        commandLine.flag ("--list", "list and exit", [this] { log.push_back ("list"); }).alone();
        commandLine.positional (logAs ("file"));
    }

    CommandLine::Handler logAs (const std::string& name)
    {
        // The name is captured by copy because the handler runs long after logAs has returned and
        // its argument is gone.
        return [this, name] (const std::string& v) {
            log.push_back (name + "=" + v);
            return std::string();
        };
    }
};

struct Case
{
    std::vector<std::string> args;
    std::string error; // exact; empty: the arguments are usable
    std::string log;   // what reached the handlers, in order
    // Compared in failing cases too: "-h --bogus" reports help along with its error, while
    // "--help=yes" is an error that does not count as asking for help.
    bool help = false;
};
} // namespace

TEST (CommandLine, each_argument_list_gives_the_values_or_the_first_error)
{
    // Only the first = splits an inline value, so "--out=a=b" gives a=b. A value is taken as it
    // stands even if it looks like an option: "--tag -o" logs tag=-o. Short names have no inline
    // form, which makes "-o=a" unknown as a whole. A missing required option is noticed only after
    // the last argument, so "in.wav --quiet" logs both before it fails.
    const Case cases[] = {
        // Values, as the next argument or inline, reach the handlers in order.
        { { "-o", "a.wav" }, "", "out=a.wav" },
        { { "--out=a=b", "x.wav", "-", "y=z", "" }, "", "out=a=b file=x.wav file=- file=y=z file=" },
        { { "-o", "a", "--tag", "x", "--tag=y", "--tag", "" }, "", "out=a tag=x tag=y tag=" },
        { { "-o", "a", "--tag", "-o" }, "", "out=a tag=-o" },
        { { "-o", "a", "--level", "1", "--level=2", "--quiet" }, "", "out=a level=1 level=2 quiet" },
        { { "-o", "a", "--pair", "x", "y", "--pair=-x", "--out" }, "", "out=a pair=x,y pair=-x,--out" },

        // Help and a stand-alone option lift the required ones, but the rest must still be good.
        { { "--help" }, "", "", true },
        { { "-h", "--tag", "t" }, "", "tag=t", true },
        { { "--list" }, "", "list" },
        { { "-h", "--bogus" }, "unknown option '--bogus' (see --help)", "", true },
        { { "--help=yes" }, "option --help takes no value (see --help)", "" },

        // The shared rules, naming the option as it was given.
        { {}, "option --out is required (see --help)", "" },
        { { "in.wav", "--quiet" }, "option --out is required (see --help)", "file=in.wav quiet" },
        { { "-o" }, "option -o needs a value (see --help)", "" },
        { { "-o", " \t" }, "option -o needs a value (see --help)", "" },
        { { "--out=" }, "option --out needs a value (see --help)", "" },
        { { "-o", "a", "--tag" }, "option --tag needs a value (see --help)", "out=a" },
        { { "-o", "a", "--pair", "x" }, "option --pair needs A B (see --help)", "out=a" },
        { { "-o", "a", "--pair" }, "option --pair needs A B (see --help)", "out=a" },
        { { "-o", "a", "--pair", "x", " " }, "option --pair needs A B (see --help)", "out=a" },
        { { "-o", "a", "--pair=", "y" }, "option --pair needs A B (see --help)", "out=a" },
        { { "-o", "a", "--out", "b" }, "only one out may be given", "out=a" },
        { { "-o", "a", "--quiet=no" }, "option --quiet takes no value (see --help)", "out=a" },
        { { "-o", "a", "--bogus=1" }, "unknown option '--bogus' (see --help)", "out=a" },
        { { "-o", "a", "-x" }, "unknown option '-x' (see --help)", "out=a" },
        { { "-o", "a", "--" }, "unknown option '--' (see --help)", "out=a" },
        { { "-o=a" }, "unknown option '-o=a' (see --help)", "" },

        // A handler's own error stops the parse where it happens.
        { { "--tag", "x", "--level", "9", "-o", "a" }, "bad --level '9'", "tag=x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.args));
        // A new tool for each case, so that the log starts out empty.
        LoggingTool tool;
        const auto result = tool.commandLine.parse (c.args);
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.ok(), c.error.empty());
        EXPECT_EQ (result.help, c.help);
        // What was logged before an error stays: handlers that have already run are not undone.
        EXPECT_EQ (joined (tool.log), c.log);
    }
}

TEST (CommandLine, a_tool_words_the_shared_errors_its_own_way)
{
    CommandLine commandLine ("tool");
    // The {} is filled with the option as it was typed, so "-p" without a value is reported as -p
    // and not as --page.
    commandLine.messages.unknown = "unknown argument \"{}\"";
    commandLine.messages.missingValue = "{} needs a value";
    commandLine.messages.required = "{} is required";
    // Without notBlank() an empty value passes, and without once() a second one does too, which is
    // why "-p fx --page" followed by an empty argument is accepted.
    commandLine.value ("--page", "NAME", "", {}).alias ("-p").require();
    // once() without a text of its own falls back on the shared message, which this test leaves
    // unchanged.
    commandLine.value ("--size", "N", "", {}).once();

    struct ErrorCase
    {
        std::vector<std::string> args;
        std::string error;
    };
    const ErrorCase cases[] = {
        // Without a positional handler, a plain argument is unknown too.
        { { "-p", "fx", "stray" }, "unknown argument \"stray\"" },
        { { "-p", "fx", "" }, "unknown argument \"\"" },
        { { "-p", "fx", "--colour=red" }, "unknown argument \"--colour\"" },
        { { "-p" }, "-p needs a value" },
        { { "--size", "1" }, "--page is required" },
        { { "-p", "fx", "--size", "1", "--size", "2" }, "option --size may be given only once (see --help)" },
        { { "-p", "fx", "--page", "" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joined (c.args));
        // One parser serves all the cases, so parse has to forget the options seen in earlier
        // calls. Otherwise the -p of the first cases would satisfy --page in the case that expects
        // it to be missing.
        EXPECT_EQ (commandLine.parse (c.args).error, c.error);
    }
}

TEST (CommandLine, the_usage_line_is_built_from_the_options_unless_a_synopsis_is_given)
{
    LoggingTool tool;
    // Required options stand without brackets and each() adds the dots. --level may be repeated
    // but has not asked for each(), so it shows none; aliases and --help are left out.
    EXPECT_EQ (tool.commandLine.usageLine(), "usage: tool --out FILE [--tag TEXT]... [--level N] [--pair A B]... [--quiet] [--list]");

    // A synopsis replaces everything after the tool's name.
    tool.commandLine.synopsis = "[FILE] -o OUT [options]";
    EXPECT_EQ (tool.commandLine.usageLine(), "usage: tool [FILE] -o OUT [options]");
}

TEST (CommandLine, the_option_list_lines_up_the_help_and_ends_with_help_itself)
{
    CommandLine commandLine ("tool");
    commandLine.value ("--output", "FILE", "the file to write", {}).alias ("-o");
    commandLine.value ("--modulate", "ID:LFO[:DEPTH]", "modulate a parameter;\nrepeatable", {});
    // 21 characters still leave two spaces before the help column; 22 do not.
    commandLine.value ("--preset", "NAME_OR_FILE", "fits", {});
    commandLine.value ("--presets", "NAME_OR_FILE", "does not", {});
    // An option without help text ends its line right after the name, with no padding.
    commandLine.flag ("--bare", "", {});

    // The help column starts at 25 characters: two of indent, up to 21 for the names and two
    // spaces. A longer name moves its help to the next line, and a line break inside the help text
    // returns to the same column.
    EXPECT_EQ (commandLine.optionList(),
               "  -o, --output FILE      the file to write\n"
               "  --modulate ID:LFO[:DEPTH]\n"
               "                         modulate a parameter;\n"
               "                         repeatable\n"
               "  --preset NAME_OR_FILE  fits\n"
               "  --presets NAME_OR_FILE\n"
               "                         does not\n"
               "  --bare\n"
               "  -h, --help             show this and exit\n");
}
