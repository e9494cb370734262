#include "vocabulary/SettledValues.h"

#include "vocabulary/StateIds.h"

#include <cmath>

namespace SettledValues
{
namespace
{
// Every float of every range in the layout settles within five round trips; the limit only
// guards against a range that would cycle instead.
constexpr int maxRoundTrips = 16;
} // namespace

float settle (const juce::RangedAudioParameter& param, float value)
{
    if (! std::isfinite (value))
        return value;

    for (int i = 0; i < maxRoundTrips; ++i)
    {
        const auto next = param.convertFrom0to1 (param.convertTo0to1 (value));

        if (next == value)
            break;

        value = next;
    }

    return value;
}

void settleParameterValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : state)
    {
        if (! child.hasType (StateIds::param) || ! child.hasProperty (StateIds::paramValue))
            continue;

        if (const auto* param = apvts.getParameter (child.getProperty (StateIds::paramId).toString()))
        {
            // Compared as floats, the way JUCE reads the value.
            const auto stored = (float) child.getProperty (StateIds::paramValue);
            const auto settled = settle (*param, stored);

            if (std::isfinite (stored) && settled != stored)
                child.setProperty (StateIds::paramValue, settled, nullptr);
        }
    }
}
} // namespace SettledValues
