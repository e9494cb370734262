#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

// Linear ramp towards a target over a fixed number of steps.
class LinearSmoother
{
public:
    explicit LinearSmoother (float initial = 0.0f) noexcept : current (initial), target (initial) {}

    void setRampLength (int steps) noexcept { rampLength = steps; }

    // Current and target become value, no ramp running.
    void setValue (float value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    // A target within float precision of the current one changes nothing, so a parameter
    // that stays put does not restart its ramp every block.
    void setTarget (float newTarget) noexcept
    {
        if (approximatelyEqual (newTarget, target))
            return;

        if (rampLength <= 0)
        {
            setValue (newTarget);
            return;
        }

        target = newTarget;
        remaining = rampLength;
        step = (target - current) / (float) rampLength;
    }

    float getNext() noexcept
    {
        if (remaining <= 0)
            return target;

        --remaining;
        current = remaining == 0 ? target : current + step;
        return current;
    }

    // getNext() for each of out[0..count).
    void fill (float* out, int count) noexcept
    {
        int i = 0;
        for (; i < count && remaining > 0; ++i)
            out[i] = getNext();
        std::fill (out + i, out + count, target);
    }

    float getTarget() const noexcept { return target; }
    float getCurrent() const noexcept { return remaining > 0 ? current : target; }
    bool isRamping() const noexcept { return remaining > 0; }

private:
    static bool approximatelyEqual (float a, float b) noexcept
    {
        const float diff = std::abs (a - b);
        return diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
    }

    float current;
    float target;
    float step = 0.0f;
    int remaining = 0;
    int rampLength = 0;
};
