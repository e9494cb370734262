#include "engine/BlockPipeline.h"
#include "engine/FiniteOrZero.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 44100.0;
// Below this level the output is muted outright.
constexpr float silentLevelDb = -100.0f;

bool isFinite (float x) noexcept
{
    return std::isfinite (x);
}

// A non-finite block value keeps the previous target, so NaN never reaches a ramp, a grain
// position or the spawn clock.
void setTargetIfFinite (LinearSmoother& smoother, float value) noexcept
{
    if (isFinite (value))
        smoother.setTarget (value);
}
} // namespace

BlockPipeline::BlockPipeline() = default;

void BlockPipeline::prepare (double sampleRate, int channelsToPrepare)
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        sampleRate = fallbackSampleRate;

    preparedChannels = std::max (1, channelsToPrepare);
    const int memoryLength = std::max (minimumMemoryLength, (int) std::ceil (memorySeconds * sampleRate));
    const int memoryChannels = std::min (2, preparedChannels);

    engineSampleRate = sampleRate;
    grains.prepare (sampleRate, memoryLength, memoryChannels);
    feedbackLoop.prepare (sampleRate);
    limiter.prepare (sampleRate);

    const int rampLength = (int) std::floor (smoothingSeconds * sampleRate);
    for (auto* smoother : { &smoothKeep, &smoothRegenScale, &smoothBlend, &smoothRegen, &smoothDamp, &smoothDrive,
                            &smoothLevelGain, &smoothSize, &smoothDensity, &smoothSpray, &smoothFall, &smoothReverse })
        smoother->setRampLength (rampLength);
    smoothWrite.setRampLength ((int) std::floor (freezeFadeSeconds * sampleRate));

    // The grid starts again with the next sample.
    samplesToControlPoint = 0;
    pendingCount = 0;
    resetMemory();
}

void BlockPipeline::resetMemory() noexcept
{
    grains.clear();
    feedbackLoop.reset();
    limiter.reset();
    snapSmoothers = true;
}

void BlockPipeline::handleResetRequests (bool stfuOn, bool silenceRequested) noexcept
{
    const bool risingEdge = stfuOn && ! stfuWasOn;
    stfuWasOn = stfuOn;

    if (risingEdge || silenceRequested)
        resetMemory();
}

void BlockPipeline::applyControls (const BlockParameters& p) noexcept
{
    active = p;

    setTargetIfFinite (smoothBlend, p.blend);
    setTargetIfFinite (smoothRegen, p.regen);
    setTargetIfFinite (smoothDamp, p.damp);
    setTargetIfFinite (smoothDrive, p.drive);
    if (isFinite (p.levelDb))
        smoothLevelGain.setTarget (p.levelDb > silentLevelDb ? std::pow (10.0f, 0.05f * p.levelDb) : 0.0f);
    setTargetIfFinite (smoothSize, p.sizeMs);
    setTargetIfFinite (smoothDensity, p.density);
    setTargetIfFinite (smoothSpray, p.spray);
    setTargetIfFinite (smoothFall, p.fall);
    setTargetIfFinite (smoothReverse, p.reverse);
    smoothKeep.setTarget (p.blendFeedback ? blendKeep : overwriteKeep);
    smoothRegenScale.setTarget (p.blendFeedback ? blendRegenScale : overwriteRegenScale);
    smoothWrite.setTarget (p.freeze ? 0.0f : 1.0f);

    // After a prepare or a memory reset nothing is playing that a ramp would protect, and a
    // ramp from stale values would be heard as a burst.
    if (snapSmoothers)
    {
        for (auto* smoother : { &smoothKeep, &smoothRegenScale, &smoothBlend, &smoothRegen, &smoothDamp, &smoothDrive,
                                &smoothLevelGain, &smoothSize, &smoothDensity, &smoothSpray, &smoothFall, &smoothReverse,
                                &smoothWrite })
            smoother->setValue (smoother->getTarget());
        snapSmoothers = false;
    }
}

// The controls of the grid point at offset: taken early by stretchEndForModes, or now.
BlockParameters BlockPipeline::takeControls (ControlSource& source, int offset) noexcept
{
    if (pendingCount == 0)
        return source.controlsAt (offset);

    const auto p = pending[(size_t) pendingFirst];
    pendingFirst = (pendingFirst + 1) % maxPending;
    --pendingCount;
    return p;
}

void BlockPipeline::takeControlsWithoutAudio (ControlSource& source, int numSamples) noexcept
{
    for (int offset = samplesToControlPoint; offset < numSamples; offset += controlInterval)
        applyControls (takeControls (source, offset));

    const int afterLast = (numSamples - samplesToControlPoint) % controlInterval;
    samplesToControlPoint = numSamples < samplesToControlPoint ? samplesToControlPoint - numSamples
                                                               : (afterLast == 0 ? 0 : controlInterval - afterLast);
}

// The feedback loop runs a stretch in one contention mode, so a stretch that would cross a grid
// point where it changes ends there. Start is the stretch's first
// sample, whose controls are in effect; grid points after it are taken early, in order.
int BlockPipeline::stretchEndForModes (ControlSource& source, int start, int wanted) noexcept
{
    int offset = start + 1 + samplesToControlPoint;
    for (int k = 0; offset < start + wanted; ++k, offset += controlInterval)
    {
        if (k >= pendingCount)
        {
            if (pendingCount == maxPending)
                return offset - start;
            pending[(size_t) ((pendingFirst + pendingCount) % maxPending)] = source.controlsAt (offset);
            ++pendingCount;
        }

        // Grain sync aligns the spawn clock at a stretch's start, so its grid points start one.
        const auto& next = pending[(size_t) ((pendingFirst + k) % maxPending)];
        if (next.contention != active.contention || next.grainSync || active.grainSync)
            return offset - start;
    }
    return wanted;
}

float BlockPipeline::compensationFor (float drive, ContentionMode mode, bool blendFeedback) noexcept
{
    if (! (drive == compensationDrive) || mode != compensationMode || blendFeedback != compensationBlend)
    {
        compensationDrive = drive;
        compensationMode = mode;
        compensationBlend = blendFeedback;
        compensation = regenCompensation (blendFeedback, mode, drive);
    }
    return compensation;
}

// Points the grain clock at the next step of the tempo grid from sample offset of the host
// block, and gives the step in samples.
double BlockPipeline::alignToTempo (ControlSource& source, int offset) noexcept
{
    const auto position = source.positionAt (offset);
    const double bpm = position.bpm > 0.0 && std::isfinite (position.bpm) ? position.bpm : 120.0;
    const double samplesPerBeat = 60.0 / bpm * engineSampleRate;

    double beats = ownBeats + (double) (clockSamples - ownBeatsAt) / samplesPerBeat;
    if (std::isfinite (position.ppq))
        beats = position.ppq;
    if (! std::isfinite (beats))
        beats = 0.0;
    ownBeats = beats;
    ownBeatsAt = clockSamples;

    const double stepBeats = active.syncBeats > 0.0 && std::isfinite (active.syncBeats) ? active.syncBeats : 0.25;
    const double stepSamples = std::max (1.0, stepBeats * samplesPerBeat);

    // Samples since the last step. A step a hair from a whole sample is on it, so the rounding
    // of two song positions read in different blocks cannot start the same step twice or never.
    const double steps = beats / stepBeats;
    double since = (steps - std::floor (steps)) * stepSamples;
    if (const double whole = std::round (since); std::abs (since - whole) < 1.0e-4)
        since = whole;
    double toNext = since < 1.0 ? 0.0 : stepSamples - since;
    if (const double whole = std::round (toNext); std::abs (toNext - whole) < 1.0e-4)
        toNext = whole;

    grains.alignSpawn (toNext);
    return stepSamples;
}

void BlockPipeline::process (const BlockParameters& parameters, float* const* channels, int numChannels, int numSamples) noexcept
{
    struct Constant final : ControlSource
    {
        const BlockParameters& p;
        explicit Constant (const BlockParameters& held) : p (held) {}
        BlockParameters controlsAt (int) noexcept override { return p; }
    } constant { parameters };

    process (constant, channels, numChannels, numSamples);
}

void BlockPipeline::process (ControlSource& source, float* const* channels, int numChannels, int numSamples) noexcept
{
    const int c = std::min (numChannels, preparedChannels);
    if (c <= 0 || ! grains.getMemory().hasStorage())
    {
        takeControlsWithoutAudio (source, std::max (0, numSamples));
        return;
    }

    const bool stereo = c >= 2;
    float* left = channels[0];
    float* right = stereo ? channels[1] : nullptr;

    struct SampleControls
    {
        float blend, damp, drive, effectiveRegen, keep, overlapGain, write;
        GrainSettings settings;
    };

    // Between grid points, once no ramp runs, every sample's controls are the same.
    SampleControls held {};
    bool steady = false;

    // Sample `at` of the block: the grid point's controls first when it is one. The controls
    // are kept in held and handed out by reference: they are read every sample.
    auto nextControls = [&] (int at) noexcept -> const SampleControls& {
        if (samplesToControlPoint == 0)
        {
            applyControls (takeControls (source, at));
            samplesToControlPoint = controlInterval;
            steady = false;
        }
        --samplesToControlPoint;
        if (steady)
            return held;

        SampleControls& s = held;
        s.blend = smoothBlend.getNext();
        s.damp = smoothDamp.getNext();
        s.drive = smoothDrive.getNext();
        const float regen = smoothRegen.getNext();
        const float regenScale = smoothRegenScale.getNext();
        s.keep = smoothKeep.getNext();

        s.settings.sizeMs = smoothSize.getNext();
        s.settings.density = smoothDensity.getNext();
        s.settings.spray = smoothSpray.getNext();
        s.settings.fall = smoothFall.getNext();
        s.settings.reverse = smoothReverse.getNext();
        s.settings.pitchSpread = active.pitchSpread;
        s.settings.scaleNotes = active.scaleNotes;
        s.write = smoothWrite.getNext();

        s.effectiveRegen = regen * regenScale * compensationFor (s.drive, active.contention, active.blendFeedback);

        // size (ms) x density (per second) / 1000 is the expected number of overlapping grains.
        const float overlap = s.settings.sizeMs * s.settings.density * 0.001f;
        s.overlapGain = 1.0f / std::sqrt (std::max (1.0f, overlap));

        steady = ! (smoothBlend.isRamping() || smoothDamp.isRamping() || smoothDrive.isRamping() || smoothRegen.isRamping()
                    || smoothRegenScale.isRamping() || smoothKeep.isRamping() || smoothSize.isRamping()
                    || smoothDensity.isRamping() || smoothSpray.isRamping() || smoothFall.isRamping()
                    || smoothReverse.isRamping() || smoothWrite.isRamping());
        return s;
    };

    // A stretch that ends where a grain is due has taken that sample's controls already.
    bool firstTaken = false;

    for (int i = 0; i < numSamples;)
    {
        // The grains of a stretch are rendered together, grain by grain, after its first sample
        // and the samples after it have started the grains due on them.
        const SampleControls& first = firstTaken ? held : nextControls (i);
        firstTaken = false;
        const ContentionMode mode = active.contention;
        // Grain sync aligns the spawn clock at a stretch's start, so its grains start stretches.
        const bool grainsMayStartWithin = ! active.grainSync;
        if (active.grainSync)
        {
            auto synced = first.settings;
            synced.syncStep = alignToTempo (source, i);
            grains.schedule (synced, c);
        }
        else
        {
            grains.schedule (first.settings, c);
        }
        int n = grains.blockLength (stretchEndForModes (source, i, std::min (maxStretch, numSamples - i)), grainsMayStartWithin);

        // The controls of every sample: between grid points, once no ramp runs, a run of
        // samples shares them.
        bool anyFrozen = false;
        int recordedFrames = 0;
        for (int k = 0; k < n;)
        {
            // held is still the first sample's: nothing since has taken controls.
            const SampleControls& controls = k == 0 ? first : nextControls (i + k);
            int run = 1;
            if (steady)
                run = std::min (n - k, 1 + samplesToControlPoint);

            const bool recording = controls.write > 0.0f;
            const int scheduleFrom = std::max (k, 1);
            if (grainsMayStartWithin && scheduleFrom < k + run)
            {
                const int end = grains.startDueGrains (scheduleFrom, k + run, n, controls.settings, c,
                                                       recordedFrames + (recording ? scheduleFrom - k : 0), recording);
                if (end < n)
                {
                    n = end;
                    run = end - k;
                    if (run == 0)
                    {
                        firstTaken = true;
                        break;
                    }
                }
            }
            if (steady)
                samplesToControlPoint -= run - 1;
            recordedFrames += recording ? run : 0;
            const auto from = (size_t) k, to = (size_t) (k + run);
            auto hold = [from, to] (std::array<float, maxStretch>& a, float v) { std::fill (a.begin() + (std::ptrdiff_t) from, a.begin() + (std::ptrdiff_t) to, v); };
            hold (loop.overlapGain, controls.overlapGain);
            hold (loop.blend, controls.blend);
            hold (loop.damp, controls.damp);
            hold (loop.drive, controls.drive);
            hold (loop.effectiveRegen, controls.effectiveRegen);
            hold (loop.keep, controls.keep);
            hold (loop.write, controls.write);
            anyFrozen |= ! recording;
            smoothLevelGain.fill (loop.level.data() + k, run);
            k += run;
        }
        grains.renderBlock (n, stretchL.data(), stretchR.data());

        // Output. The wet signal and the input are kept for the feedback loop, which then runs
        // over samples from..to - 1: nothing in them reads what they record.
        auto finish = [&] (int from, int to) noexcept {
            const int count = to - from;
            const float* inR = stereo ? right + i : left + i;
            for (int k = from; k < to; ++k)
            {
                // Only a memory of near-overflow values can make the sum non-finite; it must not
                // reach the feedback loop's filter states.
                const float wetL = finiteOrZero (loop.overlapGain[(size_t) k] * stretchL[(size_t) k]);
                const float wetR = finiteOrZero (loop.overlapGain[(size_t) k] * stretchR[(size_t) k]);
                const float l = left[i + k];
                const float r = inR[k];
                const float blend = loop.blend[(size_t) k];
                const float levelGain = loop.level[(size_t) k];
                loop.outL[(size_t) k] = finiteOrZero (levelGain * ((1.0f - blend) * l + blend * wetL));
                loop.outR[(size_t) k] = finiteOrZero (levelGain * ((1.0f - blend) * r + blend * wetR));
                loop.inL[(size_t) k] = l;
                loop.inR[(size_t) k] = r;
                loop.wetL[(size_t) k] = wetL;
                loop.wetR[(size_t) k] = wetR;
            }

            limiter.processBlock (loop.outL.data() + from, loop.outR.data() + from, left + i + from,
                                  stereo ? right + i + from : loop.outR.data() + from, count);

            for (int k = from; k < to; k += FeedbackLoop::maxBlock)
                feedbackLoop.processBlock (loop.wetL.data() + k, stereo ? loop.wetR.data() + k : nullptr, std::min (to - k, FeedbackLoop::maxBlock),
                                           loop.damp.data() + k, loop.drive.data() + k, mode);

            // Frozen, nothing is written and the write head stands still; on the way in and out the
            // cells cross-fade between what they held and what the recording would make of them.
            for (int k = from; k < to; ++k)
            {
                const auto at = (size_t) k;
                const float write = loop.write[at];
                loop.recordKeep[at] = (1.0f - write) + write * loop.keep[at];
                loop.recordL[at] = write * finiteOrZero (loop.inL[at] + loop.wetL[at] * loop.effectiveRegen[at]);
                loop.recordR[at] = write * finiteOrZero (loop.inR[at] + loop.wetR[at] * loop.effectiveRegen[at]);
            }

            int recorded = count;
            if (anyFrozen)
            {
                recorded = 0;
                for (int k = from; k < to; ++k)
                {
                    const auto at = (size_t) k;
                    if (! (loop.write[at] > 0.0f))
                        continue;
                    const auto into = (size_t) (from + recorded++);
                    loop.recordKeep[into] = loop.recordKeep[at];
                    loop.recordL[into] = loop.recordL[at];
                    loop.recordR[into] = loop.recordR[at];
                }
            }
            grains.recordFrames (loop.recordL.data() + from, stereo ? loop.recordR.data() + from : nullptr,
                                 loop.recordKeep.data() + from, recorded);
            grains.updatePeaks (recorded);
        };

        // Grains that read what the stretch records before they start wait until it is recorded.
        int finished = 0;
        const int waiting = grains.getDeferredCount();
        for (int k = 0; k < waiting; ++k)
        {
            const int start = grains.getDeferredStart (k);
            finish (finished, start);
            finished = start;
            grains.renderDeferred (k, stretchL.data(), stretchR.data());
        }
        finish (finished, n);
        i += n;
        clockSamples += n;
    }
}
