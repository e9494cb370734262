#include "engine/GrainMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The largest magnitude the cells of a column hold now, found by scanning them.
float scannedPeak (const GrainMemory& memory, int column)
{
    const auto& peaks = memory.getPeaks();
    float peak = 0.0f;
    for (int cell = peaks.firstCellOf (column); cell < peaks.firstCellOf (column + 1); ++cell)
        for (int ch = 0; ch < memory.getChannels(); ++ch)
            peak = std::max (peak, std::abs (memory.sample (ch, cell)));
    return peak;
}

void recordFrames (GrainMemory& memory, int count, float (*left) (int64_t), float (*right) (int64_t), float keep = 0.0f)
{
    for (int i = 0; i < count; ++i)
    {
        const auto at = memory.getWriteHead();
        memory.record (0, left (at), keep);
        if (memory.getChannels() > 1)
            memory.record (1, right (at), keep);
        memory.advance();
        memory.updatePeaks (1);
    }
}

float loudSweep (int64_t i) { return 0.9f * std::sin (0.001f * (float) i) * std::sin (0.00003f * (float) i); }
float quietRight (int64_t i) { return -0.3f * std::cos (0.002f * (float) i); }
float silence (int64_t) { return 0.0f; }
} // namespace

TEST (MemoryPeaks, every_column_holds_the_peak_of_its_cells_as_the_write_head_passes)
{
    struct Case
    {
        int length, channels;
        float keep;
    };
    // A column of many cells, of few, of unequal sizes, blend feedback's keep, and mono.
    for (const auto c : { Case { 240000, 2, 0.0f }, Case { 5000, 2, 0.0f }, Case { 4099, 2, 0.6f }, Case { 96000, 1, 0.0f } })
    {
        SCOPED_TRACE (c.length);
        GrainMemory memory;
        memory.prepare (c.length, c.channels);
        for (int column = 0; column < MemoryPeaks::numColumns; ++column)
            ASSERT_EQ (memory.getPeaks().peak (column), 0.0f);

        // A lap and a half: the first half of the memory is written twice.
        recordFrames (memory, c.length + c.length / 2, loudSweep, quietRight, c.keep);
        const auto& peaks = memory.getPeaks();
        for (int column = 0; column < MemoryPeaks::numColumns; ++column)
        {
            // The column the head is in knows only the cells recorded so far.
            if (peaks.firstCellOf (column) <= c.length / 2 && c.length / 2 < peaks.firstCellOf (column + 1))
                continue;
            ASSERT_FLOAT_EQ (peaks.peak (column), scannedPeak (memory, column)) << "column " << column;
        }

        // Silence over the whole memory clears the outline as it goes.
        recordFrames (memory, c.length, silence, silence);
        for (int column = 0; column < MemoryPeaks::numColumns; ++column)
            ASSERT_EQ (peaks.peak (column), 0.0f) << "column " << column;
    }
}

TEST (MemoryPeaks, a_memory_shorter_than_the_columns_stays_within_them)
{
    GrainMemory memory;
    memory.prepare (64, 2);
    recordFrames (memory, 200, loudSweep, quietRight);
    float largest = 0.0f;
    for (int column = 0; column < MemoryPeaks::numColumns; ++column)
        largest = std::max (largest, memory.getPeaks().peak (column));
    EXPECT_GT (largest, 0.0f);

    memory.clear();
    for (int column = 0; column < MemoryPeaks::numColumns; ++column)
        ASSERT_EQ (memory.getPeaks().peak (column), 0.0f);
}
