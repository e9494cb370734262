/*
 * Fills one frame of the grains per block while a view shows, and hands the view the newest
 * finished frame. The writer swaps its buffer's index with the shared one once the frame is
 * complete, and the reader swaps in its own index when the fresh bit is set. The three indices
 * stay distinct, so neither side touches a buffer the other is using.
 */
#include "plugin/MemoryViewPublisher.h"

#include "engine/MemoryPeaks.h"

#include <cmath>

static_assert (MemoryViewSource::numColumns == MemoryPeaks::numColumns);
static_assert (MemoryViewFrame::maxGrains >= GrainEngine::maxGrains);

void MemoryViewPublisher::publish() noexcept
{
    if (! isViewShowing())
        return;

    const auto& grains = engine.getGrains();
    const auto& memory = grains.getMemory();
    if (! memory.hasStorage())
        return;

    auto& frame = frames[(size_t) writing];
    // Counted from the write head's lap, so a place needs no division or remainder.
    const double lapStart = (double) memory.getLapStart();
    const double perCell = 1.0 / (double) memory.getLength();
    // Position 900 with lap start 1000 and length 500 is -0.2 laps; floor gives -1, so the place
    // is 0.8.
    const auto placeOf = [lapStart, perCell] (double position) {
        const double laps = (position - lapStart) * perCell;
        return (float) (laps - std::floor (laps));
    };

    frame.valid = true;
    frame.writePlace = placeOf ((double) memory.getWriteHead());
    frame.frozen = engine.isFrozen();
    frame.numGrains = grains.getGrainCount();
    for (int i = 0; i < frame.numGrains; ++i)
    {
        const auto g = grains.getGrain (i);
        auto& mark = frame.grains[(size_t) i];
        mark.place = placeOf (g.position);
        mark.age = (float) (g.age / g.length);
        mark.right = g.gainR * g.gainR; // sin squared of the pan angle
        mark.reversed = g.reversed;
    }

    writing = newest.exchange (writing | freshBit, std::memory_order_acq_rel) & ~freshBit;
}

const MemoryViewFrame& MemoryViewPublisher::latestFrame() noexcept
{
    // Without the fresh bit a swap would bring back an older frame, so the reader keeps its own.
    if ((newest.load (std::memory_order_relaxed) & freshBit) != 0)
        reading = newest.exchange (reading, std::memory_order_acq_rel) & ~freshBit;
    return frames[(size_t) reading];
}

float MemoryViewPublisher::columnPeak (int column) const noexcept
{
    if (column < 0 || column >= numColumns)
        return 0.0f;
    return engine.getGrains().getMemory().getPeaks().peak (column);
}
