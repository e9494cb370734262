/*
 * Runs the soak from arguments to exit code. After a first CPU round, run() starts the audio loop
 * and stays on the calling thread, taking message-thread steps until the audio loop finishes, the
 * time is up or a later CPU round fails. It then stops and joins the audio side before reading its
 * outcome, which becomes a summary on out or a violation on err. Totals carries the figures for
 * both, and collect() refreshes it from the two sides.
 */
#include "SoakTool.h"

#include "AudioLoop.h"
#include "AudioThreadWatch.h"
#include "CpuCheck.h"
#include "MessageThreadActivity.h"
#include "SoakOptions.h"
#include "SoakReport.h"

#include "plugin/PluginProcessor.h"

#include <cstdlib>
#include <memory>

namespace SoakTool
{
namespace
{
constexpr double progressIntervalSeconds = 5.0;
constexpr double cpuCheckIntervalSeconds = 120.0;
constexpr const char* presetDirVariable = "QUORVEL_PRESET_DIR";

// The preset and settings folder: the one QUORVEL_PRESET_DIR names, else a temporary folder of
// our own, removed at the end, so the user's real folders are never touched.
class PresetFolder
{
public:
    PresetFolder()
    {
        // An empty variable counts as unset.
        if (const auto* given = std::getenv (presetDirVariable); given != nullptr && *given != '\0')
        {
            folder = juce::File (juce::String::fromUTF8 (given));
            return;
        }

        // A name of its own, so soaks running side by side never share or remove each other's folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvel-soak-" + juce::Uuid().toString());
        folder.createDirectory();
        ownFolder = true;
        // The final 1 makes setenv overwrite, which matters when the variable exists but is empty.
        setenv (presetDirVariable, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PresetFolder()
    {
        // A folder named by the caller is left alone; only one made by the constructor is removed.
        if (ownFolder)
        {
            unsetenv (presetDirVariable);
            folder.deleteRecursively();
        }
    }

    juce::File folder;
    bool ownFolder = false;
};

double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

std::uint32_t newSeed()
{
    // The cast keeps the low 32 bits, the range --seed accepts, so a printed seed can be passed
    // back.
    return (std::uint32_t) juce::Random::getSystemRandom().nextInt64();
}
} // namespace

int run (const std::vector<std::string>& args, juce::OutputStream& out, juce::OutputStream& err, int errorDescriptor)
{
    const auto parsed = SoakOptions::parse (args);
    if (! parsed.ok())
    {
        err << "quorvel-soak: " << juce::String (parsed.error) << "\n";
        err.flush();
        return badUsage;
    }

    const auto& options = parsed.options;
    if (options.help)
    {
        out << juce::String (SoakOptions::usage());
        out.flush();
        return clean;
    }

    const auto seed = options.seed ? *options.seed : newSeed();
    const auto say = [&] (const juce::String& text) {
        if (! options.quiet)
        {
            out << text;
            out.flush();
        }
    };

    // Declared before the processor: the variable is set before the processor is built, and the
    // folder goes only after the processor is destroyed, since locals die in reverse order.
    PresetFolder presets;
    AudioThreadWatch::prepare();

    say ("quorvel-soak: seed " + juce::String ((juce::int64) seed) + ", "
         + (options.blocks ? juce::String (*options.blocks) + " blocks" : juce::String (options.seconds, 0) + " s")
         + ", presets and settings in " + presets.folder.getFullPathName() + "\n");

    const auto start = now();
    SoakReport::Totals totals;

    const auto fail = [&] (const juce::String& check, const juce::String& detail, const juce::String& step,
                           const juce::String& lastAction, const AudioThreadWatch::Counts* counts) {
        err << SoakReport::violation (check, detail, step, lastAction, totals, seed);
        err.flush();
        if (counts != nullptr && counts->numFrames > 0)
        {
            err << "  where the first happened:\n";
            // printFrames is given the descriptor and not err, so the heading has to leave err's
            // buffer first to stay above the frames.
            err.flush();
            AudioThreadWatch::printFrames (*counts, errorDescriptor);
        }
        return violation;
    };

    // Returns a result only for a failed round. Rounds use seed, seed + 1, seed + 2 and so on, so
    // they differ yet all follow from the one seed.
    const auto cpuRound = [&]() -> std::optional<CpuCheck::Result> {
        auto result = CpuCheck::run (seed + (std::uint32_t) totals.cpuRounds, options.fault == SoakOptions::Fault::slow);
        ++totals.cpuRounds;
        totals.cpuWorstRatio = juce::jmax (totals.cpuWorstRatio, result.worstRatio);
        if (! result.passed)
            return result;
        return std::nullopt;
    };

    // First on a quiet machine, before the soak starts.
    if (const auto slow = cpuRound())
        return fail ("cpu", slow->detail, {}, {}, nullptr);

    QuorvelAudioProcessor processor;
    processor.setRandomSeed ((juce::int64) seed);

    // A different start value, still derived from the one seed, keeps this generator from being
    // seeded like the audio loop.
    MessageThreadActivity messageThread (processor, seed ^ 0x5bd1e995u);
    AudioLoop audio (processor, seed, options.blocks, options.fault);

    // Usable while audio runs: it takes the audio figures through load() and the message-thread
    // counters on the thread that writes them. The automation figures are not among them and wait
    // for join().
    const auto collect = [&] {
        totals.wallSeconds = now() - start;
        totals.blocks = audio.blocksDone.load();
        totals.audioSeconds = audio.audioSeconds.load();
        totals.prepares = audio.prepares.load();
        totals.maxMagnitude = audio.maxMagnitude.load();
        totals.parameterEdits = messageThread.parameterEdits;
        totals.slotEdits = messageThread.slotEdits;
        totals.slotsEdited = messageThread.slotsEdited();
        totals.numSlots = MessageThreadActivity::numSlots;
        totals.stepTableEdits = messageThread.stepTableEdits;
        totals.undoSteps = messageThread.undoSteps;
        totals.presetLoads = messageThread.presetLoads;
        totals.presetSaves = messageThread.presetSaves;
        totals.stateRoundTrips = messageThread.stateRestores;
        totals.silenceRequests = messageThread.silenceRequests;
    };

    audio.start();

    auto nextProgress = start + progressIntervalSeconds;
    auto nextCpuCheck = start + cpuCheckIntervalSeconds;
    std::optional<CpuCheck::Result> slow;

    while (! audio.finished())
    {
        messageThread.step();

        const auto t = now();
        // A --blocks run ignores the clock here and skips the periodic CPU rounds below, so only
        // audio.finished() ends it.
        if (! options.blocks && t - start >= options.seconds)
            break;

        if (t >= nextProgress)
        {
            collect();
            say (SoakReport::progressLine (totals));
            nextProgress += progressIntervalSeconds;
        }

        if (! options.blocks && t >= nextCpuCheck)
        {
            if ((slow = cpuRound()))
                break;
            // Counted from the end of the round, so the time it took does not shorten the gap to
            // the next.
            nextCpuCheck = now() + cpuCheckIntervalSeconds;
        }
    }

    audio.stop();
    audio.join();
    collect();

    // The scenario's counters are plain fields that change as blocks are made, so they are read
    // only after join().
    const auto& scenario = audio.scenario();
    totals.automationChanges = scenario.automationChanges;
    totals.parametersAutomated = scenario.parametersAutomated();
    totals.numParameters = scenario.numParameters();

    // An audio violation is reported first, even if a CPU round failed too.
    if (audio.violation)
        return fail (audio.violation->check, audio.violation->detail, audio.violation->step, messageThread.lastAction,
                     &audio.violation->counts);

    if (slow)
        return fail ("cpu", slow->detail, {}, {}, nullptr);

    say (SoakReport::summary (totals, seed, AudioThreadWatch::countsMalloc()));
    return clean;
}
} // namespace SoakTool
