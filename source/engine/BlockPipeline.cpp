#include "engine/BlockPipeline.h"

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

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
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
    {
        smoother->setRampLength (rampLength);
        smoother->setValue (smoother->getTarget());
    }

    resetMemory();
}

void BlockPipeline::resetMemory() noexcept
{
    grains.clear();
    feedbackLoop.reset();
    limiter.reset();
    snapModeSmoothers = true;
}

void BlockPipeline::handleResetRequests (bool stfuOn, bool silenceRequested) noexcept
{
    const bool risingEdge = stfuOn && ! stfuWasOn;
    stfuWasOn = stfuOn;

    if (risingEdge || silenceRequested)
        resetMemory();
}

void BlockPipeline::setBlockTargets (const BlockParameters& p) noexcept
{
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

void BlockPipeline::process (const BlockParameters& parameters, float* const* channels, int numChannels, int numSamples) noexcept
{
    setBlockTargets (parameters);

    const int c = std::min (numChannels, preparedChannels);
    if (c <= 0 || ! grains.getMemory().hasStorage())
        return;

    smoothKeep.setTarget (parameters.blendFeedback ? blendKeep : overwriteKeep);
    smoothRegenScale.setTarget (parameters.blendFeedback ? blendRegenScale : overwriteRegenScale);
    if (snapModeSmoothers)
    {
        smoothKeep.setValue (smoothKeep.getTarget());
        smoothRegenScale.setValue (smoothRegenScale.getTarget());
        snapModeSmoothers = false;
    }

    const ContentionMode mode = parameters.contention;
    const bool blendFeedback = parameters.blendFeedback;
    const bool stereo = c >= 2;
    float* left = channels[0];
    float* right = stereo ? channels[1] : nullptr;

    struct SampleControls
    {
        float blend, damp, drive, effectiveRegen, keep, overlapGain;
        GrainSettings settings;
    };

    auto nextControls = [&]() noexcept {
        SampleControls s;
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

        s.effectiveRegen = regen * regenScale * compensationFor (s.drive, mode, blendFeedback);

        // size (ms) x density (per second) / 1000 is the expected number of overlapping grains.
        const float overlap = s.settings.sizeMs * s.settings.density * 0.001f;
        s.overlapGain = 1.0f / std::sqrt (std::max (1.0f, overlap));
        return s;
    };

    for (int i = 0; i < numSamples;)
    {
        // The grains of a stretch are rendered together, grain by grain; the stretch starts
        // with the one sample on which a grain may be due.
        const SampleControls first = nextControls();
        grains.schedule (first.settings, c);
        const int n = grains.blockLength (std::min (maxStretch, numSamples - i));
        grains.renderBlock (n, stretchL.data(), stretchR.data());

        // Output, sample by sample; the wet signal and the loop's controls are kept for the
        // feedback loop, which then runs over the whole stretch: nothing in the stretch reads
        // what it records.
        for (int k = 0; k < n; ++k)
        {
            const auto at = (size_t) k;
            const SampleControls controls = k == 0 ? first : nextControls();

            // Only a memory of near-overflow values can make the sum non-finite; it must not
            // reach the feedback loop's filter states.
            const float wetL = finiteOrZero (controls.overlapGain * stretchL[at]);
            const float wetR = finiteOrZero (controls.overlapGain * stretchR[at]);

            const float inL = left[i + k];
            const float inR = stereo ? right[i + k] : inL;
            const float blend = controls.blend;
            const float levelGain = smoothLevelGain.getNext();
            float outL = finiteOrZero (levelGain * ((1.0f - blend) * inL + blend * wetL));
            float outR = finiteOrZero (levelGain * ((1.0f - blend) * inR + blend * wetR));
            limiter.process (outL, outR);

            left[i + k] = outL;
            if (stereo)
                right[i + k] = outR;

            loop.inL[at] = inL;
            loop.inR[at] = inR;
            loop.wetL[at] = wetL;
            loop.wetR[at] = wetR;
            loop.damp[at] = controls.damp;
            loop.drive[at] = controls.drive;
            loop.effectiveRegen[at] = controls.effectiveRegen;
            loop.keep[at] = controls.keep;
        }

        feedbackLoop.processBlock (loop.wetL.data(), stereo ? loop.wetR.data() : nullptr, n, loop.damp.data(), loop.drive.data(), mode);

        for (int k = 0; k < n; ++k)
        {
            const auto at = (size_t) k;
            grains.record (0, finiteOrZero (loop.inL[at] + loop.wetL[at] * loop.effectiveRegen[at]), loop.keep[at]);
            if (stereo)
                grains.record (1, finiteOrZero (loop.inR[at] + loop.wetR[at] * loop.effectiveRegen[at]), loop.keep[at]);
            grains.advanceWriteHead();
        }
        i += n;
    }
}
