#pragma once

// A literal, unoptimised model of the grain engine: two separate memory channels, 64-bit
// modulo, a division per window lookup and a cosine for the pan. The engine's fast layout
// is held to it sample by sample.

#include "engine/GrainEngine.h"
#include "engine/HannWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The draws of the grain generator written out, so the model takes the same sequence as the
// engine's juce::Random from the same seed without calling it: a 48-bit linear congruential
// step whose bits 16 to 47 are the raw draw.
struct GrainDraws
{
    uint64_t seed = 1;

    void setSeed (int64_t newSeed) { seed = (uint64_t) newSeed; }

    uint32_t next()
    {
        seed = (seed * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        return (uint32_t) (seed >> 16);
    }

    // r / 2^32, in [0, 1).
    double nextDouble() { return (double) next() / 4294967296.0; }

    // r / 2^32 in float; rounding can reach 1, which is pulled just below it.
    float nextFloat()
    {
        const float f = (float) next() / 4294967296.0f;
        return f >= 1.0f ? 1.0f - 1.1920929e-7f : f;
    }
};

struct GrainReference
{
    std::vector<float> ch0, ch1;
    int memoryLength = 0;
    int memoryChannels = 0;
    int64_t writeHead = 0;
    std::vector<Grain> grains;
    double spawnCountdown = 0.0;
    double sampleRate = 0.0;
    // Per spawn: u1, u2 (doubles), u3 (float), u4 (float, only with two processed channels),
    // then the re-arm jitter (double); a spawn with the pool full takes only the jitter draw.
    GrainDraws random;

    void prepare (double fs, int length, int channels)
    {
        sampleRate = fs;
        memoryLength = length;
        memoryChannels = channels;
        ch0.assign ((size_t) length, 0.0f);
        ch1.assign ((size_t) length, 0.0f);
        writeHead = 0;
        grains.clear();
        spawnCountdown = 0.0;
    }

    // Memory reset: silence, write head at 0, no grains, the next grain due at once.
    void clear()
    {
        std::fill (ch0.begin(), ch0.end(), 0.0f);
        std::fill (ch1.begin(), ch1.end(), 0.0f);
        writeHead = 0;
        grains.clear();
        spawnCountdown = 0.0;
    }

    float& cell (int channel, int64_t index)
    {
        return (channel == 1 && memoryChannels == 2 ? ch1 : ch0)[(size_t) index];
    }

    void schedule (const GrainSettings& s, int processedChannels)
    {
        spawnCountdown -= 1.0;
        if (spawnCountdown > 0.0 || std::isnan (spawnCountdown))
            return;

        if (grains.size() < 512)
        {
            const double u1 = random.nextDouble();
            const double u2 = random.nextDouble();
            const float u3 = random.nextFloat();
            const float u4 = processedChannels > 1 ? random.nextFloat() : 0.0f;

            // u5 only with a pitch spread.
            const double u5 = s.pitchSpread > 0.0f ? random.nextDouble() : 0.5;
            double semitones = s.fall * 24.0;
            if (s.pitchSpread > 0.0f)
                semitones += (2.0 * u5 - 1.0) * s.pitchSpread;
            if (s.scaleNotes != 0)
                semitones = nearestNote (semitones, s.scaleNotes);
            const double p = std::pow (2.0, semitones / 12.0);
            double len = s.sizeMs * 0.001 * sampleRate;
            len = len < 2.0 ? 2.0 : std::min (len, memoryLength / 2.0);
            const double dmin = len * p + 4.0;
            const double dmax = std::max (memoryLength - len - 4.0, dmin + 1.0);
            const double range = dmax - dmin;
            const double base = std::min (std::max (0.02 * sampleRate, 0.2 * len), range);
            double d = dmin + u1 * base + s.spray * u2 * (range - base);
            if (s.syncStep > 0.0)
            {
                // A whole number of steps back, at least one, within the allowed range.
                double k = std::round (d / s.syncStep);
                const double fewest = std::max (1.0, std::ceil (dmin / s.syncStep));
                const double most = std::floor (dmax / s.syncStep);
                if (fewest <= most)
                    d = std::min (std::max (k, fewest), most) * s.syncStep;
            }
            const double start = (double) writeHead - d;

            Grain g;
            g.reversed = s.reverse > u3;
            const double theta = processedChannels == 1 ? juce::MathConstants<double>::pi / 4.0
                                                        : u4 * juce::MathConstants<double>::pi / 2.0;
            g.gainL = (float) std::cos (theta);
            g.gainR = (float) std::sin (theta);
            g.length = std::max (len, 2.0);
            g.increment = std::max (p, 0.001);
            g.age = 0.0;
            g.position = g.reversed ? start + g.increment * g.length : start;
            grains.push_back (g);
        }

        if (s.syncStep > 0.0)
            spawnCountdown += s.syncStep;
        else
            spawnCountdown += sampleRate / std::max ((double) s.density, 0.5) * (1.0 + 0.2 * (random.nextDouble() - 0.5));
    }

    // The scale's note nearest to a shift, trying every note of the octaves around it.
    static double nearestNote (double semitones, unsigned notes)
    {
        double best = semitones, bestDistance = 1.0e300;
        for (int octave = -4; octave <= 4; ++octave)
            for (int n = 0; n < 12; ++n)
                if (notes & (1u << n))
                {
                    const double candidate = 12.0 * (std::floor (semitones / 12.0) + octave) + n;
                    if (std::abs (candidate - semitones) < bestDistance)
                    {
                        best = candidate;
                        bestDistance = std::abs (candidate - semitones);
                    }
                }
        return best;
    }

    void render (float& sumL, float& sumR)
    {
        const auto& table = HannWindow::table();
        sumL = sumR = 0.0f;
        for (size_t i = 0; i < grains.size();)
        {
            auto& g = grains[i];
            const double q = std::min ((double) writeHead, g.position);
            const double k = std::floor (q);
            const float f = (float) (q - k);
            int64_t a = (int64_t) k % memoryLength;
            if (a < 0)
                a += memoryLength;
            const int64_t b = a + 1 == memoryLength ? 0 : a + 1;

            const float sL = cell (0, a) + (cell (0, b) - cell (0, a)) * f;
            const float sR = cell (1, a) + (cell (1, b) - cell (1, a)) * f;
            const float t = (float) (g.age / g.length) * 1024.0f;
            const int j = std::clamp ((int) t, 0, 1023);
            const float w = table[(size_t) j] + (table[(size_t) j + 1] - table[(size_t) j]) * std::clamp (t - (float) j, 0.0f, 1.0f);
            const float m = 0.5f * (sL + sR) * w;
            sumL += m * g.gainL;
            sumR += m * g.gainR;

            g.position += g.reversed ? -g.increment : g.increment;
            g.age += 1.0;
            if (g.length > g.age)
                ++i;
            else
                grains.erase (grains.begin() + (std::ptrdiff_t) i);
        }
    }

    // write: 1 records, 0 (frozen) leaves the cell, between them the two cross-fade.
    void record (int channel, float value, float keep, float write = 1.0f)
    {
        auto& c = cell (channel, writeHead % memoryLength);
        c = c * ((1.0f - write) + write * keep) + write * value;
    }
};
