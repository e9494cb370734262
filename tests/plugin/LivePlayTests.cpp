// Freeze, grain sync and pitch spread on a scale, through the processor as a host drives it.
#include "modulation/ModulationTestSupport.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "vocabulary/ChoiceLists.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace
{
// Drives a processor through run, which takes its input from a function of the absolute sample
// index and returns the left output, while setRaw changes parameters between calls. The caller's
// running index carries on from call to call, so a tone keeps its phase across a parameter change
// and a click can only come from the processor. The freeze tests compare output and memory copies.
// The sync and pitch tests read the live grains after each block and work back to where they
// began, what they read or how far they are shifted.
constexpr double twoPi = 6.283185307179586;

float valueOf (const QuorvelAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

using ModulationTestSupport::FakePlayHead;
using ModulationTestSupport::setRaw;

// A stopped transport that still reports its tempo, as hosts do.
juce::AudioPlayHead::PositionInfo stoppedAt (double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (false);
    info.setBpm (bpm);
    return info;
}

// Runs numSamples through the processor in blocks, the input from source (sample index, channel).
std::vector<float> run (QuorvelAudioProcessor& processor, juce::int64& at, int numSamples, int blockSize,
                        const std::function<float (juce::int64)>& source)
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        // The last block is cut to what remains, so exactly numSamples are processed and at ends
        // on the next unplayed sample.
        const int n = std::min (blockSize, numSamples - done);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float x = source (at + i);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
        // Both channels get the same input, but only the left output is kept.
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        at += n;
    }
    return left;
}

std::function<float (juce::int64)> sine (double hz, double rate)
{
    // The phase comes from the absolute index in double precision, so two calls of run join
    // without a step in the tone.
    return [hz, rate] (juce::int64 i) { return 0.4f * (float) std::sin (twoPi * hz * (double) i / rate); };
}

// The memory's frames as they are now.
std::vector<float> memoryOf (const QuorvelAudioProcessor& processor)
{
    const auto& m = processor.getPipeline().getGrains().getMemory();
    return { m.frames(), m.frames() + 2 * (m.getLength() + 1) };
}

// Amplitude of one frequency in x (a Hann-windowed single-bin transform).
double amplitudeAt (const std::vector<float>& x, size_t from, size_t count, double hz, double rate)
{
    // Dividing by the window's sum and doubling gives the sine's own amplitude: a steady tone of
    // 0.4 at hz reads about 0.4. The phase counts from the start of the window, which changes re
    // and im but not their magnitude. The caller must keep from + count within x.
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) count);
        const double phase = twoPi * hz * (double) i / rate;
        re += w * x[from + i] * std::cos (phase);
        im += w * x[from + i] * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float most = 0.0f;
    // Starts at 1 at the earliest, as each step needs the sample before it, and stops at the end
    // of x when to lies beyond it.
    for (size_t i = std::max<size_t> (from, 1); i < to && i < x.size(); ++i)
        most = std::max (most, std::abs (x[i] - x[i - 1]));
    return most;
}
} // namespace

TEST (Freeze, holds_the_memory_against_new_input_and_lets_it_in_again_without_a_click)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double first = 220.0, second = 1234.0;
    // One second in samples. The name without the underscore is the second tone's frequency.
    const int second_ = (int) rate;

    // The same run twice: after freezing, one hears a second tone and the other silence. With
    // the wet signal alone at the output, a frozen memory makes the two the same to the bit.
    auto frozenRun = [&] (bool secondTone, std::vector<float>& before, std::vector<float>& after) {
        auto processor = std::make_unique<QuorvelAudioProcessor>();
        // Both runs use the same seed, so their grains are drawn alike and only the input can make
        // the outputs differ.
        processor->setRandomSeed (5);
        processor->prepareToPlay (rate, blockSize);
        setRaw (processor->apvts, ParamIDs::blend, 1.0f);
        juce::int64 at = 0;
        run (*processor, at, 4 * second_, blockSize, sine (first, rate));
        setRaw (processor->apvts, ParamIDs::freeze, 1.0f);
        run (*processor, at, second_ / 10, blockSize, sine (first, rate)); // the write fades out
        before = memoryOf (*processor);
        // Ten seconds is long enough for a write that leaked through to show in the memory or in
        // the output.
        const auto held = run (*processor, at, 10 * second_, blockSize, [&] (juce::int64 i) {
            return secondTone ? sine (second, rate) (i) : 0.0f;
        });
        after = memoryOf (*processor);
        return held;
    };

    std::vector<float> before, after, silentBefore, silentAfter;
    const auto held = frozenRun (true, before, after);
    const auto heldWithSilence = frozenRun (false, silentBefore, silentAfter);

    EXPECT_TRUE (before == after) << "the memory changed while frozen";
    ASSERT_EQ (held.size(), heldWithSilence.size());
    EXPECT_TRUE (held == heldWithSilence) << "the second tone reached the wet signal";
    // Only the last second is measured, nine seconds into the freeze, so the tone can't be a
    // leftover from the moment of freezing.
    EXPECT_GT (amplitudeAt (held, held.size() - (size_t) second_, (size_t) second_, first, rate), 0.01)
        << "the held memory is not heard";

    // Freeze on after the first tone, then off during the second; default blend, dry included.
    auto processor = std::make_unique<QuorvelAudioProcessor>();
    processor->setRandomSeed (6);
    processor->prepareToPlay (rate, blockSize);
    juce::int64 at = 0;
    auto out = run (*processor, at, 3 * second_, blockSize, sine (first, rate));
    // The sizes of out mark the samples at which the parameter changes: 144000 for the freeze and
    // 288000 for the release.
    const auto freezeAt = out.size();
    setRaw (processor->apvts, ParamIDs::freeze, 1.0f);
    // The input changes tone a full second after the freeze. That puts its own jump in the
    // waveform at sample 192000, outside both stretches searched for clicks.
    const auto toneTwo = [&] (juce::int64 i) { return i < (juce::int64) freezeAt + second_ ? sine (first, rate) (i) : sine (second, rate) (i); };
    auto more = run (*processor, at, 3 * second_, blockSize, toneTwo);
    out.insert (out.end(), more.begin(), more.end());
    const auto releaseAt = out.size();
    setRaw (processor->apvts, ParamIDs::freeze, 0.0f);
    more = run (*processor, at, 6 * second_, blockSize, toneTwo);
    out.insert (out.end(), more.begin(), more.end());

    // Wet alone: the second tone is in the memory's replay only after the release.
    setRaw (processor->apvts, ParamIDs::blend, 1.0f);
    // The input is silent here, so a second tone in the output can only have come from the memory.
    const auto wetAfter = run (*processor, at, second_, blockSize, [] (juce::int64) { return 0.0f; });
    EXPECT_GT (amplitudeAt (wetAfter, 0, wetAfter.size(), second, rate), 0.01) << "the second tone never got in";

    const auto window = (size_t) (0.05 * rate);
    // The yardstick is the steepest step in steady playing: the second before the freeze, less its
    // last 50 ms, and the fourth second after the release. The latter holds the higher tone, whose
    // waveform is steeper by itself.
    const auto own = std::max (largestStep (out, freezeAt - second_, freezeAt - window),
                               largestStep (out, releaseAt + 3 * second_, releaseAt + 4 * second_));
    for (const auto at_ : { freezeAt, releaseAt })
    {
        SCOPED_TRACE (at_ == freezeAt ? "freeze on" : "freeze off");
        // Looks from 50 ms before the change to 150 ms after it. The signal may be five percent
        // steeper there than in steady playing; a click would exceed that.
        EXPECT_LE (largestStep (out, at_ - window, at_ + 3 * window), 1.05f * own);
    }
}

TEST (Freeze, stfu_while_frozen_leaves_a_silent_memory_until_the_release)
{
    constexpr double rate = 44100.0;
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (8);
    processor.prepareToPlay (rate, 256);
    setRaw (processor.apvts, ParamIDs::blend, 1.0f);
    juce::int64 at = 0;
    run (processor, at, 44100, 256, sine (300.0, rate));
    setRaw (processor.apvts, ParamIDs::freeze, 1.0f);
    run (processor, at, 4410, 256, sine (300.0, rate));

    // Set between two blocks, so the next block has to be silent from its first sample on.
    processor.silenceRequest = true;
    const auto frozenSilent = run (processor, at, 2 * 44100, 256, sine (300.0, rate));
    // Exact zeros are asked for, although the tone goes on at the input: the output is wet only,
    // and the frozen memory must not take it in.
    for (const float x : frozenSilent)
        ASSERT_EQ (x, 0.0f);

    setRaw (processor.apvts, ParamIDs::freeze, 0.0f);
    const auto released = run (processor, at, 2 * 44100, 256, sine (300.0, rate));
    double energy = 0.0;
    // The first second after the release is left out, as the memory has to fill before grains have
    // something to replay. The other 44100 samples are the divisor below.
    for (size_t i = 44100; i < released.size(); ++i)
        energy += (double) released[i] * released[i];
    EXPECT_GT (std::sqrt (energy / 44100.0), 0.02) << "nothing recorded after the release";
}

namespace
{
struct SyncCase
{
    double rate;
    int division;
};

// The song position a host reports for each block, with a tempo change and a loop jump.
struct Song
{
    double bpm = 120.0;
    double ppq = 0.0;
};

// Every sample at which a grain started, running blocks of blockSize; before each block,
// setBlock (b) sets the host's transport. A grain's start is the block's end minus its age;
// grains of a second outlive a block, so none goes unseen.
std::set<juce::int64> grainStarts (QuorvelAudioProcessor& processor, FakePlayHead& host, int numBlocks, int blockSize,
                                   const std::function<void (int)>& setBlock)
{
    // host is the caller's and has to live until this returns; the pointer is cleared before then.
    processor.setPlayHead (&host);
    setRaw (processor.apvts, ParamIDs::size, 1000.0f);

    std::set<juce::int64> starts;
    juce::int64 at = 0;
    for (int b = 0; b < numBlocks; ++b)
    {
        setBlock (b);
        run (processor, at, blockSize, blockSize, [] (juce::int64) { return 0.1f; });
        const auto& grains = processor.getPipeline().getGrains();
        // Example with blocks of 480: a grain begun at sample 100 has age 380 after the first
        // block and 860 after the second, and both 480 - 380 and 960 - 860 give 100. Rounding
        // removes the fraction an age may carry, so the set holds one entry per start.
        for (int g = 0; g < grains.getGrainCount(); ++g)
            starts.insert (at - (juce::int64) std::llround (grains.getGrain (g).age));
    }
    processor.setPlayHead (nullptr);
    return starts;
}

// The starts while the host plays song, a position and tempo per block.
std::set<juce::int64> syncedStarts (double rate, int division, int blockSize, const std::vector<Song>& blocks)
{
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (10);
    processor.prepareToPlay (rate, blockSize);
    setRaw (processor.apvts, ParamIDs::grainSync, 1.0f);
    setRaw (processor.apvts, ParamIDs::syncDiv, (float) division);

    FakePlayHead host;
    return grainStarts (processor, host, (int) blocks.size(), blockSize, [&] (int b) {
        // Runs before block b is processed, so the host reports the position of that block's first
        // sample.
        host.position = FakePlayHead::playingAt (blocks[(size_t) b].ppq, blocks[(size_t) b].bpm);
    });
}
} // namespace

TEST (GrainSync, grains_start_on_the_hosts_grid_at_every_rate_and_division_across_tempo_changes_and_loop_jumps)
{
    constexpr int blockSize = 480;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (int division = 0; division < (int) ChoiceLists::syncDivisions.size(); ++division)
        {
            const double step = ChoiceLists::syncDivisions[(size_t) division].beats;
            SCOPED_TRACE (juce::String (rate) + " Hz, " + ChoiceLists::syncDivisions[(size_t) division].text);

            // Two seconds at 120, a change to 97, then a jump back into bar one, at 97.
            std::vector<Song> blocks;
            // The test works out the due samples itself, from position and tempo alone, to compare
            // with what the processor did.
            std::vector<juce::int64> expected;
            double ppq = 0.125; // the song starts between steps
            double bpm = 120.0;
            const int numBlocks = (int) (6.0 * rate / blockSize);
            for (int b = 0; b < numBlocks; ++b)
            {
                // The tempo changes while ppq runs on, so the grid keeps its place in beats and
                // only the spacing in samples grows. At 48 kHz this is block 200 of 600.
                if (b == numBlocks / 3)
                    bpm = 97.0;
                // The jump replaces the position reached so far, so the next step is counted from
                // 1.3 and not from the last grain.
                if (b == 2 * numBlocks / 3)
                    ppq = 1.3;
                blocks.push_back ({ bpm, ppq });

                // A grain is due on the block's sample x when a step falls in (x - 1, x].
                const double perSample = bpm / 60.0 / rate;
                // The position of the block's last sample, not of the next block's first, or a
                // step on the border would be counted twice.
                const double highest = ppq + (blockSize - 1) * perSample;
                // Starts at the first multiple of step above the position one sample before the
                // block. Example at 48 kHz, 120 bpm and a step of 0.5: block 18 begins at beat
                // 0.485, the step at 0.5 lies 0.015 * 24000 = 360 samples in, and 18 * 480 + 360 =
                // 9000. The small terms absorb rounding: one keeps a step on the last sample, the
                // other stops ceil from moving an exact hit to the next sample.
                for (double s = std::floor ((ppq - perSample) / step + 1.0) * step; s <= highest + 1.0e-9; s += step)
                    expected.push_back ((juce::int64) b * blockSize + (juce::int64) std::ceil ((s - ppq) / perSample - 1.0e-6));
                ppq += blockSize * perSample;
            }

            const auto starts = syncedStarts (rate, division, blockSize, blocks);
            // Guards against a comparison of nothing. The equal counts below then rule out extra
            // grains, which the search for each expected start would not notice.
            ASSERT_GE (expected.size(), 2u);
            // Grains of a second live long enough to be seen from the first block on.
            EXPECT_EQ (starts.size(), expected.size());
            for (const auto e : expected)
            {
                // Finds the first start from e - 1 on and accepts it up to e + 1, so 9000 is met
                // by 8999, 9000 or 9001.
                const auto near = starts.lower_bound (e - 1);
                ASSERT_TRUE (near != starts.end() && *near <= e + 1) << "no grain within a sample of " << e;
            }
        }
}

TEST (GrainSync, while_stopped_grains_follow_the_last_tempo_a_step_apart)
{
    constexpr double rate = 48000.0;
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (10);
    processor.prepareToPlay (rate, 256);
    setRaw (processor.apvts, ParamIDs::grainSync, 1.0f);
    setRaw (processor.apvts, ParamIDs::syncDiv, 6.0f); // "1/8"

    FakePlayHead host;
    host.position = stoppedAt (150.0);
    // 375 blocks of 256 are two seconds, room for ten steps of 0.2 s. The host's report stays the
    // same throughout, so the grid has to advance without it.
    const auto starts = grainStarts (processor, host, 375, 256, [] (int) {});

    // An eighth at 150 is 0.2 s.
    ASSERT_GE (starts.size(), 9u);
    // Stands for no start seen yet. The first grain may fall anywhere, as only the distances
    // between starts are checked.
    juce::int64 previous = -1;
    for (const auto s : starts)
    {
        if (previous >= 0)
        {
            EXPECT_NEAR ((double) (s - previous), 0.2 * rate, 1.0);
        }
        previous = s;
    }
}

TEST (GrainSync, a_grain_replays_a_whole_number_of_steps_ago)
{
    constexpr double rate = 48000.0;
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (10);
    FakePlayHead host;
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, 512);
    setRaw (processor.apvts, ParamIDs::grainSync, 1.0f);
    setRaw (processor.apvts, ParamIDs::syncDiv, 4.0f); // "1/16": 0.125 s at 120
    setRaw (processor.apvts, ParamIDs::spray, 1.0f);
    // Reversed grains are switched off, so the start of reading can be worked back from the
    // increment below.
    setRaw (processor.apvts, ParamIDs::reverse, 0.0f);

    juce::int64 at = 0;
    const double step = 0.125 * rate;
    int checked = 0;
    for (int b = 0; b < 600; ++b)
    {
        // At 120 bpm a second holds two beats, hence the factor of 2.
        host.position = FakePlayHead::playingAt ((double) at / rate * 2.0, 120.0);
        run (processor, at, 512, 512, [] (juce::int64) { return 0.1f; });
        const auto& pipeline = processor.getPipeline();
        const auto head = (double) pipeline.getGrains().getMemory().getWriteHead();
        for (int g = 0; g < pipeline.getGrains().getGrainCount(); ++g)
        {
            const auto grain = pipeline.getGrains().getGrain (g);
            // Where it started reading, against where the write head was then.
            const double distance = (head - grain.age) - (grain.position - grain.age * grain.increment);
            // Both places are taken back to the grain's first sample. With the head at 60000, age
            // 1000, increment 1 and position 48000, the distance is 59000 - 47000 = 12000 samples,
            // two steps of 6000.
            const double steps = distance / step;
            ASSERT_NEAR (steps, std::round (steps), 1.0e-6);
            // At least one step back, so a grain doesn't begin at the write head itself.
            ASSERT_GE (std::round (steps), 1.0);
            ++checked;
        }
    }
    processor.setPlayHead (nullptr);
    // A grain counts again in each block it lives through. The limit only makes sure that the
    // checks above really ran.
    EXPECT_GT (checked, 100);
}

TEST (PitchSpread, every_grains_shift_is_a_note_of_the_scale)
{
    struct Case
    {
        int scale;
        // spread is in semitones to either side, and fall moves the centre by 24 semitones per
        // unit: -0.3 puts it at -7.2. The bound below adds 6 for moving to the nearest note, which
        // is never more than half an octave away in a scale with at least one note per octave.
        float spread, fall;
    };
    const Case cases[] {
        { ChoiceLists::major, 12.0f, 0.0f },
        { ChoiceLists::pentatonic, 24.0f, -0.3f },
        { ChoiceLists::fifths, 7.0f, 0.25f },
        { ChoiceLists::chromatic, 3.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (ChoiceLists::scales[(size_t) c.scale].text);
        QuorvelAudioProcessor processor;
        processor.setRandomSeed (9);
        processor.prepareToPlay (48000.0, 512);
        setRaw (processor.apvts, ParamIDs::pitchSpread, c.spread);
        setRaw (processor.apvts, ParamIDs::scale, (float) c.scale);
        setRaw (processor.apvts, ParamIDs::fall, c.fall);
        setRaw (processor.apvts, ParamIDs::density, 200.0f);
        setRaw (processor.apvts, ParamIDs::size, 500.0f);

        // A bit mask: bit n is set when the note n semitones above the root belongs to the scale.
        const auto notes = ChoiceLists::scales[(size_t) c.scale].notes;
        std::set<long> heard;
        juce::int64 at = 0;
        for (int b = 0; b < 200; ++b)
        {
            run (processor, at, 512, 512, [] (juce::int64) { return 0.1f; });
            const auto& grains = processor.getPipeline().getGrains();
            for (int g = 0; g < grains.getGrainCount(); ++g)
            {
                // The playback ratio as semitones: an increment of 2 is 12, one of 0.5 is -12.
                const double semitones = 12.0 * std::log2 (grains.getGrain (g).increment);
                const auto note = std::lround (semitones);
                ASSERT_NEAR (semitones, (double) note, 1.0e-9);
                // The remainder of a negative number is negative in C++, so 12 is added before
                // taking it again: -5 becomes 7, and bit 7 is tested.
                ASSERT_TRUE ((notes >> (((note % 12) + 12) % 12)) & 1u) << note << " is not in the scale";
                // Nearest to some shift within fall's +- the spread.
                ASSERT_LE (std::abs ((double) note - 24.0 * c.fall), c.spread + 6.0);
                heard.insert (note);
            }
        }
        // A processor that ignored the spread would give one note only and could still pass the
        // checks above.
        EXPECT_GE (heard.size(), 3u) << "the spread hardly spreads";
    }
}

TEST (LivePlay, a_state_or_preset_saved_before_the_new_parameters_loads_into_a_fresh_instance_with_their_defaults)
{
    // An older state: the current one without the five parameters' children.
    QuorvelAudioProcessor older;
    // A value to recognise the older state by: it has to come back, while the removed parameters
    // have to take their defaults.
    setRaw (older.apvts, ParamIDs::size, 612.0f);
    auto tree = older.apvts.copyState();
    const juce::StringArray added { ParamIDs::freeze, ParamIDs::grainSync, ParamIDs::syncDiv, ParamIDs::pitchSpread, ParamIDs::scale };
    for (const auto& id : added)
    {
        const auto child = tree.getChildWithProperty ("id", id);
        // Makes sure there was a child to remove; otherwise the state would not be an older one
        // and the test would prove nothing.
        ASSERT_TRUE (child.isValid()) << id;
        tree.removeChild (child, nullptr);
    }

    // As a host session, and as a preset file in the preset folder.
    juce::MemoryBlock blob;
    // The same tree feeds both ways of loading, so a difference between them lies in the loading
    // and not in the data.
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);
    const auto presetFile = PresetManager::presetsDir().getChildFile ("Older.xml");
    ASSERT_TRUE (PresetManager::writeState (presetFile, PresetManager::withoutInstanceProperties (tree), false));

    for (const bool fromPreset : { false, true })
    {
        SCOPED_TRACE (fromPreset ? "preset" : "host session");
        QuorvelAudioProcessor restored;
        if (fromPreset)
            ASSERT_TRUE (restored.presetManager.loadByNameOrFile (presetFile.getFullPathName()));
        else
            restored.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_FLOAT_EQ (valueOf (restored, ParamIDs::size), 612.0f);
        for (const auto& id : added)
        {
            EXPECT_EQ (valueOf (restored, id), Parameters::defaultValue (id)) << id;
            // The loaded tree has to hold the child again, not only the parameter its default, or
            // the next save would lack it.
            EXPECT_TRUE (restored.apvts.state.getChildWithProperty ("id", id).isValid()) << id << " is saved again";
        }

        // And it plays as a fresh instance does: nothing frozen, grains at density's rate.
        restored.setRandomSeed (4);
        restored.prepareToPlay (48000.0, 512);
        juce::int64 at = 0;
        run (restored, at, 48000, 512, sine (300.0, 48000.0));
        // One second of input moves the write head by 48000 frames only if the memory was being
        // written all along; a freeze left on would hold it back.
        EXPECT_EQ (restored.getPipeline().getGrains().getMemory().getWriteHead(), 48000);
    }
    presetFile.deleteFile();
}
