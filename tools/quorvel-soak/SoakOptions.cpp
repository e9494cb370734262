/*
 * Turns the arguments of quorvel-soak into Options, or into a one-line error. One table of
 * options, built by makeCommandLine, serves both parse() and usage(), so what is accepted and what
 * the help lists come from the same place. Its handlers check a value and write it straight into
 * the Options they were given by reference. parse() then adds the one rule that spans two options:
 * --seconds and --blocks exclude each other.
 */
#include "SoakOptions.h"

#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace SoakOptions
{
namespace
{
constexpr double maxSeconds = 7.0 * 24.0 * 3600.0; // a week
constexpr std::int64_t maxBlocks = 1000000000;

std::string quoted (const std::string& s) { return "'" + s + "'"; }

// A whole decimal number, nothing else around it.
std::optional<std::int64_t> parseWhole (const std::string& text)
{
    // strtoll alone would accept leading spaces and a sign, so only digits get through; "-5" and
    // "+5" are refused here.
    if (text.empty() || text.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;

    // strtoll reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would reject a good number. 99999999999999999999 sets ERANGE and gives
    // nullopt.
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtoll (text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return (std::int64_t) value;
}

std::optional<double> parseSeconds (const std::string& text)
{
    // Digits and dots only, which shuts out forms strtod knows, such as 1e3, inf, nan and
    // hexadecimal.
    if (text.empty() || text.find_first_not_of ("0123456789.") != std::string::npos)
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);
    // A lone dot converts nothing, 1.2.3 stops at the second dot, and a digit string too large for
    // a double becomes infinite; the three tests catch these in turn.
    if (end == text.c_str() || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// The faults --inject can name; none is left out, so "--inject none" is an error. A new fault
// needs an entry here, in faultName() and in the texts of --inject.
const Fault allFaults[] { Fault::allocation, Fault::lock, Fault::nonfinite, Fault::slow };

// The handlers keep references to o and secondsGiven, so both must outlive the returned
// CommandLine. A handler returns the error text, or an empty string once it has stored the value.
CommandLine makeCommandLine (Options& o, bool& secondsGiven)
{
    CommandLine commandLine ("quorvel-soak");
    commandLine.synopsis = "[--seconds N | --blocks N] [--seed N] [--quiet]";

    commandLine.value ("--seconds", "N", "run for N seconds of wall time (60)", [&o, &secondsGiven] (const std::string& v) {
                   const auto seconds = parseSeconds (v);
                   if (! seconds || *seconds <= 0.0 || *seconds > maxSeconds)
                       return "bad --seconds " + quoted (v) + ": expected a number of seconds above 0, at most a week";
                   o.seconds = *seconds;
                   secondsGiven = true;
                   return std::string();
               })
        .once();

    commandLine.value ("--blocks", "N", "run exactly N blocks instead of a time (a repeatable run)", [&o] (const std::string& v) {
                   const auto blocks = parseWhole (v);
                   if (! blocks || *blocks < 1 || *blocks > maxBlocks)
                       return "bad --blocks " + quoted (v) + ": expected a whole number of blocks from 1 to 1000000000";
                   o.blocks = *blocks;
                   return std::string();
               })
        .once();

    commandLine.value ("--seed", "N", "seed of every random choice (default: a new one, printed)", [&o] (const std::string& v) {
                   const auto seed = parseWhole (v);
                   // The limit is the largest 32-bit value, so the cast below loses nothing;
                   // parseWhole has already ruled out negatives.
                   if (! seed || *seed > 0xffffffffLL)
                       return "bad --seed " + quoted (v) + ": expected a whole number from 0 to 4294967295";
                   o.seed = (std::uint32_t) *seed;
                   return std::string();
               })
        .once();

    commandLine.flag ("--quiet", "no progress lines and no summary", [&o] { o.quiet = true; });

    commandLine.value ("--inject", "FAULT",
                       "plant a fault to see a check fire: allocation, lock, nonfinite\n"
                       "or slow (for the tool's own tests)",
                       [&o] (const std::string& v) {
                           for (auto fault : allFaults)
                               if (v == faultName (fault))
                               {
                                   o.fault = fault;
                                   return std::string();
                               }
                           return "bad --inject " + quoted (v) + ": expected allocation, lock, nonfinite or slow";
                       })
        .once();

    return commandLine;
}
} // namespace

const char* faultName (Fault fault) noexcept
{
    switch (fault)
    {
        case Fault::allocation: return "allocation";
        case Fault::lock: return "lock";
        case Fault::nonfinite: return "nonfinite";
        case Fault::slow: return "slow";
        case Fault::none: break;
    }
    return "none";
}

Result parse (const std::vector<std::string>& args)
{
    Result result;
    // options.seconds starts at 60, so its value cannot show whether --seconds was given; this
    // flag can, even for "--seconds 60".
    bool secondsGiven = false;
    const auto parsed = makeCommandLine (result.options, secondsGiven).parse (args);

    if (! parsed.ok())
        result.error = parsed.error;
    else if (secondsGiven && result.options.blocks)
        result.error = "give --seconds or --blocks, not both";

    result.options.help = parsed.help;
    return result;
}

std::string usage()
{
    // Nothing is parsed here; the two locals only give the handlers something to refer to.
    Options options;
    bool secondsGiven = false;
    const auto commandLine = makeCommandLine (options, secondsGiven);

    return commandLine.usageLine() + "\n"
         + "Runs the Quorvel processor as a host would, with hostile input, random block sizes, sample-rate\n"
           "and layout changes, automation, and preset and state work on a second thread, and checks\n"
           "every block: output finite and within +-0.99, no allocation and no lock inside processBlock,\n"
           "and no slowdown of silent blocks after a loud passage. Exits 1 at the first violation, with\n"
           "the seed that reproduces it.\n"
           "\n"
         + commandLine.optionList();
}
} // namespace SoakOptions
