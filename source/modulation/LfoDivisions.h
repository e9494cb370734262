#pragma once

#include <array>
#include <atomic>

// Tempo-sync divisions: the label the editor shows and the cycle length in quarter notes.
namespace LfoDivisions
{
struct Division
{
    const char* label;
    float beats;
};

constexpr int numDivisions = 12;

const std::array<Division, numDivisions>& all();

// Cycle length in beats for a raw "Div" parameter value, truncated and clamped to the table.
float beatsForIndex (float rawDivision) noexcept;
} // namespace LfoDivisions

// Process-wide last host tempo in beats per minute (120 until a host reports one).
// Written by every instance's audio thread, read by the editors' LFO previews.
namespace HostTempo
{
std::atomic<double>& value() noexcept;
} // namespace HostTempo
