#pragma once

#include <array>

namespace HannWindow
{
constexpr int segments = 1024;

// Process-wide Hann table: entry i = 0.5 - 0.5 cos (2 pi i / 1024) for i < 1024, entry 1024 = 0,
// so linear interpolation between entries j and j + 1 never reads past the end.
const std::array<float, segments + 1>& table();
} // namespace HannWindow
