#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

// The memory's outline: the largest magnitude recorded in each of numColumns equal stretches of
// cells, kept up to date as the write head passes instead of by scanning, so a picture of five
// seconds costs the audio thread a compare per recorded sample. A column starts again from
// silence when the write head enters it, so it always describes what its cells hold now, up to
// the few cells ahead of the head. Written by the audio thread, read by any other.
class MemoryPeaks
{
public:
    static constexpr int numColumns = 1024;

    // Silence everywhere; the write head at cell 0.
    void prepare (int newMemoryLength) noexcept
    {
        memoryLength = std::max (1, newMemoryLength);
        for (auto& p : peaks)
            p.store (0.0f, std::memory_order_relaxed);
        column = 0;
        running = 0.0f;
        nextColumnCell = firstCellOf (1);
    }

    // A value just recorded at the write head's cell.
    void add (float recorded) noexcept
    {
        running = std::max (running, std::abs (recorded));
        peaks[(size_t) column].store (running, std::memory_order_relaxed);
    }

    // The write head moved on to cell.
    void advance (int cell) noexcept
    {
        if (cell != nextColumnCell && cell != 0)
            return;

        column = cell == 0 ? 0 : column + 1;
        nextColumnCell = firstCellOf (column + 1);
        running = 0.0f;
    }

    float peak (int columnIndex) const noexcept { return peaks[(size_t) columnIndex].load (std::memory_order_relaxed); }

    // The first cell of a column; numColumns gives the memory's length.
    int firstCellOf (int columnIndex) const noexcept
    {
        return (int) (((int64_t) columnIndex * memoryLength + numColumns - 1) / numColumns);
    }

private:
    std::array<std::atomic<float>, numColumns> peaks {};
    int memoryLength = 1;
    int column = 0;
    int nextColumnCell = 1;
    float running = 0.0f;
};
