#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The active grains as parallel arrays, so the renderer can take four at a time.
// Entries [0, count) are active; a reversed grain has a negative step.
struct GrainVoices
{
    static constexpr int capacity = 512;

    alignas (64) std::array<double, capacity> position {};
    alignas (64) std::array<double, capacity> step {};
    alignas (64) std::array<double, capacity> age {};
    alignas (64) std::array<double, capacity> invLength {}; // multiplying by it keeps division out of the loop
    alignas (64) std::array<double, capacity> length {};
    alignas (64) std::array<float, 2 * capacity> gains {}; // gainL, gainR interleaved
    int count = 0;

    void move (int from, int to) noexcept
    {
        position[(std::size_t) to] = position[(std::size_t) from];
        step[(std::size_t) to] = step[(std::size_t) from];
        age[(std::size_t) to] = age[(std::size_t) from];
        invLength[(std::size_t) to] = invLength[(std::size_t) from];
        length[(std::size_t) to] = length[(std::size_t) from];
        gains[(std::size_t) (2 * to)] = gains[(std::size_t) (2 * from)];
        gains[(std::size_t) (2 * to + 1)] = gains[(std::size_t) (2 * from + 1)];
    }
};

// What a render pass reads of the memory: left + right per cell, with a guard cell at the end.
struct GrainMemoryView
{
    const float* sums;
    double writeHead;
    double lapStart; // writeHead - (writeHead mod length); exact in double for millennia of audio
    int64_t length;
};

namespace GrainRender
{
// Grain i adds into stripe i mod 4 of lanes (left, right pairs), so the vector and scalar
// renderers sum in the same order and agree bit for bit.
using Lanes = float[8];

// Renders one sample of every active grain into lanes and advances them. Returns whether
// any grain played its last sample (the caller retires those).
// windowPairs is HannWindow::pairs().
bool renderScalar (GrainVoices& voices, const GrainMemoryView& memory, const float* windowPairs, Lanes& lanes) noexcept;

// The same with AVX2, four grains at a time; only call it when avx2Available().
bool renderAvx2 (GrainVoices& voices, const GrainMemoryView& memory, const float* windowPairs, Lanes& lanes) noexcept;

bool avx2Available() noexcept;
} // namespace GrainRender
