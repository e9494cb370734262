#pragma once

#include "vocabulary/ChoiceLists.h"

#include <atomic>

// Tempo-sync divisions: the table of ChoiceLists::lfoDivisions read at audio rate.
namespace LfoDivisions
{
constexpr int numDivisions = (int) ChoiceLists::lfoDivisions.size();

// Cycle length in beats for a raw "Div" parameter value, truncated and clamped to the table.
float beatsForIndex (float rawDivision) noexcept;
} // namespace LfoDivisions

// Process-wide last host tempo in beats per minute (120 until a host reports one).
// Written by every instance's audio thread, read by the editors' LFO previews.
namespace HostTempo
{
std::atomic<double>& value() noexcept;
} // namespace HostTempo
