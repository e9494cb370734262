#pragma once

// A literal, unoptimised model of the grain engine: two separate memory channels, 64-bit
// modulo, a division per window lookup and a cosine for the pan. The engine's fast layout
// is held to it sample by sample.

#include "engine/GrainEngine.h"

#include <cmath>
#include <vector>

struct GrainReference
{
    std::vector<float> ch0, ch1;
    int memoryLength = 0;
    int memoryChannels = 0;
    int64_t writeHead = 0;
    std::vector<Grain> grains;
    double spawnCountdown = 0.0;
    double sampleRate = 0.0;
    juce::Random random;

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

            const double p = std::pow (2.0, s.fall * 24.0 / 12.0);
            double len = s.sizeMs * 0.001 * sampleRate;
            len = len < 2.0 ? 2.0 : std::min (len, memoryLength / 2.0);
            const double dmin = len * p + 4.0;
            const double dmax = std::max (memoryLength - len - 4.0, dmin + 1.0);
            const double range = dmax - dmin;
            const double base = std::min (std::max (0.02 * sampleRate, 0.2 * len), range);
            const double d = dmin + u1 * base + s.spray * u2 * (range - base);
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

        spawnCountdown += sampleRate / std::max ((double) s.density, 0.5) * (1.0 + 0.2 * (random.nextDouble() - 0.5));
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
            {
                g = grains.back();
                grains.pop_back();
            }
        }
    }

    void record (int channel, float value, float keep)
    {
        auto& c = cell (channel, writeHead % memoryLength);
        c = c * keep + value;
    }
};
