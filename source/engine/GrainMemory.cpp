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
