#pragma once

// A literal, per-sample model of BlockPipeline in plain scalar code: controls taken every 32
// samples counted from the last prepare, the 20 ms linear smoothers (the twelve controls' and
// the freeze fade's) (set outright by the
// first controls after a prepare or a memory reset), grains from GrainReference, dry/wet, level, the linked peak limiter and clip, and
// the wet signal through FeedbackReference back into the memory with the input. The engine's
// optimised layout is held to it sample by sample; only float rounding may tell them apart.
//
// Random numbers: the model's grain draws come from GrainReference::random, seeded with the
// value given to BlockPipeline::setRandomSeed. It relies on the engine drawing, per spawn,
// u1 and u2 as doubles, u3 as a float, u4 as a float only with two processed channels, and
// then one double for the re-arm jitter (only the jitter when the pool is full); nothing else
// in the pipeline draws, and neither prepare nor a memory reset reseeds.

#include "FeedbackReference.h"
#include "GrainReference.h"

#include "engine/BlockPipeline.h" // BlockParameters

#include <algorithm>
#include <cfloat>
#include <cmath>

struct SmootherReference
{
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int remaining = 0, rampLength = 0;

    explicit SmootherReference (float initial) : current (initial), target (initial) {}

    void setValue (float v)
    {
        current = target = v;
        remaining = 0;
    }

    void setTarget (float t)
    {
        const float diff = std::abs (t - target);
        if (diff <= FLT_MIN || diff <= FLT_EPSILON * std::max (std::abs (t), std::abs (target)))
            return;
        if (rampLength <= 0)
        {
            setValue (t);
            return;
        }
        target = t;
        remaining = rampLength;
        step = (target - current) / (float) rampLength;
    }

    float next()
    {
        if (remaining <= 0)
            return target;
        --remaining;
        current = remaining == 0 ? target : current + step;
        return current;
    }
};

struct PipelineReference
{
    double sampleRate = 44100.0;
    int preparedChannels = 2;
    float limiterEnvelope = 0.0f, limiterAttack = 0.0f, limiterRelease = 0.0f;
    bool snapSmoothers = true;
    int samplesToControlPoint = 0;
    BlockParameters active;

    GrainReference grains;
    FeedbackReference loop;

    SmootherReference keep { 0.0f }, regenScale { 0.0f }, blend { 0.0f }, regen { 0.0f }, damp { 0.0f }, drive { 0.0f },
        levelGain { 0.0f }, size { 0.0f }, density { 0.0f }, spray { 0.0f }, fall { 0.0f }, reverse { 0.0f }, write { 0.0f };

    SmootherReference* all[13] { &keep, &regenScale, &blend, &regen, &damp, &drive, &levelGain,
                                 &size, &density, &spray, &fall, &reverse, &write };

    // Grain sync's clock: samples since construction and the song position at one of them.
    int64_t clock = 0, ownBeatsAt = 0;
    double ownBeats = 0.0;

    void prepare (double fs, int channels)
    {
        preparedChannels = std::max (1, channels);
        const int length = std::max (64, (int) std::ceil (5.0 * fs));
        grains.prepare (fs, length, std::min (2, preparedChannels));
        sampleRate = fs;
        loop.prepare (fs);
        limiterAttack = (float) std::exp (-1.0 / (0.001 * fs));
        limiterRelease = (float) std::exp (-1.0 / (0.1 * fs));
        for (auto* s : all)
            s->rampLength = (int) std::floor (0.02 * fs);
        samplesToControlPoint = 0;
        resetMemory();
    }

    void resetMemory()
    {
        grains.clear();
        loop.reset();
        limiterEnvelope = 0.0f;
        snapSmoothers = true;
    }

    static float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }

    void applyControls (const BlockParameters& p)
    {
        active = p;
        blend.setTarget (p.blend);
        regen.setTarget (p.regen);
        damp.setTarget (p.damp);
        drive.setTarget (p.drive);
        levelGain.setTarget (p.levelDb > -100.0f ? (float) std::pow (10.0, 0.05 * (double) p.levelDb) : 0.0f);
        size.setTarget (p.sizeMs);
        density.setTarget (p.density);
        spray.setTarget (p.spray);
        fall.setTarget (p.fall);
        reverse.setTarget (p.reverse);
        keep.setTarget (p.blendFeedback ? 0.6f : 0.0f);
        regenScale.setTarget (p.blendFeedback ? 2.92f : 3.4933331f);
        write.setTarget (p.freeze ? 0.0f : 1.0f);
        if (snapSmoothers)
        {
            for (auto* s : all)
                s->setValue (s->target);
            snapSmoothers = false;
        }
    }

    // Grain sync: a grain is due on sample x when a step of the grid falls in (x - 1, x]. Sets
    // the spawn countdown so that it is, and gives the step in samples.
    double alignToTempo (const SongPosition& position)
    {
        const double bpm = position.bpm > 0.0 && std::isfinite (position.bpm) ? position.bpm : 120.0;
        const double samplesPerBeat = 60.0 / bpm * sampleRate;
        double beats = std::isfinite (position.ppq) ? position.ppq : ownBeats + (double) (clock - ownBeatsAt) / samplesPerBeat;
        ownBeats = beats;
        ownBeatsAt = clock;
        const double stepBeats = active.syncBeats > 0.0 ? active.syncBeats : 0.25;
        const double step = std::max (1.0, stepBeats * samplesPerBeat);
        double since = (beats / stepBeats - std::floor (beats / stepBeats)) * step;
        if (std::abs (since - std::round (since)) < 1.0e-4)
            since = std::round (since);
        double toNext = since < 1.0 ? 0.0 : step - since;
        if (std::abs (toNext - std::round (toNext)) < 1.0e-4)
            toNext = std::round (toNext);
        grains.spawnCountdown = toNext + 1.0;
        return step;
    }

    // controlsAt (offset) gives the controls of the grid point offset samples into the block.
    template <typename Controls>
    void processWith (Controls&& controlsAt, float* const* io, int numChannels, int numSamples)
    {
        processWith (
            controlsAt, [] (int) { return SongPosition {}; }, io, numChannels, numSamples);
    }

    // positionAt (offset) gives the song position offset samples into the block.
    template <typename Controls, typename Positions>
    void processWith (Controls&& controlsAt, Positions&& positionAt, float* const* io, int numChannels, int numSamples)
    {
        const int c = std::min (numChannels, preparedChannels);
        for (int i = 0; i < numSamples; ++i)
        {
            if (samplesToControlPoint == 0)
            {
                applyControls (controlsAt (i));
                samplesToControlPoint = 32;
            }
            --samplesToControlPoint;
            if (c <= 0)
                continue;

            const BlockParameters& p = active;
            const float b = blend.next(), dp = damp.next(), dr = drive.next(), rg = regen.next(), rs = regenScale.next(),
                        kp = keep.next();
            GrainSettings s;
            s.sizeMs = size.next();
            s.density = density.next();
            s.spray = spray.next();
            s.fall = fall.next();
            s.reverse = reverse.next();
            s.pitchSpread = p.pitchSpread;
            s.scaleNotes = p.scaleNotes;
            const float wr = write.next();
            if (p.grainSync)
                s.syncStep = alignToTempo (positionAt (i));

            const float effectiveRegen = rg * rs * regenCompensationReference (p.blendFeedback, p.contention, dr);
            const float g = 1.0f / std::sqrt (std::max (1.0f, s.sizeMs * s.density * 0.001f));

            const float inL = io[0][i];
            const float inR = c >= 2 ? io[1][i] : inL;

            grains.schedule (s, c);
            float sumL, sumR;
            grains.render (sumL, sumR);
            const float wetL = g * sumL, wetR = g * sumR;

            const float G = levelGain.next();
            float outL = finiteOrZero (G * ((1.0f - b) * inL + b * wetL));
            float outR = finiteOrZero (G * ((1.0f - b) * inR + b * wetR));

            const float peak = std::max (std::abs (outL), std::abs (outR));
            const float k = peak > limiterEnvelope ? limiterAttack : limiterRelease;
            limiterEnvelope = k * limiterEnvelope + (1.0f - k) * peak;
            const float limiterGain = limiterEnvelope > 0.95f ? 0.95f / limiterEnvelope : 1.0f;
            outL = std::clamp (outL * limiterGain, -0.99f, 0.99f);
            outR = std::clamp (outR * limiterGain, -0.99f, 0.99f);

            io[0][i] = outL;
            if (c >= 2)
                io[1][i] = outR;

            // Frozen: nothing recorded, the write head still.
            const float fbL = loop.processSample (0, wetL, dp, dr, p.contention) * effectiveRegen;
            const float fbR = c >= 2 ? loop.processSample (1, wetR, dp, dr, p.contention) * effectiveRegen : 0.0f;
            ++clock;
            if (wr > 0.0f)
            {
                grains.record (0, finiteOrZero (inL + fbL), kp, wr);
                if (c >= 2)
                    grains.record (1, finiteOrZero (inR + fbR), kp, wr);
                ++grains.writeHead;
            }
        }
    }

    void process (const BlockParameters& p, float* const* io, int numChannels, int numSamples)
    {
        processWith ([&p] (int) { return p; }, io, numChannels, numSamples);
    }
};
