/*
 * Builds the Hann window once, on the first call to table(), and gives every caller a reference to
 * that same array.
 */
#include "engine/HannWindow.h"

#include <cmath>

namespace HannWindow
{
const std::array<float, segments + 1>& table()
{
    static const auto window = [] {
        std::array<float, segments + 1> t {};
        for (int i = 0; i < segments; ++i)
            t[(size_t) i] = (float) (0.5 - 0.5 * std::cos (6.283185307179586 * i / segments));
        t[segments] = 0.0f;
        return t;
    }();
    return window;
}
} // namespace HannWindow
