#include "RenderArguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace RenderArguments
{
namespace
{
constexpr int maxBlockSize = 65536;
constexpr double maxTailSeconds = 600.0;
constexpr double maxSourceSeconds = 600.0;
constexpr double minSourceSeconds = 0.1;
constexpr double minRate = 8000.0;
constexpr double maxRate = 384000.0;

juce::String quoted (const juce::String& s) { return "'" + s + "'"; }

std::optional<int> parseInteger (const juce::String& text)
{
    const auto number = parseNumber (text);
    if (! number || *number != std::floor (*number) || std::abs (*number) > 2147483647.0)
        return std::nullopt;
    return (int) *number;
}

std::optional<juce::int64> parseInt64 (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtoll (utf8.c_str(), &end, 10);
    if (errno != 0 || end == utf8.c_str() || *end != '\0')
        return std::nullopt;
    return (juce::int64) value;
}

std::optional<int> parseDirection (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "up" || t == "0") return 0;
    if (t == "down" || t == "1") return 1;
    if (t == "bipolar" || t == "2") return 2;
    return std::nullopt;
}
} // namespace

// ID:LFO[:DEPTH[:DIR]]
std::optional<Modulation> parseModulation (const juce::String& text, juce::String& error)
{
    const auto parts = juce::StringArray::fromTokens (text, ":", "");
    error = "bad --mod " + quoted (text) + ": expected ID:LFO[:DEPTH[:DIR]], LFO 1 to 4, DEPTH 0 to 1, DIR up, down or bipolar";

    if (parts.size() < 2 || parts.size() > 4 || parts[0].trim().isEmpty())
        return std::nullopt;

    Modulation m;
    m.parameterID = parts[0].trim();

    const auto lfo = parseInteger (parts[1]);
    if (! lfo || *lfo < 1 || *lfo > 4)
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
    if (trimmed.containsAnyOf ("xXnNiI"))
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end == utf8.c_str() || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

juce::String usage()
{
    return "usage: quorvel-render [INPUT] -o OUTPUT.wav [options]\n"
           "Runs the Quorvel effect offline on INPUT (WAV, AIFF or FLAC) and writes a WAV at the input's rate.\n"
           "Without INPUT a built-in source (plucks and a few drum hits) is rendered.\n"
           "\n"
           "  -o, --output FILE      the WAV to write (never the input)\n"
           "  --set ID=VALUE         set a parameter, in its units (size=500, regen=0.8) or as its\n"
           "                         text (contentionMode=fold, lfo1Div=1/8, regen=80%); repeatable\n"
           "  --mod ID:LFO[:DEPTH[:DIR]]\n"
           "                         modulate a parameter by LFO 1-4, depth 0-1 (0.5), DIR up, down\n"
           "                         or bipolar (up); repeatable\n"
           "  --tail SECONDS         render this long after the input ends (5, at most 600)\n"
           "  --block N              block size in samples (512, 1 to 65536)\n"
           "  --seed N               seed of the grain generator, for repeatable renders\n"
           "  --png FILE             also draw input and output (waveform and spectrogram) as a PNG\n"
           "  --rate HZ              sample rate of the built-in source (48000)\n"
           "  --length SECONDS       length of the built-in source (8)\n"
           "  --bits 16|24|32        bits per sample of the output (24; 32 is float)\n"
           "  --quiet                no progress and no summary\n"
           "  --preset NAME_OR_FILE  load a preset (a name from the preset folder, or a .quorvel file)\n"
           "                         before the --set and --mod options are applied\n"
           "  --list-presets         list the presets of the preset folder and exit\n"
           "  --list-params          list the parameters with their ranges and exit\n"
           "  -h, --help             show this and exit\n";
}

Result parse (const juce::StringArray& args, const juce::File& workingDirectory)
{
    Result result;
    auto& o = result.options;
    bool haveOutput = false, haveInput = false, sourceOptionGiven = false;

    auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];
        juce::String value;
        bool hasInlineValue = false;

        if (arg.startsWith ("--") && arg.contains ("="))
        {
            value = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // Fetches the option's value, inline (--tail=3) or as the next argument.
        auto takeValue = [&] () -> std::optional<juce::String>
        {
            if (hasInlineValue)
                return value;
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        auto missing = [&] { return fail ("option " + arg + " needs a value (see --help)"); };

        if (arg == "-h" || arg == "--help")
        {
            o.help = true;
        }
        else if (arg == "--quiet")
        {
            o.quiet = true;
        }
        else if (arg == "--list-params")
        {
            o.listParameters = true;
        }
        else if (arg == "--list-presets")
        {
            o.listPresets = true;
        }
        else if (arg == "--preset")
        {
            const auto v = takeValue();
            if (! v || v->trim().isEmpty())
                return missing();
            if (o.preset.isNotEmpty())
                return fail ("only one preset may be given");
            // A file given relative to the working directory is made absolute here; a bare name stays a name.
            const auto asFile = workingDirectory.getChildFile (v->trim());
            o.preset = asFile.existsAsFile() ? asFile.getFullPathName() : v->trim();
        }
        else if (arg == "-o" || arg == "--output")
        {
            const auto v = takeValue();
            if (! v || v->trim().isEmpty())
                return missing();
            if (haveOutput)
                return fail ("only one output may be given");
            o.output = workingDirectory.getChildFile (*v);
            haveOutput = true;
        }
        else if (arg == "--png")
        {
            const auto v = takeValue();
            if (! v || v->trim().isEmpty())
                return missing();
            o.png = workingDirectory.getChildFile (*v);
        }
        else if (arg == "--set")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            const auto id = v->upToFirstOccurrenceOf ("=", false, false).trim();
            if (! v->contains ("=") || id.isEmpty() || v->fromFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return fail ("bad --set " + quoted (*v) + ": expected ID=VALUE, e.g. --set regen=0.8");
            o.settings.push_back ({ id, v->fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (arg == "--mod")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            juce::String error;
            const auto m = parseModulation (*v, error);
            if (! m)
                return fail (error);
            o.modulations.push_back (*m);
        }
        else if (arg == "--tail")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            const auto seconds = parseNumber (*v);
            if (! seconds || *seconds < 0.0 || *seconds > maxTailSeconds)
                return fail ("bad --tail " + quoted (*v) + ": expected seconds from 0 to " + juce::String (maxTailSeconds, 0));
            o.tailSeconds = *seconds;
        }
        else if (arg == "--block")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            const auto n = parseInteger (*v);
            if (! n || *n < 1 || *n > maxBlockSize)
                return fail ("bad --block " + quoted (*v) + ": expected a whole number of samples from 1 to " + juce::String (maxBlockSize));
            o.blockSize = *n;
        }
        else if (arg == "--seed")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            const auto seed = parseInt64 (*v);
            if (! seed)
                return fail ("bad --seed " + quoted (*v) + ": expected a whole number");
            o.seed = *seed;
        }
        else if (arg == "--rate")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            const auto rate = parseNumber (*v);
            if (! rate || *rate < minRate || *rate > maxRate)
                return fail ("bad --rate " + quoted (*v) + ": expected a sample rate from 8000 to 384000 Hz");
            o.sourceRate = *rate;
            sourceOptionGiven = true;
        }
        else if (arg == "--length")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            const auto seconds = parseNumber (*v);
            if (! seconds || *seconds < minSourceSeconds || *seconds > maxSourceSeconds)
                return fail ("bad --length " + quoted (*v) + ": expected seconds from 0.1 to 600");
            o.sourceSeconds = *seconds;
            sourceOptionGiven = true;
        }
        else if (arg == "--bits")
        {
            const auto v = takeValue();
            if (! v)
                return missing();
            const auto bits = parseInteger (*v);
            if (! bits || (*bits != 16 && *bits != 24 && *bits != 32))
                return fail ("bad --bits " + quoted (*v) + ": expected 16, 24 or 32");
            o.bitDepth = *bits;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            return fail ("unknown option " + quoted (arg) + " (see --help)");
        }
        else
        {
            if (haveInput)
                return fail ("more than one input given: " + quoted (o.input.getFullPathName()) + " and " + quoted (arg));
            if (arg.trim().isEmpty())
                return fail ("empty input file name");
            o.input = workingDirectory.getChildFile (arg);
            haveInput = true;
        }
    }

    if (o.help || o.listParameters || o.listPresets)
        return result;

    if (! haveOutput)
        return fail ("no output given: use -o OUTPUT.wav (see --help)");

    if (haveInput && sourceOptionGiven)
        return fail ("--rate and --length are for the built-in source; an input file keeps its own");

    if (! o.output.hasFileExtension ("wav"))
        return fail ("the output " + quoted (o.output.getFileName()) + " must be a .wav file");

    if (o.png != juce::File() && ! o.png.hasFileExtension ("png"))
        return fail ("the picture " + quoted (o.png.getFileName()) + " must be a .png file");

    if (o.png != juce::File() && o.png == o.output)
        return fail ("the picture and the output are the same file");

    return result;
}
} // namespace RenderArguments
