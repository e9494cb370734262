#pragma once

#include "modulation/RandomSteps.h"
#include "vocabulary/ChoiceLists.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Waveform maths shared by the audio-thread LFOs and the editor's preview, so both
// draw exactly the same curve.
namespace LfoShapes
{
// The shapes' numbers are the "Shape" choices.
using Shape = ChoiceLists::LfoShape;
using ChoiceLists::ramp;
using ChoiceLists::random;
using ChoiceLists::sine;
using ChoiceLists::square;
using ChoiceLists::triangle;

// Smallest cycle length in beats, so a synced rate stays finite.
constexpr double minBeats = 1.0e-6;

// Lag below this magnitude leaves the phase unwarped.
constexpr float minLag = 1.0e-4f;

// New chaos noise points per second.
constexpr double chaosPointsPerSecond = 11.0;

inline double frac (double x) noexcept { return x - std::floor (x); }
inline float frac (float x) noexcept { return x - std::floor (x); }

// Positive lag holds the cycle back at its start and hurries it at the end: x^(2^(2.5 lag)).
inline float warp (float phase, float lag) noexcept
{
    auto x = frac (phase);
    const auto g = juce::jlimit (-1.0f, 1.0f, lag);
    if (std::abs (g) >= minLag)
        x = std::pow (x, std::exp2 (2.5f * g));
    return x;
}

// Smoothstep glide through the 16 steps; the last step glides into the first.
inline float randomStepValue (float x, const RandomSteps::Table& steps) noexcept
{
    constexpr auto numSteps = (int) std::tuple_size_v<RandomSteps::Table>;
    const auto y = (float) numSteps * frac (x);
    const auto i = juce::jlimit (0, numSteps - 1, (int) std::floor (y));
    const auto j = (i + 1) % numSteps;
    const auto t = y - (float) i;
    const auto s = t * t * (3.0f - 2.0f * t);
    return steps[(size_t) i] + (steps[(size_t) j] - steps[(size_t) i]) * s;
}

// Value of a shape at warped phase x; any shape index outside 0..3 plays the steps.
inline float evaluate (int shape, float x, const RandomSteps::Table& steps) noexcept
{
    switch (shape)
    {
        case sine:
            return std::sin (juce::MathConstants<float>::twoPi * x);
        case triangle:
            if (x < 0.25f)
                return 4.0f * x;
            if (x < 0.75f)
                return 2.0f - 4.0f * x;
            return 4.0f * x - 4.0f;
        case ramp:
            return 2.0f * frac (x + 0.5f) - 1.0f;
        case square:
            return x < 0.5f ? 1.0f : -1.0f;
        default:
            return randomStepValue (x, steps);
    }
}

// lowbias32 integer hash scaled to [-1, 1).
inline float hashToSigned (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // The low 24 bits times 2^-23, shifted down by one.
    return (float) (x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

// Value noise over tau with one random point per unit, independent per LFO number.
inline float chaosNoise (double tau, int lfoNumber) noexcept
{
    const auto floorTau = std::floor (tau);
    // Only the low 32 bits of the cell index matter: the hash wraps anyway.
    const auto cell = (std::uint32_t) (std::uint64_t) (std::int64_t) floorTau;
    const auto f = (float) (tau - floorTau);
    const auto seed = ((std::uint32_t) lfoNumber * 0x9E3779B9u) ^ 0x5BD1E995u;
    const auto a = hashToSigned (cell * 0x9E3779B1u + seed);
    const auto b = hashToSigned ((cell + 1u) * 0x9E3779B1u + seed);
    return a + (b - a) * f * f * (3.0f - 2.0f * f);
}

// Adds the chaos wobble; only then is the value clamped to [-1, 1].
inline float applyChaos (float value, float chaos, double tau, int lfoNumber) noexcept
{
    if (! (chaos > 0.0f))
        return value;
    return juce::jlimit (-1.0f, 1.0f, value + chaos * chaosNoise (tau, lfoNumber));
}

// Rate in Hz: the free rate, or one cycle per division at the given tempo.
inline double rateHz (float freeRate, bool synced, double beats, double bpm) noexcept
{
    if (! synced)
        return (double) freeRate;
    return (bpm / 60.0) / std::max (beats, minBeats);
}
} // namespace LfoShapes
