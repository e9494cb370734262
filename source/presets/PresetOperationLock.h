#pragma once

#include <juce_core/juce_core.h>

// Runs preset operations and host restores one at a time, each from start to end, whatever
// thread it comes from (a host may restore its state on any thread). Re-entrant: an operation
// may run others inside it.
class PresetOperationLock
{
public:
    template <typename Operation>
    auto run (Operation&& operation)
    {
        const juce::ScopedLock sl (lock);
        return operation();
    }

private:
    juce::CriticalSection lock;
};
