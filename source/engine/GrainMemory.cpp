/*
 * Sizes, clears and block-writes the circular recording. Interleaved frames and their per-cell
 * sums are written in the same pass, so grain readers of either lane see the same audio. A block
 * is cut wherever the memory wraps, and each piece moves the write head before the next begins.
 * prepare has to come first, since until then the length is zero and recordFrames returns at once.
 */
#include "engine/GrainMemory.h"

#include <algorithm>

void GrainMemory::prepare (int newLength, int newChannels)
{
    newLength = std::max (1, newLength);
    newChannels = std::clamp (newChannels, 1, 2);

    if (newLength != memoryLength || newChannels != channels)
    {
        memoryLength = newLength;
        channels = newChannels;
        storage.assign ((size_t) (2 * (memoryLength + 1)), 0.0f);
        sums.assign ((size_t) (memoryLength + 1 + 2 * GrainKernels::padding), 0.0f);
        // Taken again after the assign, which may have moved the buffer.
        sumCells = sums.data() + GrainKernels::padding;
    }

    clear();
}

void GrainMemory::clear() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    std::fill (sums.begin(), sums.end(), 0.0f);
    writeHead = 0;
    lapStart = 0;
    writeCell = 0;
    peaks.prepare (memoryLength);
}

void GrainMemory::recordFrames (const float* left, const float* right, const float* keep, int count) noexcept
{
    if (memoryLength <= 0)
        return;

    // With length 10, writeCell 8 and count 5, the passes cover cells 8 to 9, then 0 to 2.
    for (int done = 0; done < count;)
    {
        // Up to the memory's end, in one pass the compiler can vectorise.
        const int n = std::min (count - done, memoryLength - writeCell);
        float* frame = storage.data() + 2 * writeCell;
        float* sum = sumCells + writeCell;
        const float* l = left + done;
        const float* k = keep + done;
        if (right != nullptr)
        {
            const float* r = right + done;
            for (int i = 0; i < n; ++i)
            {
                const float a = recorded (frame[2 * i], k[i], l[i]);
                const float b = recorded (frame[2 * i + 1], k[i], r[i]);
                frame[2 * i] = a;
                frame[2 * i + 1] = b;
                sum[i] = a + b;
            }
        }
        else if (channels == 1)
        {
            for (int i = 0; i < n; ++i)
            {
                const float a = recorded (frame[2 * i], k[i], l[i]);
                frame[2 * i] = a;
                frame[2 * i + 1] = a;
                sum[i] = a + a;
            }
        }
        else
        {
            // The right lane keeps its old value without decay, yet still counts in the sum.
            for (int i = 0; i < n; ++i)
            {
                const float a = recorded (frame[2 * i], k[i], l[i]);
                frame[2 * i] = a;
                sum[i] = a + frame[2 * i + 1];
            }
        }

        // Must precede advanceBy, which changes writeCell; only a pass starting at cell 0 rewrites
        // frame 0.
        if (writeCell == 0)
            mirrorFrameZero();

        done += n;
        advanceBy (n);
    }
}
