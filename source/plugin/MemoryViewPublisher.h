#pragma once

#include "editor/MemoryViewSource.h"
#include "engine/BlockPipeline.h"

#include <array>
#include <atomic>

// Hands the editor's memory view what the engine is doing without a lock: the memory's outline
// straight from the engine's peaks, and a frame of the grains per block through three buffers
// (the audio thread fills one, the view reads another, the third holds the newest).
class MemoryViewPublisher final : public MemoryViewSource
{
public:
    explicit MemoryViewPublisher (const BlockPipeline& pipeline) noexcept : engine (pipeline) {}

    // Audio thread, after a block: a frame of the grains while a view shows; nothing otherwise.
    void publish() noexcept;

    void setViewShowing (bool showing) noexcept override { showing_.store (showing, std::memory_order_relaxed); }
    bool isViewShowing() const noexcept { return showing_.load (std::memory_order_relaxed); }
    const MemoryViewFrame& latestFrame() noexcept override;
    float columnPeak (int column) const noexcept override;

private:
    static constexpr int freshBit = 4;

    const BlockPipeline& engine;
    std::atomic<bool> showing_ { false };
    std::array<MemoryViewFrame, 3> frames {};
    int writing = 0;
    int reading = 1;
    std::atomic<int> newest { 2 }; // an index, with freshBit while the reader has not taken it
};
