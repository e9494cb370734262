#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A command-line tool's options as a table, and the rules every tool shares: option names,
// values (as the next argument or inline, --name=value; an option may take several, as the
// arguments after it), unknown options, missing values,
// options that may come only once, required options, -h/--help, and the usage text.
// Each tool declares its options with a handler that checks and stores the value.
class CommandLine
{
public:
    // Takes an option's value (empty for a flag); returns an error line, empty when the value is good.
    using Handler = std::function<std::string (const std::string& value)>;

    // Takes the values of an option with several, in the order given.
    using ValuesHandler = std::function<std::string (const std::vector<std::string>& values)>;

    enum class Value
    {
        none,     // a flag
        any,      // any text, even empty
        notBlank, // empty or only spaces counts as missing
    };

    enum class Repeats
    {
        lastWins, // may come again; each value goes to the handler in turn
        each,     // may come again and each one counts; the usage shows it with "..."
        never,    // a second one is an error
    };

    struct Option
    {
        std::string name;      // "--output"
        std::string shortName; // "-o", or empty
        Value value = Value::none;
        std::string valueName; // shown after the name: "FILE", or "SECONDS ID=VALUE" for two values
        size_t valueCount = 0; // arguments it takes: 0 for a flag
        std::string help;      // for the option list; further lines go under the first
        ValuesHandler handler; // valueCount values (none for a flag)
        Repeats repeats = Repeats::lastWins;
        std::string repeatedError; // empty: Messages::repeated
        bool required = false;
        std::string requiredError; // empty: Messages::required
        bool standsAlone = false;  // like --help: with it, required options may be left out

        Option& alias (std::string shortForm);
        Option& notBlank();
        Option& each();
        Option& once (std::string error = {});
        Option& require (std::string error = {});
        Option& alone();

        bool isNamed (const std::string& argument) const;
    };

    // Error texts; "{}" stands for the argument as given, or for a missing required option, its name.
    struct Messages
    {
        std::string unknown = "unknown option '{}' (see --help)";
        std::string missingValue = "option {} needs a value (see --help)";
        std::string missingValues = "option {} needs {} (see --help)"; // the second {}: the value names
        std::string unexpectedValue = "option {} takes no value (see --help)";
        std::string repeated = "option {} may be given only once (see --help)";
        std::string required = "option {} is required (see --help)";
    };

    struct Result
    {
        std::string error; // one line; empty when the arguments are usable
        bool help = false; // -h or --help was given

        bool ok() const noexcept { return error.empty(); }
    };

    explicit CommandLine (std::string programName);

    // An option that takes a value. The reference stays valid while the CommandLine lives.
    Option& value (std::string name, std::string valueName, std::string help, Handler handler);

    // An option that takes several values, the arguments after it (the first may also be given
    // inline, --name=value): "--at SECONDS ID=VALUE". notBlank() holds for each of them.
    Option& values (std::string name, std::vector<std::string> valueNames, std::string help, ValuesHandler handler);

    // An option that takes none.
    Option& flag (std::string name, std::string help, std::function<void()> handler);

    // Arguments that are not options go here; without a handler they are unknown arguments.
    void positional (Handler handler);

    // args excludes the program name. Stops at the first error. After -h or --help the other
    // arguments are still checked, but no option is required.
    Result parse (const std::vector<std::string>& args) const;

    // "usage: PROGRAM " and the synopsis, or one built from the options when there is none.
    std::string usageLine() const;

    // One entry per option, then -h/--help; each entry's help starts in the same column.
    std::string optionList() const;

    Messages messages;
    std::string synopsis;

private:
    std::string programName;
    std::deque<Option> options;
    Handler positionalHandler;
};
