/*
 * Formats the totals of a soak as text: a progress line, a table for a run that passed and a
 * report for one that failed. The functions only build and return strings ending in a newline; the
 * caller picks the stream and fills Totals beforehand. Two small helpers keep the numbers and the
 * summary's columns uniform.
 */
#include "SoakReport.h"

namespace SoakReport
{
namespace
{
juce::String count (std::int64_t n) { return juce::String (n); }

// Values line up because the name is padded to 20 characters: "state round trips" has 17 and gets
// three spaces. A name of 20 or more would run into its value.
juce::String row (const juce::String& name, const juce::String& value)
{
    return "  " + name.paddedRight (' ', 20) + value + "\n";
}
} // namespace

juce::String progressLine (const Totals& t)
{
    return "quorvel-soak: " + juce::String (juce::roundToInt (t.wallSeconds)) + " s: " + count (t.blocks) + " blocks, "
         + juce::String (t.audioSeconds, 1) + " s of audio, " + count (t.prepares) + " prepares, "
         + count (t.presetLoads + t.presetSaves) + " preset operations, " + count (t.stateRoundTrips)
         + " state round trips, max |output| " + juce::String (t.maxMagnitude, 4) + "\n";
}

// countsMalloc changes only the last row, so that a run whose malloc calls were not counted does
// not claim they were.
juce::String summary (const Totals& t, std::uint32_t seed, bool countsMalloc)
{
    juce::String s;
    s << "quorvel-soak: clean after " << juce::String (t.wallSeconds, 1) << " s (seed " << juce::String ((juce::int64) seed) << ")\n";
    s << row ("blocks", count (t.blocks) + " (" + juce::String (t.audioSeconds, 1) + " s of audio)");
    s << row ("prepares", count (t.prepares));
    s << row ("automation", count (t.automationChanges) + " changes (" + juce::String (t.parametersAutomated) + " of "
                                + juce::String (t.numParameters) + " parameters)");
    s << row ("editor edits", count (t.parameterEdits) + " parameters, " + count (t.slotEdits) + " slots ("
                                  + juce::String (t.slotsEdited) + " of " + juce::String (t.numSlots) + "), "
                                  + count (t.stepTableEdits) + " step tables, " + count (t.undoSteps) + " undo/redo");
    s << row ("preset operations", count (t.presetLoads + t.presetSaves) + " (" + count (t.presetLoads) + " loads, "
                                       + count (t.presetSaves) + " saves)");
    s << row ("state round trips", count (t.stateRoundTrips));
    s << row ("silence requests", count (t.silenceRequests));
    s << row ("max |output|", juce::String (t.maxMagnitude, 4));
    s << row ("cpu check", juce::String (t.cpuRounds) + " rounds, silent block after a loud passage at most "
                               + juce::String (t.cpuWorstRatio, 2) + "x a fresh instance's");
    s << row ("watched", countsMalloc ? "operator new, malloc and its family, pthread mutex and rwlock calls"
                                      : "operator new, pthread mutex and rwlock calls (malloc is the sanitizer's)");
    return s;
}

// step and lastMessageThreadAction may be empty, and their lines are then left out, as for a
// failed CPU round.
juce::String violation (const juce::String& check, const juce::String& detail, const juce::String& step,
                        const juce::String& lastMessageThreadAction, const Totals& t, std::uint32_t seed)
{
    juce::String s;
    s << "quorvel-soak: FAILED " << check << " check, seed " << juce::String ((juce::int64) seed) << ": " << detail << "\n";
    if (step.isNotEmpty())
        s << "  at " << step << "\n";
    if (lastMessageThreadAction.isNotEmpty())
        s << "  message thread's last action: " << lastMessageThreadAction << "\n";
    s << "  after " << juce::String (t.wallSeconds, 1) << " s, " << count (t.blocks) << " clean blocks, "
      << juce::String (t.audioSeconds, 1) << " s of audio\n";
    // The block count in Totals leaves out the failing one, hence the extra 1: after 41 clean
    // blocks the command says --blocks 42. Message-thread work runs on its own timing, so the line
    // speaks only of the audio side.
    s << "  the audio side repeats with: quorvel-soak --seed " << juce::String ((juce::int64) seed) << " --blocks "
      << count (t.blocks + 1) << "\n";
    return s;
}
} // namespace SoakReport
