#pragma once

// Counts heap allocations made by the calling thread between start() and stop(), through
// replaced global operator new. Other threads (the message thread, JUCE's timers) are not counted.
struct AllocationCounter
{
    static void start() noexcept;
    static void stop() noexcept;
    static int count() noexcept;
};
