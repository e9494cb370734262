#pragma once

#include "engine/FiniteOrZero.h"
#include "engine/GrainKernels.h"
#include "engine/MemoryPeaks.h"

#include <cstdint>
#include <vector>

// The effect's recording: a circular stereo memory written one frame per sample.
// Frames are stored interleaved (left, right), and one guard frame after the last mirrors
// frame 0 so an interpolated read never wraps. A mono memory keeps both lanes equal.
// Grains are mono, so they read a second lane holding left + right per cell: half the bytes
// of the frames, which keeps five seconds at 48 kHz within a core's second-level cache.
class GrainMemory
{
public:
    // Sizes the storage when length or channel count changed, then clears it.
    void prepare (int newLength, int newChannels);

    // Zeroes every cell and rewinds the write head.
    void clear() noexcept;

    // cell = cell * keep + value at the write head, on one channel.
    void record (int channel, float value, float keep) noexcept
    {
        auto* frame = storage.data() + 2 * writeCell;
        const float stored = recorded (frame[channel], keep, value);
        frame[channel] = stored;
        if (channels == 1)
            frame[1] = stored;
        sumCells[writeCell] = frame[0] + frame[1];
        if (writeCell == 0)
            mirrorFrameZero();
    }

    // Records count frames from the write head on, cell = cell * keep[i] + value[i] on each
    // channel, exactly as record would sample by sample, and moves the head past them. With
    // right null only the left channel is recorded (a mono memory mirrors it).
    void recordFrames (const float* left, const float* right, const float* keep, int count) noexcept;

    void advance() noexcept { advanceBy (1); }

    // The outline takes in the last count cells recorded (count at most the memory's length).
    void updatePeaks (int count) noexcept
    {
        int first = writeCell - count;
        if (first < 0)
        {
            peaks.addRecorded (storage.data(), first + memoryLength, -first);
            count += first;
            first = 0;
        }
        peaks.addRecorded (storage.data(), first, count);
    }

    // Samples recorded since the last clear; never wrapped.
    int64_t getWriteHead() const noexcept { return writeHead; }
    // writeHead - (writeHead mod length), kept without division.
    int64_t getLapStart() const noexcept { return lapStart; }
    int getLength() const noexcept { return memoryLength; }
    int getChannels() const noexcept { return channels; }
    bool hasStorage() const noexcept { return memoryLength > 0; }

    // memoryLength + 1 interleaved frames; the last mirrors the first.
    const float* frames() const noexcept { return storage.data(); }

    // memoryLength + 1 cells of left + right; the last mirrors the first. The vector kernels'
    // padding lies before and after them.
    const float* channelSums() const noexcept { return sumCells; }

    float sample (int channel, int cell) const noexcept { return storage[(size_t) (2 * cell + channel)]; }

    // The recording's outline for a picture of it; any thread may read it.
    const MemoryPeaks& getPeaks() const noexcept { return peaks; }

private:
    // Two huge but finite values can still sum to infinity; the memory must stay finite.
    static float recorded (float cell, float keep, float value) noexcept { return finiteOrZero (cell * keep + value); }

    // The guard frame after the last, and its sum, mirror frame 0.
    void mirrorFrameZero() noexcept
    {
        storage[(size_t) (2 * memoryLength)] = storage[0];
        storage[(size_t) (2 * memoryLength + 1)] = storage[1];
        sumCells[memoryLength] = sumCells[0];
    }

    // count at most the cells up to the memory's end.
    void advanceBy (int count) noexcept
    {
        writeHead += count;
        writeCell += count;
        if (writeCell == memoryLength)
        {
            writeCell = 0;
            lapStart += memoryLength;
        }
    }

    std::vector<float> storage;
    std::vector<float> sums;
    float* sumCells = nullptr; // sums after the padding
    int64_t writeHead = 0;
    int64_t lapStart = 0;
    int writeCell = 0;
    int memoryLength = 0;
    int channels = 0;
    MemoryPeaks peaks;
};
