// What the processor publishes for the editor's memory view.
#include "modulation/ModulationTestSupport.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ModulationTestSupport::setRaw;

// Plays a sine into a processor and compares what its memory view holds with the grains and write
// head read straight from the pipeline. Since runBlocks returns between blocks, both sides
// describe the same moment. The first test opens and closes the view to see when frames are
// published, and the second checks the outline with no view open. placeOf turns a position in
// samples into the 0 to 1 scale of the view.
void runBlocks (QuorvelAudioProcessor& processor, int blocks, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (b * blockSize + i)));
        processor.processBlock (buffer, midi);
    }
}

float placeOf (double position, int length)
{
    // fmod keeps the sign of the position, so one before the start is wrapped by adding 1: -12000
    // in 240000 gives -0.05 and then 0.95.
    const double place = std::fmod (position, (double) length) / (double) length;
    return (float) (place < 0.0 ? place + 1.0 : place);
}
} // namespace

TEST (MemoryViewPublisher, publishes_the_grains_and_the_write_head_of_the_last_block_only_while_a_view_shows)
{
    QuorvelAudioProcessor processor;
    processor.setRandomSeed (2);
    processor.prepareToPlay (48000.0, 512);
    setRaw (processor.apvts, ParamIDs::reverse, 0.5f);
    auto& view = processor.getMemoryView();

    runBlocks (processor, 20);
    EXPECT_FALSE (view.latestFrame().valid) << "published with no view open";

    view.setViewShowing (true);
    for (int round = 0; round < 3; ++round)
    {
        // Rounds of one, two and three blocks, so a frame left from an earlier block would not
        // match the grains.
        runBlocks (processor, 1 + round);
        const auto& frame = view.latestFrame();
        const auto& grains = processor.getPipeline().getGrains();
        const int length = grains.getMemory().getLength();
        ASSERT_TRUE (frame.valid);
        EXPECT_FALSE (frame.frozen);
        EXPECT_FLOAT_EQ (frame.writePlace, placeOf ((double) grains.getMemory().getWriteHead(), length));
        ASSERT_EQ (frame.numGrains, grains.getGrainCount());
        ASSERT_GT (frame.numGrains, 5);
        bool anyReversed = false;
        for (int i = 0; i < frame.numGrains; ++i)
        {
            const auto g = grains.getGrain (i);
            const auto& mark = frame.grains[(size_t) i];
            EXPECT_FLOAT_EQ (mark.place, placeOf (g.position, length));
            EXPECT_FLOAT_EQ (mark.age, (float) (g.age / g.length));
            EXPECT_FLOAT_EQ (mark.right, g.gainR * g.gainR);
            EXPECT_EQ (mark.reversed, g.reversed);
            anyReversed |= mark.reversed;
        }
        EXPECT_TRUE (anyReversed);
    }

    // Frozen, the frame says so and its write head stands still.
    setRaw (processor.apvts, ParamIDs::freeze, 1.0f);
    // The write fades out after a freeze, so the head is noted only after ten blocks.
    runBlocks (processor, 10);
    const auto heldAt = view.latestFrame().writePlace;
    runBlocks (processor, 10);
    EXPECT_TRUE (view.latestFrame().frozen);
    EXPECT_EQ (view.latestFrame().writePlace, heldAt);

    // Closed again: the last frame stays as it was.
    view.setViewShowing (false);
    // The freeze is lifted with the view closed. A frame that still says frozen shows that nothing
    // was published since.
    setRaw (processor.apvts, ParamIDs::freeze, 0.0f);
    runBlocks (processor, 10);
    EXPECT_TRUE (view.latestFrame().frozen);
}

TEST (MemoryViewPublisher, the_outline_follows_what_is_recorded)
{
    QuorvelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto& view = processor.getMemoryView();
    for (int c = 0; c < MemoryViewSource::numColumns; ++c)
        ASSERT_EQ (view.columnPeak (c), 0.0f);

    // One second of a sine: the first fifth of the memory has an outline, the rest is silent.
    runBlocks (processor, 94);
    // 94 blocks are 48128 samples of the 240000 in the memory. The loops skip the columns around
    // this edge, as one may be partly filled.
    const int recorded = MemoryViewSource::numColumns * 94 * 512 / 240000;
    for (int c = 1; c < recorded - 1; ++c)
        EXPECT_GT (view.columnPeak (c), 0.2f) << c;
    for (int c = recorded + 1; c < MemoryViewSource::numColumns; ++c)
        EXPECT_EQ (view.columnPeak (c), 0.0f) << c;
    // Columns outside the range read as silence.
    EXPECT_EQ (view.columnPeak (-1), 0.0f);
    EXPECT_EQ (view.columnPeak (MemoryViewSource::numColumns), 0.0f);
}
