/*
 * Carries one command line from parsing to exit code. Options are checked and applied to a fresh
 * processor, then the source is opened or synthesised, and OfflineRender::run drives the render
 * through callbacks that read input, write output and report progress. Those callbacks share local
 * buffers and flags with run(), which inspects the flags afterwards to choose the error. Cheap
 * checks come before the render, and the output file is replaced only after the render has
 * succeeded.
 */
#include "RenderTool.h"

#include "DemoSource.h"
#include "OfflineRender.h"
#include "ParameterSettings.h"
#include "RenderArguments.h"
#include "RenderPicture.h"

#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

namespace RenderTool
{
namespace
{
// Upper bound for the rate a file may claim; the lengths worked out below are multiplied by that
// rate.
constexpr double maxInputRate = 768000.0;
constexpr double progressStartSeconds = 1.0; // renders shorter than this show no progress
constexpr double progressIntervalSeconds = 0.5;

juce::String quoted (const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

// True when both names reach the same file, through links too.
bool sameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths match even when nothing exists there yet. Otherwise both files must exist: stat
    // fails for an output not yet created, which counts as a different file.
    if (a == b)
        return true;

    struct stat sa = {}, sb = {};
    return stat (a.getFullPathName().toRawUTF8(), &sa) == 0
        && stat (b.getFullPathName().toRawUTF8(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// 2.5 as "2.5", 12 as "12", 1e300 as "1e+300".
juce::String secondsText (double seconds)
{
    // Ten significant digits with sign and exponent stay well inside 32 characters, whatever the
    // value.
    char text[32];
    std::snprintf (text, sizeof (text), "%.10g", seconds);
    return text;
}

juce::String decibels (double gain)
{
    // Tested first because NaN fails every comparison and would slip past the zero check. A gain
    // of 0.5 gives "-6.0 dBFS"; anything positive but below -150 dB is shown as -150.0.
    if (! std::isfinite (gain))
        return "not finite";
    if (gain <= 0.0)
        return "-inf dBFS";
    return juce::String (juce::Decibels::gainToDecibels (gain, -150.0), 1) + " dBFS";
}

// Prints one prefixed line and hands the code back, so an error exit is a single return statement.
// It keeps a reference, so the stream must outlive it.
class Failure
{
public:
    Failure (juce::OutputStream& e) : err (e) {}

    int operator() (int code, const juce::String& message) const
    {
        err << "quorvel-render: " << message << "\n";
        err.flush();
        return code;
    }

private:
    juce::OutputStream& err;
};
} // namespace

int run (const juce::StringArray& args, const juce::File& workingDirectory,
         juce::OutputStream& out, juce::OutputStream& err, bool progressOnOneLine)
{
    const Failure fail (err);
    const auto parsed = RenderArguments::parse (args, workingDirectory);
    if (! parsed.ok())
        return fail (badUsage, parsed.error);

    const auto& options = parsed.options;
    if (options.help)
    {
        out << RenderArguments::usage();
        return success;
    }

    // Built only after parsing and --help are dealt with. The two listings below need it, but they
    // return before any audio file is opened.
    QuorvelAudioProcessor processor;

    if (options.listParameters)
    {
        out << ParameterSettings::describeAll (processor);
        return success;
    }

    if (options.listPresets)
    {
        for (const auto& name : processor.presetManager.getNames())
            out << name << "\n";
        return success;
    }

    // A preset first, exactly as the plug-in loads one; --set and --mod then adjust it.
    if (options.preset.isNotEmpty() && ! processor.presetManager.loadByNameOrFile (options.preset))
        return fail (badUsage, "no preset named or stored at '" + options.preset + "'"
                                   + " (see --list-presets)");

    // Applied in the order given. The first bad value ends the run before any file has been
    // written.
    for (const auto& setting : options.settings)
        if (const auto error = ParameterSettings::apply (processor, setting.parameterID, setting.value); error.isNotEmpty())
            return fail (badUsage, error);

    for (const auto& mod : options.modulations)
    {
        if (! ParameterSettings::modulatableIDs().contains (mod.parameterID))
            return fail (badUsage, "parameter '" + mod.parameterID + "' cannot be modulated");
        ParameterSettings::writeModulationSlot (processor.apvts.state, mod.parameterID, mod.lfo, mod.depth, mod.direction);
    }

    // --at: each value is checked now and set when the render reaches its time.
    std::vector<ParameterSettings::Value> changeValues;
    // Fills changeValues in step with options.changes; the loop that builds the callbacks pairs
    // them by index. Times cannot be checked yet, because the render's length depends on the
    // source.
    for (const auto& change : options.changes)
    {
        juce::String error;
        const auto value = ParameterSettings::read (processor, change.setting.parameterID, change.setting.value, error);
        if (! value)
            return fail (badUsage, error);
        changeValues.push_back (*value);
    }

    // Exported before the render, so the preset holds the --set and --mod state but none of the
    // --at changes. It stays on disk even if a later step fails.
    if (options.savePreset != juce::File() && ! processor.presetManager.exportTo (options.savePreset))
        return fail (failed, "cannot write " + quoted (options.savePreset));

    // The source: a file, or the built-in phrase.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> synthesised;
    // These are the values for the built-in phrase; an input file replaces the rate, channel count
    // and length with its own.
    double sampleRate = options.sourceRate;
    int inputChannels = 2;
    juce::int64 inputLength = 0;

    const auto hasInput = options.input != juce::File();
    if (hasInput)
    {
        if (! options.input.existsAsFile())
            return fail (failed, "cannot read " + quoted (options.input) + ": "
                                     + (options.input.isDirectory() ? "it is a folder" : "no such file"));

        // Must come before anything is written, since the finished render replaces whatever is at
        // the output path. Both refusals count as bad usage, not as file errors.
        if (sameFile (options.input, options.output))
            return fail (badUsage, "refusing to overwrite the input " + quoted (options.input) + " with the output");
        if (options.png != juce::File() && sameFile (options.input, options.png))
            return fail (badUsage, "refusing to overwrite the input " + quoted (options.input) + " with the picture");

        reader.reset (formats.createReaderFor (options.input));
        if (reader == nullptr)
            return fail (failed, "cannot read " + quoted (options.input) + ": not a WAV, AIFF or FLAC file, or damaged");

        // The negated range also refuses a NaN rate. A length of zero passes and leaves only the
        // tail to render.
        if (reader->numChannels < 1 || reader->lengthInSamples < 0
            || ! (reader->sampleRate > 0.0 && reader->sampleRate <= maxInputRate))
            return fail (failed, "cannot read " + quoted (options.input) + ": it has no usable audio");

        sampleRate = reader->sampleRate;
        inputChannels = reader->numChannels == 1 ? 1 : 2;
        inputLength = reader->lengthInSamples;
    }
    else
    {
        // The phrase falls back to seed 1, so it does not vary between runs that give no seed. The
        // processor is seeded further down only when a seed was given.
        synthesised = DemoSource::make (sampleRate, options.sourceSeconds, options.seed.value_or (1));
        inputLength = synthesised.getNumSamples();
    }

    // Rounded to the nearest sample, as a product such as 0.1 * 44100 need not be exact in
    // floating point.
    const auto tailLength = (juce::int64) std::llround (options.tailSeconds * sampleRate);
    const auto renderLength = inputLength + tailLength;

    std::vector<OfflineRender::Change> changes;
    for (size_t i = 0; i < options.changes.size(); ++i)
    {
        // The end itself is out of range: a 2 s render at 48000 Hz has samples 0 to 95999, so --at
        // 2 is refused. The negated comparison also catches NaN, and the second test checks the
        // very sample that will be used.
        const auto seconds = options.changes[i].seconds;
        // Compared before converting: a huge time would not fit in a sample count.
        if (! (seconds * sampleRate < (double) renderLength) || OfflineRender::sampleAt (seconds, sampleRate) >= renderLength)
            return fail (badUsage, "--at " + secondsText (seconds) + " is past the render's end at "
                                       + juce::String ((double) renderLength / sampleRate, 2) + " s");
        // Each callback owns a copy of its value, already normalised to the 0 to 1 range that
        // setValueNotifyingHost expects.
        changes.push_back ({ OfflineRender::sampleAt (seconds, sampleRate), [value = changeValues[i]] { value.parameter->setValueNotifyingHost (value.normalised); } });
    }

    // Checked here so that a missing folder is reported before the render rather than after it.
    if (! options.output.getParentDirectory().isDirectory())
        return fail (failed, "cannot write " + quoted (options.output) + ": its folder does not exist");
    if (options.png != juce::File() && ! options.png.getParentDirectory().isDirectory())
        return fail (failed, "cannot write " + quoted (options.png) + ": its folder does not exist");

    // Written beside the target and moved into place, so a failed render leaves no half file.
    juce::TemporaryFile temporary (options.output);
    // Declared after the temporary so that it is destroyed first on an early return, closing the
    // file before the temporary deletes it.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        // The unique_ptr keeps the stream until a writer exists. If none is created, the stream is
        // still freed here; releasing it earlier would leak it.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (stream->openedOk())
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2,
                                                                  options.bitDepth, {}, 0));
        if (writer == nullptr)
            return fail (failed, "cannot write " + quoted (options.output));
        stream.release(); // the writer owns it now
    }

    if (options.seed)
        processor.setRandomSeed (*options.seed);

    if (! OfflineRender::prepare (processor, inputChannels, sampleRate, options.blockSize))
        return fail (failed, "the processor refused a " + juce::String (inputChannels) + "-channel input");

    const auto wantPicture = options.png != juce::File();
    // One mono float per sample for the whole render, filled only for a picture. Ten minutes at
    // 48000 Hz is 28.8 million floats, about 115 MB for each mix.
    std::vector<float> inputMix, outputMix;
    if (wantPicture)
    {
        inputMix.reserve ((size_t) inputLength);
        outputMix.reserve ((size_t) (inputLength + tailLength));
    }

    // The callbacks below capture locals by reference, so the job must not be used after this
    // function returns.
    OfflineRender::Job job;
    job.inputChannels = inputChannels;
    job.sampleRate = sampleRate;
    job.blockSize = options.blockSize;
    job.inputLength = inputLength;
    job.tailLength = tailLength;
    job.changes = std::move (changes);
    job.tempo = options.tempo;

    bool readFailed = false;
    job.readInput = [&] (juce::AudioBuffer<float>& block, juce::int64 position, int n) {
        // A failed read only sets the flag, which no later block clears. The callback cannot stop
        // the render, so the failure is reported once the run is over.
        if (reader != nullptr)
        {
            // A stereo reader fills both; extra channels of a wider file are left out.
            if (! reader->read (block.getArrayOfWritePointers(), inputChannels, position, n))
                readFailed = true;
        }
        else
        {
            // The cast is safe from overflow because the phrase's length is itself an int.
            for (int ch = 0; ch < inputChannels; ++ch)
                block.copyFrom (ch, 0, synthesised, ch, (int) position, n);
        }

        // Stereo is averaged rather than summed, so 0.8 and 0.4 become 0.6 and the mix never
        // exceeds the louder channel.
        if (wantPicture)
            for (int i = 0; i < n; ++i)
                inputMix.push_back (inputChannels == 1 ? block.getSample (0, i)
                                                       : 0.5f * (block.getSample (0, i) + block.getSample (1, i)));
    };

    bool writeFailed = false;
    // Reads channels 0 and 1, and the writer was opened with two channels, so blocks must be
    // stereo even when the input is mono. The return value tells the render whether the write
    // worked.
    job.writeOutput = [&] (const juce::AudioBuffer<float>& block) {
        if (wantPicture)
            for (int i = 0; i < block.getNumSamples(); ++i)
                outputMix.push_back (0.5f * (block.getSample (0, i) + block.getSample (1, i)));

        writeFailed = ! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        return ! writeFailed;
    };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    double lastReport = 0.0;
    bool reported = false;
    job.progress = [&] (double fraction) {
        if (options.quiet)
            return;
        // Milliseconds to seconds. With calls at 0.9, 1.1, 1.4 and 1.7 s, only those at 1.1 and
        // 1.7 print: the first is too early and the third comes 0.3 s after a report.
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
        if (elapsed < progressStartSeconds || elapsed - lastReport < progressIntervalSeconds)
            return;
        lastReport = elapsed;
        reported = true;
        const auto text = "rendering " + juce::String (juce::roundToInt (fraction * 100.0)) + " %";
        if (progressOnOneLine)
            err << "\r" << text;
        else
            err << text << "\n";
        err.flush();
    };

    bool completed = false;
    const auto stats = OfflineRender::run (processor, job, completed);
    // The longest text, "rendering 100 %", is 15 characters, so 16 spaces wipe it and the last
    // return puts the next output at the line's start.
    if (reported && progressOnOneLine)
        err << "\r" << juce::String::repeatedString (" ", 16) << "\r";

    writer.reset(); // finishes the header
    // A read failure returns before the move, leaving an existing output untouched. In the next
    // test the move comes last, so short-circuiting skips it after a failed or incomplete render.
    if (readFailed)
        return fail (failed, "cannot read " + quoted (options.input) + ": reading stopped part way");
    if (writeFailed || ! completed || ! temporary.overwriteTargetFileWithTemporary())
        return fail (failed, "cannot write " + quoted (options.output));

    // The output is already in place by now, so a picture that cannot be written gives a failure
    // code but leaves the finished audio.
    if (wantPicture)
    {
        const auto title = (hasInput ? options.input.getFileName() : juce::String ("built-in source"))
                         + "  ->  " + options.output.getFileName();
        if (! RenderPicture::writePng (RenderPicture::draw (inputMix, outputMix, sampleRate, title), options.png))
            return fail (failed, "cannot write " + quoted (options.png));
    }

    // The quiet option drops this summary and the progress, while errors are still printed.
    if (! options.quiet)
    {
        out << options.output.getFileName() << ": " << juce::String (stats.seconds(), 2) << " s at "
            << juce::String (sampleRate, 0) << " Hz, peak " << decibels (stats.peak) << ", RMS "
            << decibels (stats.rms) << ", " << juce::String (stats.realTimeFactor(), 1) << "x real time"
            << "\n";
        out.flush();
    }

    return success;
}
} // namespace RenderTool
