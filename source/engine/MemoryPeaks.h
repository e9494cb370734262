#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

// The memory's outline: the largest magnitude recorded in each of numColumns equal stretches of
// cells, kept up to date from the cells just recorded instead of by scanning the memory, so a
// picture of five seconds costs the audio thread one short vector pass per stretch. A column
// starts again from silence when the write head enters it, so it always describes what its
// cells hold now, up to the few cells ahead of the head. Written by the audio thread, read by
// any other.
class MemoryPeaks
{
public:
    static constexpr int numColumns = 1024;

    // Silence everywhere.
    void prepare (int newMemoryLength) noexcept
    {
        memoryLength = std::max (1, newMemoryLength);
        for (auto& p : peaks)
            p.store (0.0f, std::memory_order_relaxed);
        column = -1;
        columnStart = columnEnd = 0;
    }

    // Cells [first, first + count) of frames (interleaved pairs) were just recorded, in order;
    // first + count is at most the memory's length.
    void addRecorded (const float* frames, int first, int count) noexcept
    {
        while (count > 0)
        {
            locate (first);
            const int n = std::min (count, columnEnd - first);

            const float most = largestMagnitude (frames + 2 * first, 2 * n);

            auto& peak = peaks[(size_t) column];
            const bool entered = first == columnStart;
            const float before = peak.load (std::memory_order_relaxed);
            peak.store (entered || most > before ? most : before, std::memory_order_relaxed);

            first += n;
            count -= n;
        }
    }

    float peak (int columnIndex) const noexcept { return peaks[(size_t) columnIndex].load (std::memory_order_relaxed); }

    // The first cell of a column; numColumns gives the memory's length.
    int firstCellOf (int columnIndex) const noexcept
    {
        return (int) (((int64_t) columnIndex * memoryLength + numColumns - 1) / numColumns);
    }

    // The column a cell is in: the last whose first cell is at or before it.
    int columnOf (int cell) const noexcept { return (int) ((int64_t) cell * numColumns / memoryLength); }

private:
    // Finds the column of cell: the one after the last is checked first, since the recording
    // moves on in order.
    void locate (int cell) noexcept
    {
        if (cell >= columnStart && cell < columnEnd)
            return;

        if (cell == columnEnd && column + 1 < numColumns)
        {
            ++column;
            columnStart = columnEnd;
            columnEnd = firstCellOf (column + 1);
            if (cell < columnEnd)
                return;
        }

        column = columnOf (cell);
        columnStart = firstCellOf (column);
        columnEnd = firstCellOf (column + 1);
    }

    // The largest |x| of count floats, a vector at a time.
    static float largestMagnitude (const float* x, int count) noexcept;

    std::array<std::atomic<float>, numColumns> peaks {};
    int memoryLength = 1;
    // The column the last cells were recorded in, and its cells [columnStart, columnEnd).
    int column = -1;
    int columnStart = 0;
    int columnEnd = 0;
};
