#include "HostedPlugin.h"
#include "ParameterSettings.h"
#include "support/RenderBuffer.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// Whatever reaches the plug-in, what leaves it is a finite signal within the clip level,
// run directly and through each hosted format.
namespace
{
using HostedPlugin::Kind;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::MemoryBlock heaviestState()
{
    QuorvelAudioProcessor processor;
    ParameterSettings::applyHeaviest (processor, processor.apvts.state);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

namespace
{
enum class Target
{
    direct,
    vst3,
    lv2
};

// Full-scale noise, DC, noise strewn with NaN and infinities (and a whole block of NaN),
// silence, then a quiet sine that must still come through.
juce::AudioBuffer<float> hostileInput (int& sineStart)
{
    const auto half = (int) (0.5 * sampleRate);
    juce::AudioBuffer<float> audio (2, half * 7);
    audio.clear();
    juce::Random random (7);

    for (int i = 0; i < half; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    for (int i = half; i < 2 * half; ++i)
    {
        audio.setSample (0, i, 1.0f);
        audio.setSample (1, i, -1.0f);
    }

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    for (int i = 2 * half; i < 3 * half; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto value = random.nextFloat() * 2.0f - 1.0f;
            if (i % 7 == 0) value = nan;
            if (i % 11 == 0) value = inf;
            if (i % 13 == 0) value = -inf;
            if (i - 2 * half < blockSize) value = nan;
            audio.setSample (ch, i, value);
        }
    }

    // Then a second of silence, and a sine at -12 dBFS.
    sineStart = 5 * half;
    for (int i = sineStart; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));
    return audio;
}

class HostileInputTest : public ::testing::TestWithParam<Target>
{};

std::string targetName (const ::testing::TestParamInfo<Target>& info)
{
    return info.param == Target::direct ? "direct" : info.param == Target::vst3 ? "VST3"
                                                                                : "LV2";
}
} // namespace

TEST_P (HostileInputTest, output_stays_finite_and_within_0_99_at_the_heaviest_settings_and_recovers)
{
    const auto state = heaviestState();

    QuorvelAudioProcessor direct;
    HostedPlugin::Loaded hosted;
    juce::AudioProcessor* processor = &direct;

    if (GetParam() == Target::direct)
    {
        direct.setStateInformation (state.getData(), (int) state.getSize());
    }
    else
    {
        const auto kind = GetParam() == Target::vst3 ? Kind::vst3 : Kind::lv2;
        if (! HostedPlugin::isBuilt (kind))
            GTEST_SKIP() << "this build makes no " << HostedPlugin::nameOf (kind);

        hosted = HostedPlugin::load (kind, sampleRate, blockSize);
        ASSERT_NE (hosted.instance, nullptr) << hosted.error;
        ASSERT_TRUE (HostedPlugin::setProcessorState (kind, *hosted.instance, state));
        processor = hosted.instance.get();
    }

    int sineStart = 0;
    const auto input = hostileInput (sineStart);
    const auto output = TestRender::renderBuffer (*processor, input, sampleRate, blockSize, (int) sampleRate);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples() + (int) sampleRate);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto sample = output.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (sample)) << "channel " << ch << ", sample " << i;
            ASSERT_LE (std::abs (sample), 0.99f) << "channel " << ch << ", sample " << i;
        }
    }

    // NaN must not have poisoned the memory or the filters: the sine still comes through. Level
    // and blend swing with the LFOs here, so only silence counts as a failure.
    const auto lateSine = sineStart + (int) (0.5 * sampleRate);
    EXPECT_GT (output.getRMSLevel (0, lateSine, input.getNumSamples() - lateSine), 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Targets, HostileInputTest, ::testing::Values (Target::direct, Target::vst3, Target::lv2), targetName);
