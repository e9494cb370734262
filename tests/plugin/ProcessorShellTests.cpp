/*
 * Checks the processor from the host's side: what it reports about itself, which bus layouts it
 * takes, how it tracks open parameter gestures, and how edits are grouped into undo steps. Each
 * test builds its own processor and talks to it directly, with no host involved. Gesture tests
 * listen through GestureRecorder, while the undo tests call timerCallback by hand, so every tick
 * falls at a chosen point between edits. A tick that sees an edit leaves the undo transaction
 * open, and a tick that sees none closes it.
 */
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// An empty optional leaves the bus out altogether, while Set::disabled() adds a bus that has no
// channels. The layout table needs both, because a missing bus and a disabled one are different
// layouts.
juce::AudioProcessor::BusesLayout layoutOf (std::optional<Set> in, std::optional<Set> out)
{
    juce::AudioProcessor::BusesLayout layout;
    if (in)
        layout.inputBuses.add (*in);
    if (out)
        layout.outputBuses.add (*out);
    return layout;
}

// Counts host-side gesture callbacks the way a host wrapper would see them.
struct GestureRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }

    std::vector<int> begins, ends;
};

} // namespace

TEST (ProcessorShell, identity_matches_a_stereo_effect_without_midi)
{
    QuorvelAudioProcessor p;
    EXPECT_EQ (p.getName(), "Quorvel");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 30.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.getBypassParameter(), nullptr);

    // These must stop the test on failure, since the lines below dereference bus 0 in each
    // direction.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorShell, accepts_only_mono_stereo_and_mono_to_stereo_layouts)
{
    struct Case
    {
        const char* name;
        std::optional<Set> in, out;
        bool accepted;
    };
    // The output has to be mono or stereo and the input must not be wider than it: 1 to 2 channels
    // passes, 2 to 1 does not. A disabled input is refused even with a valid output.
    const Case cases[] {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), true },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "no input bus", std::nullopt, Set::stereo(), false },
        { "no output bus", Set::stereo(), std::nullopt, false },
        { "disabled output", Set::disabled(), Set::disabled(), false },
        { "quad to quad", Set::quadraphonic(), Set::quadraphonic(), false },
        { "stereo to 5.1", Set::stereo(), Set::create5point1(), false },
        { "5.1 to stereo", Set::create5point1(), Set::stereo(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
    };

    QuorvelAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // JUCE compares the number of buses with the processor's own before it asks the plugin, so
        // the two cases with a missing bus are turned down by that count.
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
}

TEST (ProcessorShell, mono_to_stereo_layout_can_be_applied)
{
    QuorvelAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorShell, destruction_closes_open_gestures_only)
{
    // Declared outside the inner block so that it outlives the processor, whose destructor still
    // calls it.
    GestureRecorder recorder;
    {
        QuorvelAudioProcessor p;
        p.addListener (&recorder);
        auto* regen = p.apvts.getParameter (ParamIDs::regen);
        auto* size = p.apvts.getParameter (ParamIDs::size);

        regen->beginChangeGesture();
        size->beginChangeGesture();
        size->endChangeGesture();
        EXPECT_TRUE (p.isGestureOpen (regen->getParameterIndex()));
        EXPECT_FALSE (p.isGestureOpen (size->getParameterIndex()));
        // Drops the end that size has just reported, so that whatever is recorded from here on
        // comes from destruction.
        recorder.ends.clear();
    }
    ASSERT_EQ (recorder.ends.size(), 1u);
    EXPECT_EQ (recorder.ends.front(), 3); // regen's index
}

// Calls the callbacks directly, because the indices under test need not belong to a real
// parameter. An ignored begin must not leave anything for the destructor to close either.
TEST (ProcessorShell, gesture_indices_beyond_the_tracked_range_are_ignored)
{
    GestureRecorder recorder;
    {
        QuorvelAudioProcessor p;
        p.addListener (&recorder);
        for (const int index : { 128, 1000, -1 })
        {
            SCOPED_TRACE (index);
            p.audioProcessorParameterChangeGestureBegin (&p, index);
            EXPECT_FALSE (p.isGestureOpen (index));
        }
        // 127 is the last index tracked and 128, tried above, the first one refused.
        p.audioProcessorParameterChangeGestureBegin (&p, 127);
        EXPECT_TRUE (p.isGestureOpen (127));
        p.audioProcessorParameterChangeGestureEnd (&p, 127);
        EXPECT_FALSE (p.isGestureOpen (127));
    }
    EXPECT_TRUE (recorder.ends.empty());
}

namespace
{
struct UndoGrouping : ::testing::Test
{
    QuorvelAudioProcessor p;

    // gtest does not run this by itself, so each test calls it before its first edit.
    void setUp()
    {
        p.timerCallback(); // start every case from a closed transaction
        p.timerCallback();
    }

    void set (const juce::String& id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        // setValueNotifyingHost takes the normalised 0 to 1 value, so callers can pass real units
        // such as 500 for size.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
        p.apvts.copyState(); // flushes parameter values into the tree, as the state's own timer would
    }
};
} // namespace

TEST_F (UndoGrouping, a_drag_that_keeps_changing_every_tick_is_one_undo_step)
{
    setUp();
    const auto before = p.apvts.getRawParameterValue (ParamIDs::regen)->load();
    // Ten edits from 0.05 to 0.5, each followed by a tick, so no tick in the loop finds a quiet
    // state.
    for (int step = 1; step <= 10; ++step)
    {
        set (ParamIDs::regen, 0.05f * (float) step);
        p.timerCallback();
    }
    p.timerCallback(); // the quiet tick closes the transaction
    set (ParamIDs::size, 500.0f);
    p.timerCallback();
    p.timerCallback();

    // The first undo takes back size alone and leaves regen at 10 * 0.05 = 0.5. The second takes
    // back all ten regen steps at once.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (ParamIDs::size)->load(), 280.0f);
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (ParamIDs::regen)->load(), 0.5f);

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (ParamIDs::regen)->load(), before);
}

TEST_F (UndoGrouping, bookkeeping_properties_never_keep_a_transaction_open)
{
    setUp();
    set (ParamIDs::blend, 0.9f);
    p.timerCallback();
    // Only bookkeeping changes from here on: the next tick must see no edit and close.
    p.apvts.state.setProperty ("uiScalePercent", 150.0, nullptr);
    // The null undo manager keeps these writes out of the undo history.
    p.apvts.state.setProperty ("currentPreset", "Somewhere", nullptr);
    p.timerCallback();
    set (ParamIDs::blend, 0.2f);
    p.timerCallback();
    p.timerCallback();

    // Had the transaction stayed open, 0.9 and 0.2 would form one step and this undo would go back
    // past 0.9.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (ParamIDs::blend)->load(), 0.9f);
}
