#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The twelve parameters an LFO can modulate. The position in the list is the
// assignable index that the engine caches and the modulation snapshot use.
namespace AssignableParams
{
// Positions in all(), for code that needs one parameter's value by name at audio rate.
enum class Row : int
{
    size,
    density,
    spray,
    regen,
    blend,
    reverse,
    feedbackMode,
    damp,
    drive,
    fall,
    contentionMode,
    level,
    count
};

constexpr int count = (int) Row::count;

struct Entry
{
    juce::String id;
    juce::String label;
};

const std::vector<Entry>& all();

// Position of a parameter in all(), or -1 when it cannot be modulated.
int indexOf (const juce::String& paramID);
} // namespace AssignableParams
