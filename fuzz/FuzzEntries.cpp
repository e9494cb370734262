/*
 * Feeds raw bytes to the program's state, preset, settings and command-line readers and checks
 * what must hold afterwards. State and preset inputs end in a live processor, which has to save,
 * restore and play; settings inputs must leave a file that can be saved over; argument inputs are
 * only parsed, and an accepted result is checked against its limits. A rejected command line
 * counts as handled. The preset and settings entries reuse one fixed file each and delete it at
 * the end, so they cannot run side by side in the same folder.
 */
#include "FuzzEntries.h"

#include "plugin/PluginProcessor.h"
#include "presets/AppSettings.h"
#include "presets/PresetManager.h"
#include "vocabulary/StateIds.h"

#include "CommandLineJuce.h"
#include "MessageQueueStep.h"
#include "RenderArguments.h"
#include "SnapshotArguments.h"

#include <cmath>
#include <functional>
#include <limits>

namespace FuzzEntries
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int blocksToPlay = 4;

// The name the preset target's file is listed under.
const char* const presetName = "Fuzz";

juce::File scratchFolder()
{
    return AppSettings::directory();
}

// Whatever state the processor ended up in must save, restore to itself, and play.
std::string checkProcessor (QuorvelAudioProcessor& processor)
{
    // The first save is loaded back into the same processor and saved again. The two blobs are
    // compared byte for byte, so a value that shifts on its way through a restore is caught.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (saved.getSize() < 9)
        return "getStateInformation wrote no state";

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    if (again != saved)
    {
        const auto* a = static_cast<const char*> (saved.getData());
        const auto* b = static_cast<const char*> (again.getData());
        // Finds where the blobs part. If one is a prefix of the other, the loop stops at the
        // shorter length: 118 equal bytes followed by two extra ones report byte 118.
        std::size_t at = 0;
        while (at < saved.getSize() && at < again.getSize() && a[at] == b[at])
            ++at;
        return "a saved state does not restore to itself (first difference at byte " + std::to_string (at) + ")";
    }

    // prepareToPlay does not store these itself; this call sets what getSampleRate() and
    // getBlockSize() return.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // processBlock works in place, so the buffer needs room for whichever side has more channels.
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocksToPlay; ++block)
    {
        // Refilled each time because processBlock overwrites its input. The sample index runs on
        // across blocks (block 1 starts at 64), so the sine has no jump at the seams.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i)));

        processor.processBlock (buffer, midi);

        // Checked after each block, since a runaway value may take more than one block to appear.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return "the state makes the output not finite";
    }

    processor.releaseResources();
    return {};
}

// Nothing else runs the message loop here: without this, the messages every processor posts
// would pile up over millions of inputs.
std::string withMessagesDispatched (const std::function<std::string()>& body)
{
    // The body's processors are destroyed before it returns, so messages posted during their
    // destruction are delivered too.
    auto result = body();
    MessageQueueStep::deliverPending (10000);
    return result;
}
} // namespace

std::string state (const std::uint8_t* data, std::size_t size)
{
    return withMessagesDispatched ([&] {
        QuorvelAudioProcessor processor;
        // The size parameter is an int; without the clamp a larger size_t could turn negative in
        // the cast.
        processor.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
        return checkProcessor (processor);
    });
}

std::string preset (const std::uint8_t* data, std::size_t size)
{
    return withMessagesDispatched ([&] {
        // The file has to be in place before the processor is constructed, because the preset scan
        // happens then.
        const auto file = PresetManager::presetsDir().getChildFile (juce::String (presetName) + PresetManager::fileExtension);
        file.getParentDirectory().createDirectory();
        if (! file.replaceWithData (data, size))
            return std::string ("cannot write the preset file");

        std::string result;
        {
            // Its construction scans the folder, as a new plug-in instance does.
            QuorvelAudioProcessor processor;
            auto& presets = processor.presetManager;
            // A negative index means the scan did not list the file. That is no failure for
            // arbitrary bytes, and the processor is still checked below without a preset loaded.
            if (const auto index = presets.indexOf (presetName); index >= 0)
            {
                presets.load (index);
                // Success is judged from the state: a loaded preset must have left its name in the
                // currentPreset property.
                if (processor.apvts.state.getProperty (StateIds::currentPreset).toString() != presetName)
                    result = "a listed preset did not load";
            }

            if (result.empty())
                result = checkProcessor (processor);
        }

        // Removed once the processor is gone, so the next input does not find this one's preset.
        file.deleteFile();
        return result;
    });
}

std::string settings (const std::uint8_t* data, std::size_t size)
{
    const auto file = AppSettings::settingsFile();
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size))
        return "cannot write the settings file";

    // Any content is allowed to be in the file, but the reader must still come back with a usable
    // number, not NaN or infinity.
    if (! std::isfinite (AppSettings::readWindowSize()))
        return "the window size read is not finite";
    // The value does not matter here; the call is made so that a crash while reading shows.
    AppSettings::readStfuOnLoad();

    // Whatever was there, saving must leave a file that reads back what was saved.
    constexpr double savedSize = 125.0;
    // 125.0 is exact in binary, so the comparison below needs no tolerance provided the file keeps
    // the value.
    std::string result;
    if (! AppSettings::save (savedSize, false))
        result = "the settings could not be saved over the file";
    else if (AppSettings::readWindowSize() != savedSize || AppSettings::readStfuOnLoad())
        result = "the saved settings do not read back";

    file.deleteFile();
    return result;
}

std::vector<std::string> splitArguments (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    // Leaves before the pointer is used, as data may be null when there are no bytes.
    if (size == 0)
        return args;

    const auto* text = reinterpret_cast<const char*> (data);
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (text[i] == '\0')
        {
            // Two NULs in a row give an empty argument: a, NUL, NUL, b becomes "a", "" and "b".
            args.emplace_back (text + start, i - start);
            start = i + 1;
        }
    }

    // Only leftover text is added, so a closing NUL does not create an extra empty argument.
    if (start < size)
        args.emplace_back (text + start, size - start);

    return args;
}

std::string renderArguments (const std::uint8_t* data, std::size_t size)
{
    juce::StringArray args;
    for (const auto& arg : splitArguments (data, size))
        args.add (CommandLineJuce::fromUtf8 (arg));

    const auto result = RenderArguments::parse (args, scratchFolder());
    if (! result.ok())
        return {};

    // What the renderer relies on once the parser has accepted a command line.
    const auto& o = result.options;
    // These modes render nothing, so the demands on output and ranges do not apply to them.
    if (o.help || o.listParameters || o.listPresets)
        return {};
    if (o.output == juce::File())
        return "accepted without an output";
    // The isfinite tests are needed beside the comparisons: NaN <= 0.0 is false, so a NaN rate
    // would otherwise pass.
    if (o.blockSize < 1 || ! std::isfinite (o.tailSeconds) || o.tailSeconds < 0.0 || ! std::isfinite (o.sourceRate)
        || o.sourceRate <= 0.0 || ! std::isfinite (o.sourceSeconds) || o.sourceSeconds <= 0.0)
        return "accepted a value out of range";
    // The depth range is written as a negated "inside" test so that NaN, which fails both
    // comparisons, is reported as well.
    for (const auto& m : o.modulations)
        if (m.lfo < 1 || m.lfo > 4 || ! (m.depth >= 0.0f && m.depth <= 1.0f) || m.direction < 0 || m.direction > 2)
            return "accepted a modulation out of range";
    return {};
}

std::string snapshotArguments (const std::uint8_t* data, std::size_t size)
{
    const auto result = SnapshotArguments::parse (splitArguments (data, size), scratchFolder());
    if (! result.ok() || result.help)
        return {};

    // What the snapshot tool relies on once the parser has accepted a command line.
    const auto& a = result.arguments;
    if (! SnapshotArguments::pages.contains (a.page))
        return "accepted an unknown page";
    // Unlike a modulation's LFO, which starts at 1, this one may be 0.
    if (a.scale < SnapshotArguments::minScale || a.scale > SnapshotArguments::maxScale || a.lfo < 0 || a.lfo > 4)
        return "accepted a value out of range";
    if (a.presets == juce::File() || a.output == juce::File())
        return "accepted without a folder or an output";
    return {};
}

const std::vector<Target>& targets()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The names match the corpus folders the seed writer fills.
    static const std::vector<Target> all {
        { "fuzz-state", state },
        { "fuzz-preset", preset },
        { "fuzz-settings", settings },
        { "fuzz-render-args", renderArguments },
        { "fuzz-snapshot-args", snapshotArguments },
    };
    return all;
}
} // namespace FuzzEntries
