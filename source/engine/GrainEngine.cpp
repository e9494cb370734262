#include "engine/GrainEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double halfPi = 1.5707963267948966;

// Read margin behind the write head, in samples, for the interpolation.
constexpr double writeHeadMargin = 4.0;
// Even at spray 0 grains scatter over 20 ms or a fifth of a grain.
constexpr double baseScatterSeconds = 0.02;
constexpr double baseScatterOfLength = 0.2;
// Each spawn interval is jittered by +-10 %.
constexpr double spawnJitter = 0.2;
constexpr float slowestDensity = 0.5f;
constexpr double minimumIncrement = 0.001;
constexpr double minimumLength = 2.0;
} // namespace

GrainEngine::GrainEngine()
    : window (HannWindow::table().data())
{
    for (auto& v : voices)
        v = { 0.0, 1.0, 0.0, 1.0, 1.0, 0.7071f, 0.7071f };
}

void GrainEngine::prepare (double newSampleRate, int memoryLength, int memoryChannels)
{
    sampleRate = newSampleRate;
    memory.prepare (memoryLength, memoryChannels);
    clear();
}

void GrainEngine::clear() noexcept
{
    memory.clear();
    grainCount = 0;
    spawnCountdown = 0.0;
}

void GrainEngine::schedule (const GrainSettings& settings, int processedChannels) noexcept
{
    if (! memory.hasStorage())
        return;

    spawnCountdown -= 1.0;
    if (spawnCountdown > 0.0 || std::isnan (spawnCountdown))
        return;

    if (grainCount < maxGrains)
        startGrain (settings, processedChannels);

    // Written so that a NaN density falls back to the slowest rate instead of a NaN countdown
    // that would stop spawning for good.
    const float density = settings.density > slowestDensity ? settings.density : slowestDensity;
    const double interval = sampleRate / (double) density;
    spawnCountdown += interval * (1.0 + spawnJitter * (random.nextDouble() - 0.5));
}

void GrainEngine::startGrain (const GrainSettings& settings, int processedChannels) noexcept
{
    const double u1 = random.nextDouble();
    const double u2 = random.nextDouble();
    const float u3 = random.nextFloat();
    const float u4 = processedChannels > 1 ? random.nextFloat() : 0.0f;

    const double memoryLength = (double) memory.getLength();
    const double pitch = std::pow (2.0, (double) settings.fall * 24.0 / 12.0);

    double len = (double) settings.sizeMs * 0.001 * sampleRate;
    if (len < minimumLength)
        len = minimumLength;
    else
        len = std::min (len, 0.5 * memoryLength);

    const double minDistance = len * pitch + writeHeadMargin;
    const double maxDistance = std::max (memoryLength - len - writeHeadMargin, minDistance + 1.0);
    const double range = maxDistance - minDistance;
    const double base = std::min (std::max (baseScatterSeconds * sampleRate, baseScatterOfLength * len), range);
    const double distance = minDistance + u1 * base + (double) settings.spray * u2 * (range - base);
    const double start = (double) memory.getWriteHead() - distance;

    const bool reversed = settings.reverse > u3;
    const float angle = processedChannels > 1 ? u4 * (float) halfPi : (float) (halfPi * 0.5);

    Grain grain;
    grain.length = std::max (len, minimumLength);
    grain.increment = std::max (pitch, minimumIncrement);
    grain.reversed = reversed;
    grain.age = 0.0;
    grain.position = reversed ? start + grain.increment * grain.length : start;
    grain.gainL = std::cos (angle);
    grain.gainR = std::sin (angle);

    // A non-finite control would make a grain that reads nowhere; drop it instead.
    if (std::isfinite (grain.position) && std::isfinite (grain.length) && std::isfinite (grain.increment))
        addGrain (grain);
}

void GrainEngine::addGrain (const Grain& grain) noexcept
{
    if (grainCount >= maxGrains)
        return;

    voices[(size_t) grainCount++] = { grain.position,
                                      grain.reversed ? -grain.increment : grain.increment,
                                      grain.age,
                                      1.0 / grain.length,
                                      grain.length,
                                      grain.gainL,
                                      grain.gainR };
}

Grain GrainEngine::getGrain (int index) const noexcept
{
    const auto& v = voices[(size_t) index];
    Grain g;
    g.position = v.position;
    g.increment = std::abs (v.step);
    g.reversed = v.step < 0.0;
    g.age = v.age;
    g.length = v.length;
    g.gainL = v.gainL;
    g.gainR = v.gainR;
    return g;
}

void GrainEngine::render (float& sumL, float& sumR) noexcept
{
    float accL = 0.0f, accR = 0.0f;
    if (! memory.hasStorage())
        grainCount = 0;

    const double writeHead = (double) memory.getWriteHead();
    const int64_t lapStart = memory.getLapStart();
    const int64_t length = memory.getLength();
    const float* frames = memory.frames();
    const float* table = window;

    for (int i = 0; i < grainCount;)
    {
        auto& v = voices[(size_t) i];

        const double q = v.position < writeHead ? v.position : writeHead;
        int64_t k = (int64_t) q;
        if ((double) k > q) // floor without a library call
            --k;
        const float f = (float) (q - (double) k);

        // Reads lie less than one lap behind the write head, so one add wraps them; the
        // division is only a safety net for positions outside that.
        int64_t cell = k - lapStart;
        if (cell < 0)
            cell += length;
        if ((uint64_t) cell >= (uint64_t) length)
        {
            cell = k % length;
            if (cell < 0)
                cell += length;
        }

        const float* frame = frames + 2 * cell;
        const float sL = frame[0] + (frame[2] - frame[0]) * f;
        const float sR = frame[1] + (frame[3] - frame[1]) * f;

        const float t = (float) (v.age * v.invLength) * (float) HannWindow::segments;
        const int j = std::clamp ((int) t, 0, HannWindow::segments - 1);
        const float between = std::clamp (t - (float) j, 0.0f, 1.0f);
        const float w = table[j] + (table[j + 1] - table[j]) * between;

        const float m = 0.5f * (sL + sR) * w;
        accL += m * v.gainL;
        accR += m * v.gainR;

        v.position += v.step;
        v.age += 1.0;

        if (v.length > v.age)
            ++i;
        else
            v = voices[(size_t) --grainCount]; // swap-with-last; visit this slot again
    }

    sumL = accL;
    sumR = accR;
}
