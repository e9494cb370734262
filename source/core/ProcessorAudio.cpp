// Audio-thread side of the processor: preparation, the per-block parameter read and the
// hand-over to the block pipeline.
#include "core/PluginProcessor.h"

#include "core/ParamIDs.h"
#include "modulation/AssignableParams.h"

#include <cmath>

namespace
{
// trunc (count x) limited to 0..count-1; a NaN lands on the first choice.
int choiceFrom01 (float x, int count) noexcept
{
    const float scaled = std::trunc ((float) count * x);
    if (! (scaled > 0.0f))
        return 0;
    return scaled >= (float) (count - 1) ? count - 1 : (int) scaled;
}
} // namespace

void QuorvelAudioProcessor::cacheEngineParameters()
{
    // Same order as EngineParameterIndex.
    const juce::String* ids[numEngineParams] { &ParamIDs::size, &ParamIDs::density, &ParamIDs::spray,
                                               &ParamIDs::regen, &ParamIDs::blend, &ParamIDs::level,
                                               &ParamIDs::damp, &ParamIDs::drive, &ParamIDs::fall,
                                               &ParamIDs::reverse, &ParamIDs::contentionMode,
                                               &ParamIDs::feedbackMode };

    for (int i = 0; i < numEngineParams; ++i)
    {
        auto& cache = engineParams[(size_t) i];
        cache.raw = apvts.getRawParameterValue (*ids[i]);
        cache.parameter = apvts.getParameter (*ids[i]);
        cache.assignableIndex = AssignableParams::indexOf (*ids[i]);
        jassert (cache.raw != nullptr && cache.parameter != nullptr);
    }

    stfuRaw = apvts.getRawParameterValue (ParamIDs::stfu);
    jassert (stfuRaw != nullptr);
}

BlockParameters QuorvelAudioProcessor::readEngineParameters() const noexcept
{
    // Modulation acts in each parameter's normalised (skewed) domain.
    const auto continuous = [this] (EngineParameterIndex index)
    {
        const auto& cache = engineParams[(size_t) index];
        return cache.parameter->convertFrom0to1 (computeModulated01 (cache.assignableIndex, cache.parameter->getValue(), lfoValues, lfoDepths));
    };

    // A discrete parameter is modulated by moving the centre of its current choice's bucket.
    const auto choice = [this] (EngineParameterIndex index, int count)
    {
        const auto& cache = engineParams[(size_t) index];
        const int current = juce::roundToInt (cache.raw->load());
        return choiceFrom01 (computeModulated01 (cache.assignableIndex, ((float) current + 0.5f) / (float) count, lfoValues, lfoDepths), count);
    };

    BlockParameters p;
    p.sizeMs = continuous (sizeParam);
    p.density = continuous (densityParam);
    p.spray = continuous (sprayParam);
    p.regen = continuous (regenParam);
    p.blend = continuous (blendParam);
    p.levelDb = continuous (levelParam);
    p.damp = continuous (dampParam);
    p.drive = continuous (driveParam);
    p.fall = continuous (fallParam);
    p.reverse = continuous (reverseParam);
    p.contention = (ContentionMode) choice (contentionModeParam, 3);
    p.blendFeedback = choice (feedbackModeParam, 2) > 0;
    return p;
}

void QuorvelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    pipeline.prepare (sampleRate, juce::jmax (1, getTotalNumOutputChannels()));
}

void QuorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // The request is consumed on every block, whatever stfu does.
    const bool silenceRequested = silenceRequest.exchange (false);
    pipeline.handleResetRequests (stfuRaw->load() > 0.5f, silenceRequested);

    // Outputs without an input of their own carry input 0 (mono in, stereo out).
    const int numSamples = buffer.getNumSamples();
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = numInputs; channel < numOutputs; ++channel)
    {
        if (numInputs > 0)
            buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
        else
            buffer.clear (channel, 0, numSamples);
    }

    // Transport, tempo and the four LFOs, once per block, before the parameters are read.
    stepLfos (numSamples);

    pipeline.process (readEngineParameters(), buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
}
