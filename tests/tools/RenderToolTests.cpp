/*
 * Runs RenderTool::run inside the test process with real command lines and checks its exit code,
 * what it prints and the files it leaves behind. The fixture gives each test a fresh folder,
 * against which the relative names in a command line are resolved. A typical test writes an input
 * there, calls runTool and reads the result back with readAudio or bytesOf. The text of both
 * output streams stays in the fixture until the next runTool call replaces it, so it has to be
 * checked before another run. Expected sample counts follow from rate times seconds, input plus
 * tail.
 */
#include "DemoSource.h"
#include "OfflineRender.h"
#include "RenderTool.h"

#include "plugin/PluginProcessor.h"
#include "presets/AppSettings.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
class RenderToolTest : public ::testing::Test
{
protected:
    // The random folder name keeps test processes that run side by side out of each other's files.
    // If the folder cannot be made, the fatal assertion keeps the test body from running, while
    // TearDown still runs.
    void SetUp() override
    {
        // An override must be an absolute path, as juce::File expects one here.
        const auto* base = std::getenv ("QUORVEL_TEST_TMP");
        const auto root = base != nullptr ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
        dir = root.getChildFile ("render-" + juce::Uuid().toString());
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    // Lets a test pass plain literals in braces. The StringArray built here selects the other
    // overload, so the call at the end is not recursive.
    int runTool (std::initializer_list<const char*> args)
    {
        juce::StringArray list;
        for (auto* a : args)
            list.add (a);
        return runTool (list);
    }

    // Hands the tool dir as its base folder and two memory streams in place of the process's own,
    // so nothing reaches the real console and each stream can be checked apart.
    int runTool (const juce::StringArray& list)
    {
        juce::MemoryOutputStream o, e;
        const auto code = RenderTool::run (list, dir, o, e);
        out = o.toString();
        err = e.toString();
        return code;
    }

    // An unreadable file gives an empty block, so two missing files would compare as equal. Tests
    // that compare bytes first assert or expect that the run which writes them succeeded.
    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return data;
    }

    juce::File file (const char* name) const { return dir.getChildFile (name); }

    // Returns void because the ASSERT macros need it. A failure leaves this helper but not the
    // calling test, which goes on with the file missing or incomplete.
    static void writeAudio (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate,
                            juce::AudioFormat&& format, int bits)
    {
        // FileOutputStream continues at the end of an existing file, so without the delete a
        // second call on one name would append to the old audio.
        f.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (f);
        ASSERT_TRUE (stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once createWriterFor has succeeded, and on failure the stream
        // stays with the caller. Releasing after the null check therefore avoids both a double
        // delete and a leak.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    // JUCE stores 32-bit WAV samples as floats, so the input reaches the tool without rounding and
    // can be compared closely with the output.
    static void writeWav (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate)
    {
        writeAudio (f, audio, rate, juce::WavAudioFormat(), 32);
    }

    // When no reader accepts the file, the result is an empty buffer and rate keeps its old value.
    // Callers start rate at 0, so their checks on rate or length then fail instead of passing by
    // chance.
    static juce::AudioBuffer<float> readAudio (const juce::File& f, double& rate)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // A steady stereo sine at half scale.
    static juce::AudioBuffer<float> sine (double rate, double seconds)
    {
        constexpr double frequency = 441.0;
        // For example, 0.5 s at 48000 Hz gives 24000 samples. Both channels get the same values.
        juce::AudioBuffer<float> audio (2, (int) std::llround (rate * seconds));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
        return audio;
    }

    // The first sample at which two renders differ; -1 when they are the same.
    static int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Compares exactly, without a tolerance, over the channels and samples both buffers have.
        // Extra channels in one of them are ignored.
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return i;
        // Buffers that agree but differ in length are reported as differing where the shorter one
        // ends: 100 against 120 equal samples gives 100.
        return a.getNumSamples() == b.getNumSamples() ? -1 : juce::jmin (a.getNumSamples(), b.getNumSamples());
    }

    // Takes the first channels of the demo signal, so channels must not exceed what
    // DemoSource::make returns; the tests ask for 1 or 2. The fixed last argument is the same on
    // each call.
    static juce::AudioBuffer<float> source (int channels, double rate, double seconds)
    {
        auto stereo = DemoSource::make (rate, seconds, 5);
        juce::AudioBuffer<float> audio (channels, stereo.getNumSamples());
        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, 0, stereo, ch, 0, stereo.getNumSamples());
        return audio;
    }

    // The first newline must also be the last character, which allows exactly one line. With empty
    // text the index and the length minus one are both -1, so that check alone would pass; the
    // prefix check catches this case.
    void expectOneErrorLine (const char* contains) const
    {
        EXPECT_TRUE (err.startsWith ("quorvel-render: ")) << err;
        EXPECT_TRUE (err.contains (contains)) << err << " (wanted: " << contains << ")";
        EXPECT_EQ (err.indexOfChar ('\n'), err.length() - 1) << err;
    }

    // Removed with all its contents in TearDown, so tests need no cleanup of their own for files
    // placed here.
    juce::File dir;
    juce::String out, err;
};
} // namespace

TEST_F (RenderToolTest, renders_a_real_wav_file_into_a_wav_at_its_rate_with_the_tail_and_a_picture)
{
    constexpr double rate = 44100.0;
    writeWav (file ("in.wav"), source (2, rate, 1.0), rate);

    ASSERT_EQ (runTool ({ "in.wav", "-o", "out.wav", "--tail", "0.5", "--png", "pic.png",
                          "--set", "regen=0.3", "--set", "contentionMode=fold" }),
               RenderTool::success)
        << err;
    EXPECT_TRUE (err.isEmpty()) << err;
    // One second of input plus the 0.5 s tail makes the 1.50 s reported here.
    EXPECT_TRUE (out.startsWith ("out.wav: 1.50 s at 44100 Hz, peak ")) << out;
    EXPECT_TRUE (out.contains ("x real time")) << out;
    EXPECT_EQ (out.indexOfChar ('\n'), out.length() - 1) << out;

    double outRate = 0.0;
    const auto rendered = readAudio (file ("out.wav"), outRate);
    EXPECT_EQ (outRate, rate);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    EXPECT_EQ (rendered.getNumSamples(), 44100 + 22050);
    // Looks at the first second alone, while the input is playing, and shows that the render is
    // not silent there.
    EXPECT_GT (rendered.getMagnitude (0, 44100), 0.05f);

    const auto picture = juce::ImageFileFormat::loadFrom (file ("pic.png"));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1200);
    EXPECT_GT (picture.getHeight(), 400);

    // Only the two files asked for: the temporary files were moved into place.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (RenderToolTest, with_blend_at_zero_the_output_is_the_input_once_the_blend_ramp_is_over)
{
    constexpr double rate = 48000.0;
    constexpr int settled = 2400; // 50 ms: past the 20 ms parameter ramp

    for (const auto channels : { 1, 2 })
    {
        const auto input = source (channels, rate, 0.5);
        writeWav (file ("in.wav"), input, rate);

        // A 32-bit output matters here: rounding to 16 bits could be off by about 1.5e-5, more
        // than the 1e-5 allowed below. With a zero tail the output has to be as long as the input.
        ASSERT_EQ (runTool ({ "in.wav", "-o", "out.wav", "--set", "blend=0", "--set", "regen=0",
                              "--tail", "0", "--bits", "32", "--block", "100" }),
                   RenderTool::success)
            << err;

        double outRate = 0.0;
        const auto rendered = readAudio (file ("out.wav"), outRate);
        // Fatal checks, because the loops below index two channels and the input's full length.
        // For mono input, jmin (ch, channels - 1) compares both outputs with channel 0.
        ASSERT_EQ (rendered.getNumChannels(), 2);
        ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());

        // A mono input reaches both outputs.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settled; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (rendered.getSample (ch, i), input.getSample (juce::jmin (ch, channels - 1), i), 1.0e-5f)
                    << channels << " input channels, output " << ch << ", sample " << i;
    }
}

TEST_F (RenderToolTest, reads_aiff_and_flac_and_keeps_their_rate)
{
    // format returns a new object that the caller must own; the loop puts it straight into a
    // unique_ptr.
    struct Case
    {
        const char* name;
        double rate;
        std::function<juce::AudioFormat*()> format;
    };
    const Case cases[] = {
        { "in.aiff", 32000.0, [] { return new juce::AiffAudioFormat(); } },
        { "in.flac", 96000.0, [] { return new juce::FlacAudioFormat(); } },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::AudioFormat> format (c.format());
        const auto input = source (2, c.rate, 0.25);
        {
            // The inner scope matters: destroying the writer completes the file and closes it
            // before the tool opens it.
            auto stream = std::make_unique<juce::FileOutputStream> (file (c.name));
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), c.rate, 2, 24, {}, 0));
            ASSERT_NE (writer, nullptr) << c.name;
            stream.release();
            writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples());
        }

        ASSERT_EQ (runTool ({ c.name, "-o", "out.wav", "--tail", "0.1", "--quiet" }), RenderTool::success) << err;
        EXPECT_TRUE (out.isEmpty()) << out;

        double outRate = 0.0;
        const auto rendered = readAudio (file ("out.wav"), outRate);
        EXPECT_EQ (outRate, c.rate) << c.name;
        // The tail is counted at the file's own rate: the AIFF case expects 8000 + 3200 samples,
        // the FLAC case 24000 + 9600.
        EXPECT_EQ (rendered.getNumSamples(), input.getNumSamples() + juce::roundToInt (0.1 * c.rate)) << c.name;
    }
}

TEST_F (RenderToolTest, never_overwrites_its_input_under_any_name)
{
    writeWav (file ("in.wav"), source (2, 48000.0, 0.2), 48000.0);
    // The symbolic link can be resolved to the input's path, but the hard link is a second name
    // for the same file with no path leading back. Comparing paths, even resolved ones, cannot
    // catch it.
    ASSERT_EQ (symlink (file ("in.wav").getFullPathName().toRawUTF8(), file ("link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (link (file ("in.wav").getFullPathName().toRawUTF8(), file ("hard.wav").getFullPathName().toRawUTF8()), 0);
    const auto original = bytesOf (file ("in.wav"));

    const std::initializer_list<const char*> cases[] = {
        { "in.wav", "-o", "in.wav" },
        { "in.wav", "-o", "./sub/../in.wav" },
        { "in.wav", "-o", "link.wav" },
        { "link.wav", "-o", "in.wav" },
        { "in.wav", "-o", "hard.wav" },
    };

    // The folder has to exist for ./sub/../in.wav to lead the operating system to the input.
    file ("sub").createDirectory();
    for (const auto& args : cases)
    {
        EXPECT_EQ (runTool (args), RenderTool::badUsage);
        expectOneErrorLine ("refusing to overwrite the input");
        // Checked after each case, so the case that damaged the input is the one reported.
        EXPECT_EQ (bytesOf (file ("in.wav")), original);
    }
}

TEST_F (RenderToolTest, unreadable_inputs_get_one_line_and_exit_1_and_nothing_is_written)
{
    file ("folder.wav").createDirectory();
    file ("text.wav").replaceWithText ("this is not audio\n");
    file ("empty.wav").create();
    // The data starts with FLAC's marker but holds no valid stream after it. The length is passed
    // because of the zero bytes inside: 4 letters, 3 zeros, 7 letters and the literal's closing
    // zero make 15.
    file ("noise.flac").replaceWithData ("fLaC\0\0\0garbage", 15);

    struct Case
    {
        const char* name;
        const char* errorContains;
    };
    const Case cases[] = {
        { "missing.wav", "no such file" },
        { "folder.wav", "it is a folder" },
        { "text.wav", "not a WAV, AIFF or FLAC file" },
        { "empty.wav", "not a WAV, AIFF or FLAC file" },
        { "noise.flac", "not a WAV, AIFF or FLAC file" },
    };

    for (const auto& c : cases)
    {
        // A bad input file counts as a failed run, not as bad usage, so a caller can tell the two
        // apart by the exit code.
        EXPECT_EQ (runTool ({ c.name, "-o", "out.wav" }), RenderTool::failed) << c.name;
        expectOneErrorLine (c.errorContains);
        EXPECT_FALSE (file ("out.wav").exists()) << c.name;
    }
}

TEST_F (RenderToolTest, bad_arguments_and_settings_exit_2_with_one_line_and_write_nothing)
{
    // code is given per case because the two missing-folder cases expect failed, while the others
    // expect badUsage. errorContains is a fragment of the message, not the whole line.
    struct Case
    {
        std::initializer_list<const char*> args;
        int code;
        const char* errorContains;
    };
    // The two --at cases that are out of time pin the render's end as length plus tail, and a
    // change exactly at the end is already too late: 1 + 0 rejects a change at 1. The value 1e300
    // is far beyond any integer sample index, yet must get the same plain message.
    const Case cases[] = {
        { { "--bogus", "-o", "out.wav" }, RenderTool::badUsage, "unknown option" },
        { { "-o", "out.wav", "--set", "nope=1" }, RenderTool::badUsage, "unknown parameter 'nope'" },
        { { "-o", "out.wav", "--set", "regen=2" }, RenderTool::badUsage, "out of range" },
        { { "-o", "out.wav", "--set", "contentionMode=bend" }, RenderTool::badUsage, "expected one of" },
        { { "-o", "out.wav", "--mod", "lfo1Rate:1" }, RenderTool::badUsage, "cannot be modulated" },
        { { "-o", "out.wav", "--mod", "nope:1" }, RenderTool::badUsage, "cannot be modulated" },
        { { "-o", "out.wav", "--at", "1", "nope=1" }, RenderTool::badUsage, "unknown parameter 'nope'" },
        { { "-o", "out.wav", "--at", "1", "syncDiv=1/7" }, RenderTool::badUsage, "expected one of 1/64" },
        { { "-o", "out.wav", "--at", "1", "freeze=maybe" }, RenderTool::badUsage, "expected on or off" },
        { { "-o", "out.wav", "--length", "1", "--tail", "0", "--at", "1", "freeze=on" }, RenderTool::badUsage, "--at 1 is past the render's end at 1.00 s" },
        { { "-o", "out.wav", "--length", "1", "--tail", "0.5", "--at", "1e300", "freeze=on" }, RenderTool::badUsage, "--at 1e+300 is past the render's end at 1.50 s" },
        { { "-o", "nowhere/out.wav" }, RenderTool::failed, "its folder does not exist" },
        { { "-o", "out.wav", "--png", "nowhere/pic.png" }, RenderTool::failed, "its folder does not exist" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (runTool (c.args), c.code) << err;
        expectOneErrorLine (c.errorContains);
        EXPECT_TRUE (out.isEmpty()) << out;
        // Folders are counted too, and dir starts empty, so a leftover temporary file or a newly
        // made folder would fail this.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (RenderToolTest, without_an_input_it_renders_the_built_in_source_at_the_rate_asked)
{
    ASSERT_EQ (runTool ({ "-o", "demo.wav", "--rate", "22050", "--length", "1", "--tail", "0.25" }), RenderTool::success) << err;

    double rate = 0.0;
    const auto rendered = readAudio (file ("demo.wav"), rate);
    EXPECT_EQ (rate, 22050.0);
    // A tail of 0.25 s at 22050 Hz is 5512.5 samples and is expected to round up to 5513, which
    // makes 27563 in all.
    EXPECT_EQ (rendered.getNumSamples(), 22050 + 5513);
    EXPECT_GT (rendered.getMagnitude (0, 22050), 0.1f);
}

TEST_F (RenderToolTest, an_existing_output_is_replaced_whole)
{
    // Two million bytes, far more than the new render needs, so remains of the old file would show
    // in the size.
    file ("out.wav").replaceWithText (juce::String::repeatedString ("old ", 500000));
    ASSERT_EQ (runTool ({ "-o", "out.wav", "--length", "0.2", "--tail", "0" }), RenderTool::success) << err;

    double rate = 0.0;
    // No rate is given, so this also pins the default: 0.2 s at 48000 Hz is 9600 samples.
    EXPECT_EQ (readAudio (file ("out.wav"), rate).getNumSamples(), 9600);
    // Allows 3 bytes for each of two channels, plus 1000 bytes for headers: 58600 in all.
    EXPECT_LT (file ("out.wav").getSize(), 9600 * 2 * 3 + 1000);
}

TEST_F (RenderToolTest, the_same_seed_renders_the_same_output_twice)
{
    ASSERT_EQ (runTool ({ "-o", "a.wav", "--length", "1", "--tail", "1", "--seed", "11", "--set", "spray=1" }), RenderTool::success) << err;
    ASSERT_EQ (runTool ({ "-o", "b.wav", "--length", "1", "--tail", "1", "--seed", "11", "--set", "spray=1" }), RenderTool::success) << err;
    // Comparing whole files covers the headers as well, so nothing that changes from run to run
    // may be written into them.
    EXPECT_EQ (bytesOf (file ("a.wav")), bytesOf (file ("b.wav")));
}

TEST_F (RenderToolTest, help_and_the_parameter_list_go_to_standard_output)
{
    // Neither this run nor the one for the parameter list names an output, and both must still
    // succeed.
    ASSERT_EQ (runTool ({ "--help" }), RenderTool::success);
    EXPECT_TRUE (out.startsWith ("usage: quorvel-render")) << out;
    EXPECT_TRUE (out.contains ("--at SECONDS ID=VALUE")) << out;
    EXPECT_TRUE (out.contains ("--tempo BPM")) << out;
    EXPECT_TRUE (err.isEmpty());

    ASSERT_EQ (runTool ({ "--list-params" }), RenderTool::success);
    EXPECT_TRUE (out.contains ("contentionMode")) << out;
    EXPECT_TRUE (out.contains ("lfo4Lag")) << out;
}

TEST_F (RenderToolTest, presets_are_listed_and_applied_by_name_or_file_before_the_settings)
{
    const auto presets = dir.getChildFile ("presets");
    ASSERT_TRUE (presets.createDirectory());
    // Copied into a String before setenv, which may invalidate the pointer from getenv. An unset
    // variable becomes an empty string.
    const juce::String previous (std::getenv ("QUORVEL_PRESET_DIR"));
    setenv ("QUORVEL_PRESET_DIR", presets.getFullPathName().toRawUTF8(), 1);
    AppSettings::saveFactoryPresetsInstalled (FactoryPresets::setVersion); // a folder set up before: Init alone

    {
        // Blend 0 and level -24 dB: the output is the input, 24 dB down, whatever the grains do.
        QuorvelAudioProcessor p;
        p.apvts.getParameter ("blend")->setValueNotifyingHost (0.0f);
        auto* level = p.apvts.getParameter ("level");
        // setValueNotifyingHost takes a value from 0 to 1, so the decibels have to be converted
        // first.
        level->setValueNotifyingHost (level->convertTo0to1 (-24.0f));
        // copyState brings the tree up to date with the parameters before copying it, so both
        // changes above are in the files written next.
        const auto state = p.apvts.copyState();
        ASSERT_TRUE (PresetManager::writeState (presets.getChildFile ("Quiet.quorvel"), state, false));
        // This copy lies outside the preset folder, so it must be missing from the list below and
        // can be reached by its path alone.
        ASSERT_TRUE (PresetManager::writeState (dir.getChildFile ("loose.quorvel"), state, false));
    }

    ASSERT_EQ (runTool ({ "--list-presets" }), RenderTool::success) << err;
    EXPECT_EQ (out, "Init\nQuiet\n");

    double rate = 0.0;
    // Past the first 100 ms: the parameter smoothers start from their own initial values.
    auto peakOf = [&] (const char* name) {
        const auto audio = readAudio (file (name), rate);
        // Has to follow readAudio, which sets rate. At 48000 Hz the first 4800 samples are
        // skipped.
        const auto start = (int) (0.1 * rate);
        return audio.getMagnitude (start, audio.getNumSamples() - start);
    };

    ASSERT_EQ (runTool ({ "-o", "plain.wav", "--length", "1", "--tail", "0", "--set", "blend=0", "--quiet" }), RenderTool::success) << err;
    // The lower-case name must find the preset stored as Quiet, so names match without regard to
    // case.
    ASSERT_EQ (runTool ({ "-o", "named.wav", "--length", "1", "--tail", "0", "--preset", "quiet", "--quiet" }), RenderTool::success) << err;
    ASSERT_EQ (runTool ({ "-o", "file.wav", "--length", "1", "--tail", "0", "--preset", "loose.quorvel", "--quiet" }), RenderTool::success) << err;
    // --set comes after the preset, so it wins.
    ASSERT_EQ (runTool ({ "-o", "over.wav", "--length", "1", "--tail", "0", "--preset", "Quiet", "--set", "level=0", "--quiet" }), RenderTool::success) << err;

    // About 0.063, the factor by which the preset's level lowers the plain render.
    const auto gain = std::pow (10.0f, -24.0f / 20.0f);
    EXPECT_NEAR (peakOf ("named.wav"), peakOf ("plain.wav") * gain, 1.0e-3f);
    EXPECT_NEAR (peakOf ("file.wav"), peakOf ("plain.wav") * gain, 1.0e-3f);
    // plain.wav sets no level while over.wav sets 0 dB, so this also relies on the default level
    // being 0 dB.
    EXPECT_NEAR (peakOf ("over.wav"), peakOf ("plain.wav"), 1.0e-3f);

    EXPECT_EQ (runTool ({ "-o", "x.wav", "--preset", "Nowhere" }), RenderTool::badUsage);
    expectOneErrorLine ("no preset named or stored at 'Nowhere'");
    EXPECT_FALSE (file ("x.wav").exists());

    // --save-preset writes what the preset and the settings made, as a preset file of its own.
    ASSERT_EQ (runTool ({ "-o", "saved.wav", "--length", "1", "--tail", "0", "--preset", "Quiet", "--set", "size=900",
                          "--save-preset", "made.quorvel", "--quiet" }),
               RenderTool::success)
        << err;
    // Starts as true so that the check below shows readState really set it.
    bool isBase = true;
    const auto made = PresetManager::readState (file ("made.quorvel"), isBase);
    EXPECT_FALSE (isBase);
    // The tree holds plain parameter values, not ones scaled to 0 to 1. The size comes from --set
    // and the level from the preset, so both sources must have reached the file.
    EXPECT_FLOAT_EQ ((float) made.getChildWithProperty ("id", "size")["value"], 900.0f);
    EXPECT_FLOAT_EQ ((float) made.getChildWithProperty ("id", "level")["value"], -24.0f);
    EXPECT_FALSE (made.hasProperty ("currentPreset"));
    EXPECT_EQ (runTool ({ "-o", "y.wav", "--save-preset", "made.txt" }), RenderTool::badUsage);
    expectOneErrorLine ("the saved preset 'made.txt' must be a .quorvel file");
    EXPECT_FALSE (file ("made.txt").exists());

    if (previous.isNotEmpty())
        setenv ("QUORVEL_PRESET_DIR", previous.toRawUTF8(), 1);
}

// Blend 0 and no feedback: the output is the sine times the level's gain, so a level change shows
// exactly where the processor took it: at the first point of its control grid (every 32 samples)
// at or after the sample the change was made on.
TEST_F (RenderToolTest, an_at_change_lands_on_its_sample_whatever_the_block_size)
{
    constexpr double rate = 48000.0;
    constexpr int controlInterval = 32;
    writeWav (file ("in.wav"), sine (rate, 0.5), rate);
    // 0.2013 s is 9662.4 samples, between the grid points 9632 and 9664, so the change is expected
    // to take effect from 9664 on.
    const auto changeSample = (int) OfflineRender::sampleAt (0.2013, rate); // off the control grid and the blocks' edges

    // Each call writes the same out.wav, so the audio is loaded into memory before the next render
    // replaces it.
    const auto render = [&] (const char* block, bool withChange) {
        juce::StringArray args { "in.wav", "-o", "out.wav", "--set", "blend=0", "--set", "regen=0", "--tail", "0",
                                 "--bits", "32", "--quiet", "--block", block };
        if (withChange)
            args.addArray ({ "--at", "0.2013", "level=-24" });
        // EXPECT rather than ASSERT, since a fatal assertion does not compile in a function that
        // returns a value.
        EXPECT_EQ (runTool (args), RenderTool::success) << err;
        double outRate = 0.0;
        return readAudio (file ("out.wav"), outRate);
    };

    // Both renders use the same block size, so the change itself is the one thing that can set
    // them apart.
    const auto unchanged = render ("512", false);
    const auto reference = render ("512", true);
    const auto first = firstDifference (reference, unchanged);
    EXPECT_GE (first, changeSample);
    EXPECT_LT (first, changeSample + controlInterval);

    // 24 dB down once the parameter's 20 ms ramp is over.
    const auto settled = (int) (0.3 * rate);
    // Measures from sample 14400 to the end, 9600 samples. The ramp is over by about 0.2213 s,
    // well before that point.
    const auto count = unchanged.getNumSamples() - settled;
    EXPECT_NEAR (reference.getMagnitude (settled, count) / unchanged.getMagnitude (settled, count),
                 juce::Decibels::decibelsToGain (-24.0f), 1.0e-4f);

    // The match must be exact. With 4096-sample blocks the change falls inside the block from 8192
    // to 12288, so a tool that applied changes at block edges would fail.
    for (const auto* block : { "1", "100", "4096" })
        EXPECT_EQ (firstDifference (render (block, true), reference), -1) << "block " << block;
}

TEST_F (RenderToolTest, several_at_changes_at_one_time_apply_in_the_order_given)
{
    const auto render = [&] (const char* name, std::initializer_list<const char*> changes) {
        juce::StringArray args { "-o", name, "--length", "0.5", "--tail", "0", "--seed", "3", "--quiet" };
        // Each change gets its own --at with the same time, so their order on the command line is
        // all that ranks them.
        for (const auto* change : changes)
            args.addArray ({ "--at", "0.2", change });
        EXPECT_EQ (runTool (args), RenderTool::success) << err;
        return bytesOf (file (name));
    };

    const auto quietThenLoud = render ("a.wav", { "level=-24", "level=-6" });
    const auto loudThenQuiet = render ("b.wav", { "level=-6", "level=-24" });
    // The earlier change must leave no trace at all: the file has to match, byte for byte, one
    // rendered with the last change alone.
    EXPECT_EQ (quietThenLoud, render ("loud.wav", { "level=-6" }));
    EXPECT_EQ (loudThenQuiet, render ("quiet.wav", { "level=-24" }));
    // Without this the two checks above would also pass if --at changes were ignored.
    EXPECT_NE (quietThenLoud, loudThenQuiet);
}

// An LFO synced to a quarter note at 97 BPM and one synced to a half note at 194 BPM run at the
// same rate only if the processor plays to the tempo given; at 120 BPM the quarter runs faster.
TEST_F (RenderToolTest, a_tempo_drives_the_processor_s_tempo_synced_lfos)
{
    constexpr double rate = 48000.0;
    writeWav (file ("in.wav"), sine (rate, 2.0), rate);

    const auto render = [&] (const char* tempo, const char* division) {
        // A square wave jumps between two values, so LFOs that run at different rates soon give
        // plainly different levels.
        const juce::StringArray args { "in.wav", "-o", "out.wav", "--tail", "0", "--bits", "32", "--quiet",
                                       "--set", "blend=0", "--set", "regen=0", "--set", "level=-24",
                                       "--set", "lfo1Shape=square", "--set", "lfo1Sync=on", "--set", "lfo1Depth=1",
                                       "--set", juce::String ("lfo1Div=") + division, "--mod", "level:1:1:up",
                                       "--tempo", tempo };
        EXPECT_EQ (runTool (args), RenderTool::success) << err;
        double outRate = 0.0;
        return readAudio (file ("out.wav"), outRate);
    };

    // Loops over two channels and the length of a, so b must be at least as long. The renders
    // compared here come from one input with no tail.
    const auto largestDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return largest;
    };

    const auto quarterAt97 = render ("97", "1/4");
    // Both LFO cycles last about 0.619 s: 60 / 97 for the quarter and 2 * 60 / 194 for the half.
    EXPECT_LT (largestDifference (quarterAt97, render ("194", "1/2")), 1.0e-4f);
    // Here a cycle lasts 0.5 s. The sine at -24 dB peaks at about 0.032, so a gap above 0.1 also
    // shows that the LFO really raises the level.
    EXPECT_GT (largestDifference (quarterAt97, render ("120", "1/4")), 0.1f);
}
