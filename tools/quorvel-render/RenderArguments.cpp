/*
 * Turns the argument list into filled Options or one line of error text. parse builds a
 * CommandLine whose handlers convert the text, write it straight into the Options behind a shared
 * Reading and return either an empty string or the complaint; parse then runs the checks that need
 * several options at once. The number, integer and direction readers accept only a whole text and
 * report failure as nullopt, leaving the wording to the caller. usage builds the same CommandLine
 * over throwaway Options, so help and parsing come from one table. Parameter IDs and their values
 * pass through as text and are not compared with a processor here.
 */
#include "RenderArguments.h"

#include "CommandLineJuce.h"

#include "vocabulary/ParamIDs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace RenderArguments
{
namespace
{
// The option help repeats several of these limits as plain text, and the --rate and --length
// errors spell out theirs too, so a changed limit needs those strings changed with it. The
// --tempo, --tail and --block errors are built from the constants.
constexpr int maxBlockSize = 65536;
constexpr double maxTailSeconds = 600.0;
constexpr double maxSourceSeconds = 600.0;
// Above zero, so the built-in source has samples to render: 0.1 s at the lowest rate is still 800.
constexpr double minSourceSeconds = 0.1;
constexpr double minRate = 8000.0;
constexpr double maxRate = 384000.0;
constexpr double minTempo = 20.0;
constexpr double maxTempo = 999.0; // the largest tempo hosts commonly offer

juce::String quoted (const juce::String& s) { return "'" + s + "'"; }

// Goes through parseNumber, so any spelling of a whole value passes: "512", "512.0" and "5.12e2"
// all give 512, while "512.5" is refused.
std::optional<int> parseInteger (const juce::String& text)
{
    const auto number = parseNumber (text);
    // The range test must come before the cast, since converting a double that does not fit an int
    // is undefined. The bound is symmetric, so -2147483648 is refused as well.
    if (! number || *number != std::floor (*number) || std::abs (*number) > 2147483647.0)
        return std::nullopt;
    return (int) *number;
}

// Reads the digits directly instead of through parseNumber, whose double is exact for whole
// numbers only up to 2^53, while a seed may use all 64 bits. The spelling is stricter in return:
// "1e3" stops strtoll at the e and is refused, where parseInteger reads 1000.
std::optional<juce::int64> parseInt64 (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    // strtoll reports overflow through errno and does not reset it on success, so an old value has
    // to be cleared first. Without this, an earlier failed call could make a good seed look bad.
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtoll (utf8.c_str(), &end, 10);
    // An end at the start means no digits were read; a character left at end means trailing text,
    // as in "12a".
    if (errno != 0 || end == utf8.c_str() || *end != '\0')
        return std::nullopt;
    return (juce::int64) value;
}

// Accepts the word or the numeric code that goes into Modulation::direction, in any letter case
// and with blanks around it.
std::optional<int> parseDirection (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "up" || t == "0") return 0;
    if (t == "down" || t == "1") return 1;
    if (t == "bipolar" || t == "2") return 2;
    return std::nullopt;
}

// ID=VALUE, for --set and --at; nullopt when either side is missing.
std::optional<Setting> parseSetting (const juce::String& text)
{
    // Splits at the first =, so later ones stay in the value: "a=b=c" gives the ID "a" and the
    // value "b=c".
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();
    if (! text.contains ("=") || id.isEmpty() || value.isEmpty())
        return std::nullopt;
    return Setting { id, value };
}

// The options' checks share this while one command line is read.
struct Reading
{
    // References, not copies: the handlers write and resolve paths through them, so the Options
    // and the directory must outlive the CommandLine built on this Reading.
    Options& options;
    const juce::File& workingDirectory;
    bool haveInput = false;
    // Records that --rate or --length appeared at all, even with the default value, so parse can
    // refuse them beside an input file.
    bool sourceOptionGiven = false;
};

// The returned CommandLine holds lambdas that refer to r and its Options, so the Reading must stay
// alive while it is used. A handler returns an empty string to accept a value or the error line to
// refuse it, and stores a value only once its checks have passed. The return statements of one
// lambda must agree on a type, hence juce::String() rather than an empty literal.
CommandLine makeCommandLine (Reading& r)
{
    using CommandLineJuce::handler;
    auto& o = r.options;
    CommandLine commandLine ("quorvel-render");
    commandLine.synopsis = "[INPUT] -o OUTPUT.wav [options]";

    commandLine.value ("--output", "FILE", "the WAV to write (never the input)", handler ([&r] (const juce::String& v) {
                           // An absolute path passes through getChildFile unchanged; a relative
                           // one is placed under the working directory.
                           r.options.output = r.workingDirectory.getChildFile (v);
                           return juce::String();
                       }))
        .alias ("-o")
        .notBlank()
        .once ("only one output may be given")
        .require ("no output given: use -o OUTPUT.wav (see --help)");

    commandLine.value ("--set", "ID=VALUE",
                       "set a parameter, in its units (size=500, regen=0.8) or as its\n"
                       "text (contentionMode=fold, lfo1Div=1/8, regen=80%); repeatable",
                       handler ([&o] (const juce::String& v) {
                           // Only the shape is checked here, not whether the ID exists or the
                           // value suits it. Settings are appended in command-line order, so a
                           // later --set of the same ID stays behind the earlier one.
                           const auto setting = parseSetting (v);
                           if (! setting)
                               return "bad --set " + quoted (v) + ": expected ID=VALUE, e.g. --set regen=0.8";
                           o.settings.push_back (*setting);
                           return juce::String();
                       }))
        .each();

    commandLine.values ("--at", { "SECONDS", "ID=VALUE" },
                        "set a parameter at that time of the render, as a host's automation\n"
                        "(--at 4 freeze=on); VALUE as for --set; repeatable",
                        CommandLineJuce::valuesHandler ([&o] (const juce::StringArray& v) {
                            // The time has no upper limit and the list is not sorted: --at 4
                            // followed by --at 2 stays in that order, so code reading changes must
                            // not assume rising times.
                            const auto seconds = parseNumber (v[0]);
                            if (! seconds || *seconds < 0.0)
                                return "bad --at time " + quoted (v[0]) + ": expected seconds from the render's start, 0 or more";
                            const auto setting = parseSetting (v[1]);
                            if (! setting)
                                return "bad --at " + v[0] + " " + quoted (v[1]) + ": expected ID=VALUE, e.g. --at 4 freeze=on";
                            o.changes.push_back ({ *seconds, *setting });
                            return juce::String();
                        }))
        .notBlank()
        .each();

    commandLine.value ("--mod", "ID:LFO[:DEPTH[:DIR]]",
                       ("modulate a parameter by LFO 1-" + juce::String (ParamIDs::numLfos) + ", depth 0-1 (0.5), DIR up, down\n"
                                                                                              "or bipolar (up); repeatable")
                           .toStdString(),
                       handler ([&o] (const juce::String& v) {
                           // parseModulation clears error on success, so returning it serves both
                           // outcomes.
                           juce::String error;
                           if (const auto m = parseModulation (v, error))
                               o.modulations.push_back (*m);
                           return error;
                       }))
        .each();

    commandLine.value ("--tempo", "BPM", "host tempo (20 to 999), with the transport playing from the start", handler ([&o] (const juce::String& v) {
                           const auto bpm = parseNumber (v);
                           if (! bpm || *bpm < minTempo || *bpm > maxTempo)
                               return "bad --tempo " + quoted (v) + ": expected beats per minute from " + juce::String (minTempo, 0)
                                    + " to " + juce::String (maxTempo, 0);
                           o.tempo = *bpm;
                           return juce::String();
                       }));

    // The defaults shown in the help, here 5 s, are typed by hand and have to match the initial
    // values in Options.
    commandLine.value ("--tail", "SECONDS", "render this long after the input ends (5, at most 600)", handler ([&o] (const juce::String& v) {
                           const auto seconds = parseNumber (v);
                           if (! seconds || *seconds < 0.0 || *seconds > maxTailSeconds)
                               return "bad --tail " + quoted (v) + ": expected seconds from 0 to " + juce::String (maxTailSeconds, 0);
                           o.tailSeconds = *seconds;
                           return juce::String();
                       }));

    commandLine.value ("--block", "N", "block size in samples (512, 1 to 65536)", handler ([&o] (const juce::String& v) {
                           const auto n = parseInteger (v);
                           if (! n || *n < 1 || *n > maxBlockSize)
                               return "bad --block " + quoted (v) + ": expected a whole number of samples from 1 to " + juce::String (maxBlockSize);
                           o.blockSize = *n;
                           return juce::String();
                       }));

    commandLine.value ("--seed", "N", "seed of the grain generator, for repeatable renders", handler ([&o] (const juce::String& v) {
                           // Negative seeds and 0 are accepted. The field stays empty when the
                           // option is absent, so 0 is a seed like any other and does not mean
                           // "none".
                           const auto seed = parseInt64 (v);
                           if (! seed)
                               return "bad --seed " + quoted (v) + ": expected a whole number";
                           o.seed = *seed;
                           return juce::String();
                       }));

    commandLine.value ("--png", "FILE", "also draw input and output (waveform and spectrogram) as a PNG", handler ([&r] (const juce::String& v) {
                           r.options.png = r.workingDirectory.getChildFile (v);
                           return juce::String();
                       }))
        .notBlank();

    commandLine.value ("--rate", "HZ", "sample rate of the built-in source (48000)", handler ([&r] (const juce::String& v) {
                           const auto rate = parseNumber (v);
                           if (! rate || *rate < minRate || *rate > maxRate)
                               return "bad --rate " + quoted (v) + ": expected a sample rate from 8000 to 384000 Hz";
                           r.options.sourceRate = *rate;
                           r.sourceOptionGiven = true;
                           return juce::String();
                       }));

    commandLine.value ("--length", "SECONDS", "length of the built-in source (8)", handler ([&r] (const juce::String& v) {
                           const auto seconds = parseNumber (v);
                           if (! seconds || *seconds < minSourceSeconds || *seconds > maxSourceSeconds)
                               return "bad --length " + quoted (v) + ": expected seconds from 0.1 to 600";
                           r.options.sourceSeconds = *seconds;
                           r.sourceOptionGiven = true;
                           return juce::String();
                       }));

    commandLine.value ("--bits", "16|24|32", "bits per sample of the output (24; 32 is float)", handler ([&o] (const juce::String& v) {
                           const auto bits = parseInteger (v);
                           if (! bits || (*bits != 16 && *bits != 24 && *bits != 32))
                               return "bad --bits " + quoted (v) + ": expected 16, 24 or 32";
                           o.bitDepth = *bits;
                           return juce::String();
                       }));

    commandLine.flag ("--quiet", "no progress and no summary", [&o] { o.quiet = true; });

    commandLine.value ("--preset", "NAME_OR_FILE",
                       "load a preset (a name from the preset folder, or a .quorvel file)\n"
                       "before the --set and --mod options are applied",
                       handler ([&r] (const juce::String& v) {
                           // A file given relative to the working directory is made absolute here; a bare name stays a name.
                           const auto asFile = r.workingDirectory.getChildFile (v.trim());
                           // An existing file wins over a preset of the same name in the preset
                           // folder. Otherwise the trimmed text is kept as typed, so a mistyped
                           // path also leaves here looking like a name.
                           r.options.preset = asFile.existsAsFile() ? asFile.getFullPathName() : v.trim();
                           return juce::String();
                       }))
        .notBlank()
        .once ("only one preset may be given");

    commandLine.value ("--save-preset", "FILE",
                       "also write the settings, after --preset, --set and --mod, as a\n"
                       ".quorvel preset file",
                       handler ([&r] (const juce::String& v) {
                           r.options.savePreset = r.workingDirectory.getChildFile (v.trim());
                           return juce::String();
                       }))
        .notBlank()
        .once ("only one preset file may be saved");

    commandLine.flag ("--list-presets", "list the presets of the preset folder and exit", [&o] { o.listPresets = true; }).alone();
    commandLine.flag ("--list-params", "list the parameters with their ranges and exit", [&o] { o.listParameters = true; }).alone();

    commandLine.positional (handler ([&r] (const juce::String& arg) {
        if (r.haveInput)
            return "more than one input given: " + quoted (r.options.input.getFullPathName()) + " and " + quoted (arg);
        // An empty name would resolve to the working directory itself, so it is refused before
        // getChildFile. The literal needs an explicit juce::String because the lambda's other
        // returns have that type.
        if (arg.trim().isEmpty())
            return juce::String ("empty input file name");
        r.options.input = r.workingDirectory.getChildFile (arg);
        r.haveInput = true;
        return juce::String();
    }));

    return commandLine;
}
} // namespace

// ID:LFO[:DEPTH[:DIR]]
std::optional<Modulation> parseModulation (const juce::String& text, juce::String& error)
{
    // "size:1" keeps the defaults, depth 0.5 and direction up; "size:1:0.8:down" gives depth 0.8
    // and direction 1. An empty part does not mean the default: "size:1::down" fails because
    // parseNumber refuses empty text.
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    // Set before the checks so that every early return leaves the same message behind; it is
    // cleared at the end, once nothing more can fail.
    error = "bad --mod " + quoted (text) + ": expected ID:LFO[:DEPTH[:DIR]], LFO 1 to " + juce::String (ParamIDs::numLfos) + ", DEPTH 0 to 1, DIR up, down or bipolar";

    if (parts.size() < 2 || parts.size() > 4 || parts[0].trim().isEmpty())
        return std::nullopt;

    Modulation m;
    m.parameterID = parts[0].trim();

    const auto lfo = parseInteger (parts[1]);
    if (! lfo || *lfo < 1 || *lfo > ParamIDs::numLfos)
        return std::nullopt;
    m.lfo = *lfo;

    if (parts.size() > 2)
    {
        const auto depth = parseNumber (parts[2]);
        if (! depth || *depth < 0.0 || *depth > 1.0)
            return std::nullopt;
        m.depth = (float) *depth;
    }

    if (parts.size() > 3)
    {
        const auto direction = parseDirection (parts[3]);
        if (! direction)
            return std::nullopt;
        m.direction = *direction;
    }

    error.clear();
    return m;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    // strtod would also take "inf", "nan" and hex; none of those is a setting.
    const auto first = trimmed[0];
    if (! (juce::CharacterFunctions::isDigit (first) || first == '-' || first == '+' || first == '.'))
        return std::nullopt;
    // Catches what passes the test of the first character: "-inf", "+nan" and "0x10". A decimal
    // number, exponent included, contains none of these letters.
    if (trimmed.containsAnyOf ("xXnNiI"))
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    // Infinity can still arise from overflow, as with "1e999", so the result is checked as well as
    // the text. The test of end refuses a unit: "5 s" stops at the blank.
    if (end == utf8.c_str() || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

juce::String usage()
{
    // No arguments are parsed here, so the empty working directory resolves nothing; the Reading
    // exists only to give the lambdas something to refer to.
    Options options;
    const juce::File nowhere;
    Reading reading { options, nowhere };
    const auto commandLine = makeCommandLine (reading);

    return CommandLineJuce::fromUtf8 (commandLine.usageLine()) + "\n"
                                                                 "Runs the Quorvel effect offline on INPUT (WAV, AIFF or FLAC) and writes a WAV at the input's rate.\n"
                                                                 "Without INPUT a built-in source (plucks and a few drum hits) is rendered.\n"
                                                                 "\n"
         + CommandLineJuce::fromUtf8 (commandLine.optionList());
}

// Stops at the first error, so on failure the options may be partly filled and ok() has to be
// tested before they are used.
Result parse (const juce::StringArray& args, const juce::File& workingDirectory)
{
    Result result;
    auto& o = result.options;
    Reading reading { o, workingDirectory };

    const auto parsed = makeCommandLine (reading).parse (CommandLineJuce::toUtf8 (args));
    if (! parsed.ok())
    {
        result.error = CommandLineJuce::fromUtf8 (parsed.error);
        return result;
    }

    o.help = parsed.help;
    // These requests render nothing, so they return before the checks on the output name, which
    // may be unset.
    if (o.help || o.listParameters || o.listPresets)
        return result;

    auto fail = [&result] (const juce::String& message) {
        result.error = message;
        return result;
    };

    // Has to wait until all arguments are read, because --length may stand before or after the
    // input.
    if (reading.haveInput && reading.sourceOptionGiven)
        return fail ("--rate and --length are for the built-in source; an input file keeps its own");

    // hasFileExtension ignores letter case, so OUT.WAV passes.
    if (! o.output.hasFileExtension ("wav"))
        return fail ("the output " + quoted (o.output.getFileName()) + " must be a .wav file");

    // A default-constructed File means the option was not given, so the extension is tested only
    // when a picture was asked for.
    if (o.png != juce::File() && ! o.png.hasFileExtension ("png"))
        return fail ("the picture " + quoted (o.png.getFileName()) + " must be a .png file");

    if (o.png != juce::File() && o.png == o.output)
        return fail ("the picture and the output are the same file");

    if (o.savePreset != juce::File() && ! o.savePreset.hasFileExtension ("quorvel"))
        return fail ("the saved preset " + quoted (o.savePreset.getFileName()) + " must be a .quorvel file");

    return result;
}
} // namespace RenderArguments
