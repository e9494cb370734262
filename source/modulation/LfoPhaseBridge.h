#pragma once

#include "vocabulary/ParamIDs.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>

// Each LFO's display phase at the start of the last processed block, stamped with the
// millisecond clock of that block. Written by the audio thread, read by the editor.
struct LfoPhaseBridge
{
    static constexpr int numLfos = ParamIDs::numLfos;

    // Stamps older than any real clock reading, so a bridge that never saw a block is stale.
    static constexpr double neverMs = -1.0e12;

    struct Entry
    {
        std::atomic<float> phase { 0.0f };
        std::atomic<double> timeMs { neverMs };
    };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<double>::is_always_lock_free);

    using Clock = std::function<double()>;

    // The one clock both sides read: the audio thread stamps each block with it and the editor
    // judges a stamp's age by it. Tests replace it to set the time; replace it only while no
    // block is being processed. Whatever it is must not allocate, lock or block.
    Clock clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    double nowMs() const
    {
        return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes();
    }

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
