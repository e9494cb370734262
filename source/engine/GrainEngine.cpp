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
    : window (HannWindow::pairs().data()),
      vectorised (GrainRender::avx2Available())
{
    voices.step.fill (1.0);
    voices.invLength.fill (1.0);
    voices.length.fill (1.0);
    voices.gains.fill (0.7071f);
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
    voices.count = 0;
    spawnCountdown = 0.0;
}

void GrainEngine::schedule (const GrainSettings& settings, int processedChannels) noexcept
{
    if (! memory.hasStorage())
        return;

    spawnCountdown -= 1.0;
    if (spawnCountdown > 0.0 || std::isnan (spawnCountdown))
        return;

    if (voices.count < maxGrains)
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

    addGrain (grain);
}

void GrainEngine::addGrain (const Grain& grain) noexcept
{
    // A non-finite control would make a grain that reads nowhere; it is dropped instead.
    if (voices.count >= maxGrains || ! std::isfinite (grain.position) || ! std::isfinite (grain.length)
        || ! std::isfinite (grain.increment) || ! std::isfinite (grain.age))
        return;

    const auto i = (size_t) voices.count++;
    voices.position[i] = grain.position;
    voices.step[i] = grain.reversed ? -grain.increment : grain.increment;
    voices.age[i] = grain.age;
    voices.invLength[i] = 1.0 / grain.length;
    voices.length[i] = grain.length;
    voices.gains[2 * i] = grain.gainL;
    voices.gains[2 * i + 1] = grain.gainR;
}

Grain GrainEngine::getGrain (int index) const noexcept
{
    const auto i = (size_t) index;
    Grain g;
    g.position = voices.position[i];
    g.increment = std::abs (voices.step[i]);
    g.reversed = voices.step[i] < 0.0;
    g.age = voices.age[i];
    g.length = voices.length[i];
    g.gainL = voices.gains[2 * i];
    g.gainR = voices.gains[2 * i + 1];
    return g;
}

void GrainEngine::render (float& sumL, float& sumR) noexcept
{
    sumL = sumR = 0.0f;
    if (! memory.hasStorage())
    {
        voices.count = 0;
        return;
    }

    const GrainMemoryView view { memory.channelSums(), (double) memory.getWriteHead(), (double) memory.getLapStart(),
                                 (int64_t) memory.getLength() };
    GrainRender::Lanes lanes {};
    const bool anyFinished = vectorised ? GrainRender::renderAvx2 (voices, view, window, lanes)
                                        : GrainRender::renderScalar (voices, view, window, lanes);
    sumL = (lanes[0] + lanes[2]) + (lanes[4] + lanes[6]);
    sumR = (lanes[1] + lanes[3]) + (lanes[5] + lanes[7]);

    // A grain that played its last sample is retired: the last active grain takes its slot,
    // and that slot is checked again.
    if (anyFinished)
    {
        for (int i = 0; i < voices.count;)
        {
            if (voices.length[(size_t) i] > voices.age[(size_t) i])
                ++i;
            else
                voices.move (--voices.count, i);
        }
    }
}
