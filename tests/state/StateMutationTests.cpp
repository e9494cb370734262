/*
 * Restores ten thousand randomly damaged state blobs into one processor and checks that its audio
 * stays finite and its parameters stay in range. A few seed blobs saved from a processor are
 * damaged one per iteration, either as raw bytes or as XML text that is wrapped into a blob again.
 * Each result is restored, a block of noise is processed, and then the parameters are checked. The
 * processor is kept for the whole run, so a failure can depend on earlier blobs as well as the
 * reported one. Fixed random seeds make the sequence of blobs repeatable.
 */
#include "state/StateTestSupport.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StateTest;

namespace
{
// Blobs a real instance would write: defaults, an edited state with modulation and steps, and a
// small partial one. Small states keep ten thousand restores fast.
std::vector<juce::MemoryBlock> seedBlobs()
{
    std::vector<juce::MemoryBlock> seeds;

    QuorvelAudioProcessor p;
    // Must be saved before the edits below, which change the same instance.
    seeds.push_back (stateOf (p));

    juce::Random random (5);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (random.nextFloat());
    setSlot (p, "size_lfo1_enabled", true);
    setSlot (p, "size_lfo1_depth", 0.8);
    setSlot (p, "regen_lfo3_dir", 2);
    setSlot (p, "level_lfo4_enabled", true);
    for (int step = 0; step < 16; ++step)
        setStep (p, 2, step, random.nextDouble() * 2.0 - 1.0);
    p.apvts.state.setProperty ("uiScalePercent", 125.0, nullptr);
    p.apvts.state.setProperty ("currentPreset", "Init", nullptr);
    seeds.push_back (stateOf (p));

    // copyState gives a deep copy, so removing children here leaves the processor alone.
    auto partial = p.apvts.copyState();
    // Runs backwards so that a removal does not shift the indices still to be visited. PARAM
    // children at 0, 5, 10 and so on stay, as does any child of another type.
    for (int i = partial.getNumChildren(); --i >= 0;)
        if (partial.getChild (i).hasType ("PARAM") && i % 5 != 0)
            partial.removeChild (i, nullptr);
    seeds.push_back (blobFromTree (partial));

    return seeds;
}

// Covers non-finite numbers, text that is no number, and sizes that overflow at different points:
// 1e999 is too large even for a double, while 1e308 fits a double but not a float.
const char* const hostileValues[] { "nan", "-nan", "NaN", "inf", "-inf", "1e999", "-1e30", "1e30", "", "-0",
                                    "1e-45", "abc", "0x10", "  5", "1e308", "-1", "2", "999999999999" };

class Mutator
{
public:
    explicit Mutator (juce::int64 seed) : random (seed) {}

    juce::MemoryBlock mutate (const juce::MemoryBlock& seed)
    {
        // Cases 0 to 2 work on raw bytes and may break the header; 3 and 5 edit the XML text. Case
        // 4 does both, and its offset of 8 keeps the flips out of the magic and length.
        switch (random.nextInt (6))
        {
            case 0: return truncate (seed);
            case 1: return flipBytes (seed, 0);
            case 2: return changeLength (seed);
            case 3: return replaceValues (seed);
            case 4: return flipBytes (replaceValues (seed), 8);
            default: return cutOrRepeat (seed);
        }
    }

private:
    juce::Random random;

    static juce::String textOf (const juce::MemoryBlock& blob)
    {
        // Eight header bytes come before the text and one zero byte after it, hence 9 less than
        // the block size. The blob must be at least that long.
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    }

    static void setLength (juce::MemoryBlock& blob, juce::uint32 length)
    {
        // The length field is little-endian on every platform and sits in bytes 4 to 7.
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        blob.copyFrom (&le, 4, 4);
    }

    juce::MemoryBlock truncate (const juce::MemoryBlock& seed)
    {
        // The bound is one above the size, so both an empty blob and an uncut one can come out.
        juce::MemoryBlock blob (seed.getData(), (size_t) random.nextInt ((int) seed.getSize() + 1));
        // Half of the longer cuts get a length that matches again, so the damage shows up in the
        // text instead of the header: a cut to 100 bytes stores 91. Below 9 bytes the subtraction
        // would wrap around.
        if (blob.getSize() >= 9 && random.nextBool())
            setLength (blob, (juce::uint32) blob.getSize() - 9);
        return blob;
    }

    juce::MemoryBlock flipBytes (juce::MemoryBlock blob, size_t from)
    {
        // With nothing after the offset, nextInt would be asked for an empty range.
        if (blob.getSize() <= from)
            return blob;
        const auto flips = 1 + random.nextInt (8);
        for (int i = 0; i < flips; ++i)
            blob[from + (size_t) random.nextInt ((int) (blob.getSize() - from))] = (char) random.nextInt (256);
        return blob;
    }

    juce::MemoryBlock changeLength (juce::MemoryBlock blob)
    {
        const auto actual = (int) blob.getSize() - 9;
        // Zero, the extremes around the sign bit, a length at most 20 off in either direction, or
        // any 32-bit number. Both random entries are drawn on every call, whichever is chosen, so
        // editing this list changes all later blobs.
        const juce::uint32 choices[] { 0u, 0xffffffffu, 0x80000000u, 0x7fffffffu,
                                       (juce::uint32) (actual + random.nextInt (41) - 20),
                                       (juce::uint32) random.nextInt() };
        setLength (blob, choices[random.nextInt ((int) std::size (choices))]);
        return blob;
    }

    // Swaps some attribute values for hostile numbers, keeping the blob well-formed.
    juce::MemoryBlock replaceValues (const juce::MemoryBlock& seed)
    {
        auto text = textOf (seed);
        const auto replacements = 1 + random.nextInt (4);

        for (int r = 0; r < replacements; ++r)
        {
            // Collected anew each round because a replacement moves all text behind it. Any
            // attribute counts, including ids and those of the XML declaration.
            std::vector<int> starts;
            for (int i = text.indexOf ("=\""); i >= 0; i = text.indexOf (i + 2, "=\""))
                starts.push_back (i + 2);
            if (starts.empty())
                break;

            const auto start = starts[(size_t) random.nextInt ((int) starts.size())];
            // An empty value has its closing quote right at start, so the replacement becomes a
            // plain insertion.
            const auto end = text.indexOfChar (start, '"');
            if (end < 0)
                break;
            text = text.replaceSection (start, end - start, hostileValues[random.nextInt ((int) std::size (hostileValues))]);
        }

        return blobFromText (text);
    }

    juce::MemoryBlock cutOrRepeat (const juce::MemoryBlock& seed)
    {
        auto text = textOf (seed);
        // start may equal the text length; the section is then empty and the text stays as it is.
        const auto start = random.nextInt (text.length() + 1);
        const auto length = random.nextInt (juce::jmin (200, text.length() - start) + 1);
        const auto section = text.substring (start, start + length);
        // Either drops the section or inserts a second copy in front of it: with start 2 and
        // length 2, abcdef becomes abef or abcdcdef.
        text = random.nextBool() ? text.replaceSection (start, length, {})
                                 : text.replaceSection (start, 0, section);
        return blobFromText (text);
    }
};

void expectParametersSane (QuorvelAudioProcessor& p, int iteration)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto normalised = ranged->getValue();
        const auto raw = valueOf (p, ranged->paramID);
        const auto& range = ranged->getNormalisableRange();

        // Written as a negated conjunction because comparisons with NaN are false, so a NaN fails
        // here instead of slipping through.
        if (! (normalised >= 0.0f && normalised <= 1.0f && raw >= range.start && raw <= range.end))
        {
            ADD_FAILURE() << "blob " << iteration << ": " << ranged->paramID << " is " << raw;
            return;
        }
    }
}
} // namespace

TEST (StateMutation, ten_thousand_mangled_blobs_never_crash_or_leave_the_engine_out_of_range)
{
    ScopedPresetDir dir;
    const auto seeds = seedBlobs();

    QuorvelAudioProcessor p;
    QuorvelAudioProcessor checker;
    int accepted = 0;
    // Counts the restores that got as far as notifying the preset manager, for the check at the
    // end.
    p.presetManager.onChange = [&accepted] { ++accepted; };

    constexpr int blobCount = 10000;
    constexpr int blockSize = 32;
    const double sampleRates[] { 44100.0, 48000.0, 96000.0, 22050.0 };

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise (11);
    Mutator mutator (20261216);

    for (int i = 0; i < blobCount; ++i)
    {
        // Prepares again at 0, 2500, 5000 and 7500, so each sample rate gets a quarter of the
        // blobs while the state carries over.
        if (i % 2500 == 0)
            p.prepareToPlay (sampleRates[(i / 2500) % 4], blockSize);

        const auto blob = mutator.mutate (seeds[(size_t) i % seeds.size()]);
        restore (p, blob);

        // The buffer is processed in place, so it needs fresh noise in -1 to 1 each time.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample (ch, s, noise.nextFloat() * 2.0f - 1.0f);

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int s = 0; s < blockSize; ++s)
                if (! std::isfinite (buffer.getSample (ch, s)))
                    FAIL() << "blob " << i << " gave a non-finite sample";

        expectParametersSane (p, i);
        // The helper's own return leaves just the helper, so the loop has to stop here.
        if (::testing::Test::HasFailure())
            return;

        // Whatever was taken in can still be saved and restored by another instance.
        if (i % 500 == 0)
        {
            restore (checker, stateOf (p));
            ASSERT_EQ (stateText (checker), stateText (p)) << "blob " << i;
        }
    }

    // Most mutations keep the XML readable, so the loading path itself was exercised.
    EXPECT_GT (accepted, blobCount / 5);
}
