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

const std::array<float, 2 * segments>& pairs()
{
    static const auto interleaved = [] {
        const auto& t = table();
        std::array<float, 2 * segments> p {};
        for (size_t j = 0; j < (size_t) segments; ++j)
        {
            p[2 * j] = t[j];
            p[2 * j + 1] = t[j + 1] - t[j];
        }
        return p;
    }();
    return interleaved;
}
} // namespace HannWindow
