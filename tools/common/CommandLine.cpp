/*
 * Declares a tool's command-line options and parses arguments against them. The functions value,
 * values and flag each append an option and return it, so that alias, require and the like can be
 * chained on; parse then takes the arguments in order and calls handlers as it goes, and the two
 * text methods build the help from the same list. A handler returns an empty string for success
 * and an error text otherwise, and parse stops at the first error.
 */
#include "CommandLine.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace
{
const std::string helpName = "--help";
const std::string helpShortName = "-h";
const std::string helpText = "show this and exit";

// Where each option's help starts in the option list; a longer name gets a line of its own.
constexpr size_t helpColumn = 25;

bool startsWith (const std::string& text, const std::string& start)
{
    // A text shorter than start compares unequal, so no length check is needed.
    return text.compare (0, start.size(), start) == 0;
}

bool isBlank (const std::string& text)
{
    // Empty text counts as blank.
    return text.find_first_not_of (" \t\n\r\f\v") == std::string::npos;
}

// A lone "-" is not an option: tools take it as a file name.
bool looksLikeOption (const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

// Each "{}" in turn takes the next text.
std::string fill (const std::string& pattern, std::initializer_list<std::string> texts)
{
    auto text = pattern;
    size_t from = 0;
    for (const auto& piece : texts)
    {
        const auto at = text.find ("{}", from);
        if (at == std::string::npos)
            break;
        text.replace (at, 2, piece);
        // Searching on from behind the inserted piece keeps a "{}" inside a user's argument from
        // being filled: "{} needs {}" with "{}" and "N" gives "{} needs N".
        from = at + piece.size();
    }
    return text;
}

std::string fill (const std::string& pattern, const std::string& argument)
{
    return fill (pattern, { argument });
}

std::string entry (const std::string& names, const std::string& valueName, const std::string& help)
{
    auto text = "  " + names + (valueName.empty() ? "" : " " + valueName);
    if (help.empty())
        return text + "\n";

    // At least two spaces stay before the help: "  -h, --help" is 12 characters and is padded to
    // 25, while a text of 24 puts its help on the next line.
    if (text.size() + 2 <= helpColumn)
        text.append (helpColumn - text.size(), ' ');
    else
        text += "\n" + std::string (helpColumn, ' ');

    size_t start = 0;
    for (;;)
    {
        const auto end = help.find ('\n', start);
        text += help.substr (start, end - start) + "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
        text.append (helpColumn, ' ');
    }
    return text;
}
} // namespace

bool CommandLine::Option::isNamed (const std::string& argument) const
{
    // An option without a short form must not answer to an empty argument.
    return argument == name || (! shortName.empty() && argument == shortName);
}

CommandLine::Option& CommandLine::Option::alias (std::string shortForm)
{
    shortName = std::move (shortForm);
    return *this;
}

CommandLine::Option& CommandLine::Option::notBlank()
{
    value = Value::notBlank;
    return *this;
}

CommandLine::Option& CommandLine::Option::each()
{
    repeats = Repeats::each;
    return *this;
}

// An empty error is allowed; parse then falls back to its general message naming the option.
CommandLine::Option& CommandLine::Option::once (std::string error)
{
    repeats = Repeats::never;
    repeatedError = std::move (error);
    return *this;
}

CommandLine::Option& CommandLine::Option::require (std::string error)
{
    required = true;
    requiredError = std::move (error);
    return *this;
}

// Once seen, wherever it stands in the arguments, the check for required options is dropped; the
// other arguments are still parsed.
CommandLine::Option& CommandLine::Option::alone()
{
    standsAlone = true;
    return *this;
}

CommandLine::CommandLine (std::string program) : programName (std::move (program)) {}

CommandLine::Option& CommandLine::value (std::string name, std::string valueName, std::string help, Handler handler)
{
    Option option;
    option.name = std::move (name);
    option.value = Value::any;
    option.valueName = std::move (valueName);
    option.valueCount = 1;
    option.help = std::move (help);
    // Adapts the one-string handler to the common list form. There is a front() to read because
    // parse reports a missing value before it calls the handler. Without a handler the option is
    // accepted and nothing is called.
    if (handler)
        option.handler = [handler = std::move (handler)] (const std::vector<std::string>& values) { return handler (values.front()); };
    options.push_back (std::move (option));
    // Chain on this at once: adding another option may move the stored ones.
    return options.back();
}

CommandLine::Option& CommandLine::values (std::string name, std::vector<std::string> valueNames, std::string help, ValuesHandler handler)
{
    Option option;
    option.name = std::move (name);
    option.value = Value::any;
    // Joined for the help and the error text: A and B become "A B", with a count of 2.
    for (const auto& valueName : valueNames)
        option.valueName += (option.valueName.empty() ? "" : " ") + valueName;
    option.valueCount = valueNames.size();
    option.help = std::move (help);
    option.handler = std::move (handler);
    options.push_back (std::move (option));
    return options.back();
}

CommandLine::Option& CommandLine::flag (std::string name, std::string help, std::function<void()> handler)
{
    Option option;
    option.name = std::move (name);
    option.help = std::move (help);
    option.handler = [handler = std::move (handler)] (const std::vector<std::string>&) {
        if (handler)
            handler();
        // A flag can't fail, so it gives the empty string that means success.
        return std::string();
    };
    options.push_back (std::move (option));
    return options.back();
}

void CommandLine::positional (Handler handler)
{
    positionalHandler = std::move (handler);
}

CommandLine::Result CommandLine::parse (const std::vector<std::string>& args) const
{
    Result result;
    std::vector<int> seen (options.size(), 0);
    bool requirementsLifted = false;

    // Keeps what was already set, so a --help seen earlier still shows in a failed result.
    auto fail = [&result] (std::string error) {
        result.error = std::move (error);
        return result;
    };

    for (size_t i = 0; i < args.size(); ++i)
    {
        auto argument = args[i];
        std::optional<std::string> inlineValue;

        if (startsWith (argument, "--"))
        {
            // Only the first '=' splits: "--set=a=b" gives the value "a=b", and "--set=" an empty
            // value that still counts as given. Short forms aren't split.
            if (const auto equals = argument.find ('='); equals != std::string::npos)
            {
                inlineValue = argument.substr (equals + 1);
                argument.resize (equals);
            }
        }

        if (argument == helpName || argument == helpShortName)
        {
            if (inlineValue)
                return fail (fill (messages.unexpectedValue, argument));
            // Parsing goes on after this, so a later mistake is still reported.
            result.help = true;
            requirementsLifted = true;
            continue;
        }

        size_t index = 0;
        while (index < options.size() && ! options[index].isNamed (argument))
            ++index;

        if (index == options.size())
        {
            // Without a positional handler a plain argument is an error as well.
            if (looksLikeOption (argument) || ! positionalHandler)
                return fail (fill (messages.unknown, argument));
            if (auto error = positionalHandler (argument); ! error.empty())
                return fail (std::move (error));
            continue;
        }

        const auto& option = options[index];
        std::vector<std::string> values;

        if (option.value == Value::none)
        {
            if (inlineValue)
                return fail (fill (messages.unexpectedValue, argument));
        }
        else
        {
            // An inline value is the first of several: with two wanted, "--size=3 4" gives 3 and
            // 4.
            if (inlineValue)
                values.push_back (*inlineValue);
            while (values.size() < option.valueCount && i + 1 < args.size())
                values.push_back (args[++i]); // taken as it stands, even when it starts with '-'

            const auto missing = values.size() < option.valueCount
                              || (option.value == Value::notBlank && std::any_of (values.begin(), values.end(), isBlank));
            if (missing)
                return fail (option.valueCount == 1 ? fill (messages.missingValue, argument)
                                                    : fill (messages.missingValues, { argument, option.valueName }));
        }

        // Checked before the handler, so a refused repeat never reaches it.
        if (option.repeats == Repeats::never && seen[index] > 0)
            return fail (option.repeatedError.empty() ? fill (messages.repeated, argument) : option.repeatedError);

        ++seen[index];
        requirementsLifted = requirementsLifted || option.standsAlone;

        // Handlers run at once, so what earlier ones did stays done when a later argument fails.
        if (option.handler)
            if (auto error = option.handler (values); ! error.empty())
                return fail (std::move (error));
    }

    // Reports just the first missing option, in the order they were declared.
    if (! requirementsLifted)
        for (size_t index = 0; index < options.size(); ++index)
            if (options[index].required && seen[index] == 0)
                return fail (options[index].requiredError.empty() ? fill (messages.required, options[index].name)
                                                                  : options[index].requiredError);

    return result;
}

std::string CommandLine::usageLine() const
{
    auto line = "usage: " + programName;
    // A synopsis that has been set replaces the generated list.
    if (! synopsis.empty())
        return line + " " + synopsis;

    for (const auto& option : options)
    {
        auto piece = option.name + (option.valueName.empty() ? "" : " " + option.valueName);
        if (! option.required)
            piece = "[" + piece + "]";
        // Added after the brackets, as in "[--in FILE]...".
        if (option.repeats == Repeats::each)
            piece += "...";
        line += " " + piece;
    }
    return line;
}

std::string CommandLine::optionList() const
{
    std::string text;
    for (const auto& option : options)
        text += entry (option.shortName.empty() ? option.name : option.shortName + ", " + option.name,
                       option.valueName, option.help);
    return text + entry (helpShortName + ", " + helpName, {}, helpText);
}
