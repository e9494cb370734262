#include "engine/MemoryPeaks.h"

#include <cstdint>
#include <cstring>

// Without their sign bits, finite floats order as their bits do as integers, and an integer
// maximum is a reduction the compiler vectorises (a float one it may not reorder). The memory
// holds finite values only.
float MemoryPeaks::largestMagnitude (const float* x, int count) noexcept
{
    int32_t most = 0;
    for (int i = 0; i < count; ++i)
    {
        int32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        bits &= 0x7fffffff;
        most = bits > most ? bits : most;
    }

    float largest;
    std::memcpy (&largest, &most, sizeof (largest));
    return largest;
}
