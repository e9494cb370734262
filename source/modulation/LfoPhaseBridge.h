#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// Each LFO's display phase at the start of the last processed block, stamped with the
// millisecond clock of that block. Written by the audio thread, read by the editor.
struct LfoPhaseBridge
{
    static constexpr int numLfos = 4;

    // Stamps older than any real clock reading, so a bridge that never saw a block is stale.
    static constexpr double neverMs = -1.0e12;

    struct Entry
    {
        std::atomic<float> phase { 0.0f };
        std::atomic<double> timeMs { neverMs };
    };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<double>::is_always_lock_free);

    void publish (int lfoIndex, float phase, double nowMs) noexcept
    {
        auto& entry = entries[(std::size_t) lfoIndex];
        entry.phase.store (phase, std::memory_order_relaxed);
        entry.timeMs.store (nowMs, std::memory_order_relaxed);
    }

    std::array<Entry, numLfos> entries;
};

// Implemented by the processor so the editor can find the bridge from the parameter state.
class LfoPhaseSource
{
public:
    virtual ~LfoPhaseSource() = default;
    virtual LfoPhaseBridge* getLfoPhaseBridge() = 0;
};
