#include "engine/GrainEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
// Below this memory length (sample rates under about 800 Hz) every stretch is one sample.
constexpr int minimumBlockMemory = 4096;
// Below this every whole number of samples subtracts from the spawn countdown exactly.
constexpr double exactCountdown = 4503599627370496.0; // 2^52

} // namespace

GrainEngine::GrainEngine()
    : renderRun (GrainKernels::best())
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
    renderOrderValid = false;
    spawnCountdown = 0.0;
    startsAt.fill (0);
    waits.fill (false);
    deferredCount = 0;
    firstStartedWithin = maxGrains;
    scheduledAhead = 0;
}

void GrainEngine::schedule (const GrainSettings& settings, int processedChannels) noexcept
{
    if (! memory.hasStorage())
        return;

    spawnCountdown -= 1.0;
    if (spawnCountdown > 0.0 || std::isnan (spawnCountdown))
        return;

    startDueGrain (settings, processedChannels, 0);
}

void GrainEngine::startDueGrain (const GrainSettings& settings, int processedChannels, int headAdvance) noexcept
{
    if (voices.count < maxGrains)
        startGrain (settings, processedChannels, headAdvance);

    // On the tempo grid the next grain is a step away, with no jitter.
    if (settings.syncStep > 0.0)
    {
        spawnCountdown += settings.syncStep;
        return;
    }

    // Written so that a NaN density falls back to the slowest rate instead of a NaN countdown
    // that would stop spawning for good.
    const float density = settings.density > slowestDensity ? settings.density : slowestDensity;
    const double interval = sampleRate / (double) density;
    spawnCountdown += interval * (1.0 + spawnJitter * (random.nextDouble() - 0.5));
}

// Below 2^52 every whole number of samples subtracts from the countdown exactly, so one
// subtraction gives what one a sample would.
void GrainEngine::countDown (int samples) noexcept
{
    if (spawnCountdown < exactCountdown)
        spawnCountdown -= (double) samples;
    else
        for (int k = 0; k < samples; ++k)
            spawnCountdown -= 1.0;
}

// Samples after a stretch's first, scheduled ahead of its render: none of them is due.
void GrainEngine::scheduleAhead (int samples) noexcept
{
    countDown (samples);
    scheduledAhead += samples;
}

int GrainEngine::startDueGrains (int from, int to, int stretchLength, const GrainSettings& settings, int processedChannels,
                                 int recordedBefore, bool recording) noexcept
{
    if (! memory.hasStorage())
        return stretchLength;

    const int first = from;
    while (from < to)
    {
        // The countdown, less one a sample from `from` on, reaches 0 on sample from + ceil (countdown) - 1.
        if (! (spawnCountdown <= (double) (to - from)))
        {
            scheduleAhead (to - from);
            return stretchLength;
        }
        const int due = spawnCountdown <= 1.0 ? from : from + (int) std::ceil (spawnCountdown) - 1;
        scheduleAhead (due - from);

        // With the pool full, grains that finish before `due` make room: the next stretch
        // starts there, after they are retired. Without such grains the pool is full on `due`
        // whatever the stretches, and the grain is dropped here as it would be there.
        if (voices.count >= maxGrains && anyFinishesBefore (due))
            return due;

        const int before = voices.count;
        const double countdownBefore = spawnCountdown;
        const auto seed = random.getSeed();
        const bool orderWasValid = renderOrderValid;
        // The write head as it will stand on `due`.
        const int headAdvance = recordedBefore + (recording ? due - first : 0);
        spawnCountdown -= 1.0;
        startDueGrain (settings, processedChannels, headAdvance);
        if (voices.count > before)
        {
            const auto g = (size_t) before;
            const int count = stretchLength - due;
            const double length = (double) memory.getLength();
            const double head = (double) memory.getWriteHead();
            const double headThen = head + (double) headAdvance;
            const bool reversed = voices.step[g] < 0.0;
            // Grains are summed forward ones first, each kind in the order they started, so a
            // reversed grain joins the grains rendered together only while none waits.
            if ((deferredCount == 0 || ! reversed) && readsOnly (g, count, head - 2.0, head + (double) stretchLength + 1.0 - length))
            {
                startsAt[g] = due;
            }
            else if (reversed && deferredCount < maxDeferred
                     && readsOnly (g, count, headThen - 2.0, headThen + (double) count + 1.0 - length))
            {
                // It reads what the stretch records before it starts: rendered once that is recorded.
                startsAt[g] = due;
                waits[g] = true;
                deferred[(size_t) deferredCount++] = before;
            }
            else
            {
                // It starts the next stretch instead, drawn again there.
                voices.count = before;
                spawnCountdown = countdownBefore;
                random.setSeed (seed);
                renderOrderValid = orderWasValid;
                return due;
            }
            firstStartedWithin = std::min (firstStartedWithin, before);
        }
        ++scheduledAhead;
        from = due + 1;
    }
    return stretchLength;
}

// Whether a grain of the stretch plays its last sample before sample `due`.
bool GrainEngine::anyFinishesBefore (int due) const noexcept
{
    for (int i = 0; i < voices.count; ++i)
        if (startsAt[(size_t) i] + voices.remaining[(size_t) i] <= due)
            return true;
    return false;
}

// What blockLength asks of every grain, for grain g's next count samples: its positions lie in
// [oldest, newest], and it moves well under a lap.
bool GrainEngine::readsOnly (size_t g, int count, double newest, double oldest) const noexcept
{
    const double p = voices.position[g];
    const double s = voices.step[g];
    const int r = std::min (count, voices.remaining[g]);
    const double last = p + (double) (r - 1) * s;
    return std::abs (s) * (double) r <= 0.25 * (double) memory.getLength() && std::max (p, last) <= newest
        && std::min (p, last) >= oldest;
}

void GrainEngine::startGrain (const GrainSettings& settings, int processedChannels, int headAdvance) noexcept
{
    const double u1 = random.nextDouble();
    const double u2 = random.nextDouble();
    const float u3 = random.nextFloat();
    const float u4 = processedChannels > 1 ? random.nextFloat() : 0.0f;

    // Drawn only with a spread, so the sequence without one is what it always was.
    const double u5 = settings.pitchSpread > 0.0f ? random.nextDouble() : 0.5;

    const double memoryLength = (double) memory.getLength();
    double semitones = (double) settings.fall * 24.0;
    if (settings.pitchSpread > 0.0f)
        semitones += (2.0 * u5 - 1.0) * (double) settings.pitchSpread;
    if (settings.scaleNotes != 0)
        semitones = snapToScale (semitones, settings.scaleNotes);
    const double pitch = std::pow (2.0, semitones / 12.0);

    double len = (double) settings.sizeMs * 0.001 * sampleRate;
    if (len < minimumLength)
        len = minimumLength;
    else
        len = std::min (len, 0.5 * memoryLength);

    const double minDistance = len * pitch + writeHeadMargin;
    const double maxDistance = std::max (memoryLength - len - writeHeadMargin, minDistance + 1.0);
    const double range = maxDistance - minDistance;
    const double base = std::min (std::max (baseScatterSeconds * sampleRate, baseScatterOfLength * len), range);
    double distance = minDistance + u1 * base + (double) settings.spray * u2 * (range - base);

    // On the tempo grid a grain replays what was a whole number of steps ago, so its repeats
    // fall in time. A step that fits nowhere in the allowed range leaves the distance as drawn.
    if (settings.syncStep > 0.0)
    {
        const double step = settings.syncStep;
        const double fewest = std::max (1.0, std::ceil (minDistance / step));
        const double most = std::floor (maxDistance / step);
        if (fewest <= most)
            distance = std::clamp (std::round (distance / step), fewest, most) * step;
    }
    const double start = (double) (memory.getWriteHead() + headAdvance) - distance;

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

double GrainEngine::snapToScale (double semitones, unsigned scaleNotes) noexcept
{
    const double octave = std::floor (semitones / 12.0);
    double best = semitones;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int o = -1; o <= 1; ++o)
        for (int note = 0; note < 12; ++note)
            if ((scaleNotes >> note) & 1u)
            {
                const double candidate = 12.0 * (octave + (double) o) + (double) note;
                const double d = std::abs (candidate - semitones);
                if (d < bestDistance)
                {
                    best = candidate;
                    bestDistance = d;
                }
            }
    return best;
}

void GrainEngine::addGrain (const Grain& grain) noexcept
{
    // A non-finite control would make a grain that reads nowhere; it is dropped instead.
    if (voices.count >= maxGrains || ! std::isfinite (grain.position) || ! std::isfinite (grain.length)
        || ! std::isfinite (grain.increment) || ! std::isfinite (grain.age))
        return;

    const auto i = (size_t) voices.count++;
    renderOrderValid = false;
    voices.position[i] = grain.position;
    voices.step[i] = grain.reversed ? -grain.increment : grain.increment;
    voices.age[i] = grain.age;
    voices.invLength[i] = 1.0 / grain.length;
    voices.length[i] = grain.length;
    voices.gains[2 * i] = grain.gainL;
    voices.gains[2 * i + 1] = grain.gainR;
    voices.remaining[i] = remainingSamples (i);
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

// A grain that played its last sample is retired; the others keep their order, the order they
// started in. Grains are summed in an order built from it, so when a stretch ends and the
// finished grains go does not change the rounding: the sound does not depend on how blocks cut
// the stretches.
void GrainEngine::retireFinished() noexcept
{
    int kept = 0;
    for (int i = 0; i < voices.count; ++i)
    {
        if (voices.remaining[(size_t) i] > 0 && voices.length[(size_t) i] > voices.age[(size_t) i])
        {
            if (kept != i)
                voices.move (i, kept);
            ++kept;
        }
    }
    voices.count = kept;
    renderOrderValid = false;
}

// Samples the grain still plays, this one included: it is retired after the sample that takes
// its age to its length. Counted once, when it starts, and counted down as it plays; ages
// advance by whole samples, so the count stays what this would give at any later age. Grains
// of more than a billion samples (hours) end there.
int GrainEngine::remainingSamples (size_t i) const noexcept
{
    constexpr int most = 1000000000;
    const double age = voices.age[i];
    const double length = voices.length[i];
    const double left = std::min (length - age, (double) most);
    if (! (left > 1.0))
        return 1;

    int k = (int) std::ceil (left);
    while (k > 1 && ! (length > age + (double) (k - 1)))
        --k;
    while (k < most && length > age + (double) k)
        ++k;
    return k;
}

// A count of samples from a bound that may be anything, even far outside int.
static int countUpTo (double bound, int limit) noexcept
{
    return bound < 0.0 ? 0 : (bound >= (double) limit ? limit : (int) bound);
}

int GrainEngine::blockLength (int wanted, bool grainsMayStartWithin) noexcept
{
    const int memoryLength = memory.getLength();
    int n = wanted < 2 || memoryLength < minimumBlockMemory ? 1 : wanted;

    // Unless grains may start within it, the stretch ends before the next grain is due: the
    // countdown, less one a sample, reaches 0 on sample ceil (countdown). Below 2^52 those
    // steps are exact, as one subtraction is.
    if (! grainsMayStartWithin && spawnCountdown < (double) n)
        n = spawnCountdown <= 1.0 ? 1 : (int) std::ceil (spawnCountdown);

    // Every grain reads cells recorded before the stretch (both interpolation cells below
    // head - 1) that the stretch does not overwrite (above head + n - length, with a cell to
    // spare), and moves well under a lap.
    const double head = (double) memory.getWriteHead();
    const double length = (double) memoryLength;
    for (int i = 0; i < voices.count && n >= 2; ++i)
    {
        const auto g = (size_t) i;
        // A grain that allows n samples allows any fewer: only the others shorten the stretch.
        if (readsOnly (g, n, head - 2.0, head + (double) n + 1.0 - length))
            continue;

        const double p = voices.position[g];
        const double s = voices.step[g];
        const double speed = std::abs (s);
        const int r = std::min (n, voices.remaining[g]);
        const double last = p + (double) (r - 1) * s;

        if (speed * (double) r > 0.25 * length)
            n = countUpTo (0.25 * length / speed, n);

        if (std::max (p, last) > head - 2.0)
        {
            if (s <= 0.0 || p > head - 2.0)
                return 1;
            n = countUpTo (std::floor ((head - 2.0 - p) / s) + 1.0, n);
        }

        if (std::min (p, last) < head + (double) n + 1.0 - length)
        {
            if (s > 0.0)
            {
                // Forward grains are lowest at their first sample.
                n = countUpTo (std::floor (p - head - 1.0 + length), n);
            }
            else
            {
                // Sample j of the stretch must not read the cells a lap back that samples 0 to
                // j - 1 record, [lap, lap + j): its position lap + x - speed * j must not lie
                // in [lap - 2, lap + j) (a cell to spare below). A reversed grain falls through
                // that band within a sample or two and reads the older lap after it, which the
                // stretch does not touch; the scheduler's grains end just before it.
                const double lap = head - length;
                const double x = p - lap;
                // The first sample in the band, found exactly: the division may round.
                double enters = std::max (1.0, std::floor (x / (1.0 + speed)) + 1.0);
                while (enters > 1.0 && x - speed * (enters - 1.0) < enters - 1.0)
                    enters -= 1.0;
                while (! (x - speed * enters < enters) && enters < (double) r)
                    enters += 1.0;
                const double leaves = std::floor ((x + 2.0) / speed);
                if (enters <= leaves && enters < (double) r)
                    n = countUpTo (enters, n);
                // Two laps back the same band recurs; no grain reads that far but by accident.
                if (last < lap - length + (double) n + 2.0)
                    return 1;
            }
        }
    }
    return n >= 2 ? n : 1;
}

void GrainEngine::renderBlock (int numSamples, float* sumL, float* sumR) noexcept
{
    std::fill (sumL, sumL + numSamples, 0.0f);
    std::fill (sumR, sumR + numSamples, 0.0f);
    if (! memory.hasStorage())
    {
        // Grains placed before a prepare have nothing to read.
        voices.count = 0;
        renderOrderValid = false;
        return;
    }

    // Forward grains first, then reversed ones: the kernels take a different path for each,
    // and grains mixed at random would keep the processor guessing the branch wrong. The order
    // changes only when grains start or finish.
    if (! renderOrderValid)
    {
        int forwardGrains = 0;
        for (int i = 0; i < voices.count; ++i)
            forwardGrains += voices.step[(size_t) i] > 0.0 ? 1 : 0;
        int forward = 0, reversed = forwardGrains;
        for (int i = 0; i < voices.count; ++i)
        {
            const bool isForward = voices.step[(size_t) i] > 0.0;
            renderOrder[(size_t) (isForward ? forward : reversed)] = i;
            forward += isForward ? 1 : 0;
            reversed += isForward ? 0 : 1;
        }
        renderOrderValid = true;
    }

    // A single sample goes straight to the reference, which every kernel would hand it to.
    stretchRender = numSamples == 1 ? &GrainKernels::renderScalar : renderRun;
    stretchSamples = numSamples;
    anyFinished = false;
    for (int k = 0; k < voices.count; ++k)
    {
        const auto g = (size_t) renderOrder[(size_t) k];
        if (! waits[g])
            renderGrain (g, sumL, sumR);
    }

    if (deferredCount == 0)
        finishStretch();
}

void GrainEngine::renderDeferred (int k, float* sumL, float* sumR) noexcept
{
    const auto g = (size_t) deferred[(size_t) k];
    waits[g] = false;
    renderGrain (g, sumL, sumR);
    if (k == deferredCount - 1)
        finishStretch();
}

// Grain g from its first sample in the stretch to the stretch's end, read from the memory as
// it stands.
void GrainEngine::renderGrain (size_t g, float* sumL, float* sumR) noexcept
{
    const double head = (double) memory.getWriteHead();
    const double length = (double) memory.getLength();
    const int remaining = voices.remaining[g];
    const int offset = startsAt[g];
    const int r = std::min (stretchSamples - offset, remaining);
    const double p = voices.position[g];

    // Only a stretch of one sample can read ahead of the write head (it reads the head's
    // cell, not yet recorded) or more than a lap back.
    const double q = std::min (p, head);
    const double floorQ = std::floor (q);
    // Grains read the previous lap about as often as this one: no branch to guess wrong.
    double cell = floorQ - (double) memory.getLapStart();
    cell += length * (double) (cell < 0.0);
    if (! (cell >= 0.0 && cell < length))
    {
        cell = std::fmod (floorQ, length);
        if (cell < 0.0)
            cell += length;
    }

    GrainRun run {};
    run.sums = memory.channelSums();
    run.memoryLength = memory.getLength();
    run.window = GrainKernels::windowTable();
    run.firstCell = (int) cell;
    run.fraction = q - floorQ;
    run.step = voices.step[g];
    run.age = voices.age[g];
    run.invLength = voices.invLength[g];
    run.gainL = voices.gains[2 * g];
    run.gainR = voices.gains[2 * g + 1];
    run.count = r;
    stretchRender (run, sumL + offset, sumR + offset);

    voices.position[g] = p + (double) r * run.step;
    voices.age[g] += (double) r;
    voices.remaining[g] = remaining - r;
    anyFinished |= r == remaining;
}

void GrainEngine::finishStretch() noexcept
{
    // Grains started within this stretch are the last ones; from the next on they start with it.
    if (firstStartedWithin < voices.count)
        std::fill (startsAt.begin() + firstStartedWithin, startsAt.begin() + voices.count, 0);
    firstStartedWithin = maxGrains;
    deferredCount = 0;

    if (anyFinished)
        retireFinished();

    // The samples after the first that startDueGrains did not schedule: blockLength made sure
    // no grain is due in them, so the countdown stays above 0.
    countDown (stretchSamples - 1 - scheduledAhead);
    scheduledAhead = 0;
}
