#pragma once

#include <array>
#include <cstddef>

// The active grains as parallel arrays.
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
    std::array<int, capacity> remaining {};                // samples still to play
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
        remaining[(std::size_t) to] = remaining[(std::size_t) from];
    }
};
