#include "ModulationTestSupport.h"

#include "modulation/ModMatrix.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

// Largest distance between input and output over one second of a steady tone, after the
// smoothers' first 20 ms ramps are over.
float deviationFromDry (QuorvelAudioProcessor& processor)
{
    processor.setRandomSeed (3);
    ModulationTestSupport::prepareAsHost (processor, sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float worst = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> dry (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                dry.setSample (ch, i, 0.3f * std::sin (0.031f * (float) (block * blockSize + i)));
        buffer.makeCopyOf (dry);
        processor.processBlock (buffer, midi);
        if (block >= 5)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    worst = std::max (worst, std::abs (buffer.getSample (ch, i) - dry.getSample (ch, i)));
    }
    return worst;
}

void setParam (QuorvelAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

TEST (ModulationReachesAudio, an_enabled_slot_moves_its_parameter_in_the_engine)
{
    // Blend 0 makes the output the dry input; only modulation can bring the grains in.
    QuorvelAudioProcessor plain;
    setParam (plain, ParamIDs::blend, 0.0f);
    EXPECT_LT (deviationFromDry (plain), 1.0e-6f);

    QuorvelAudioProcessor modulated;
    setParam (modulated, ParamIDs::blend, 0.0f);
    setParam (modulated, ParamIDs::lfoParam (1, "Rate"), 2.0f);
    setParam (modulated, ParamIDs::lfoParam (1, "Depth"), 1.0f);
    ModMatrix::setSlot (modulated.apvts.state, ParamIDs::blend, 1, { true, 1.0f, ModDirection::up }, nullptr);
    EXPECT_GT (deviationFromDry (modulated), 0.05f);

    // Disabling the slot puts the dry path back.
    ModMatrix::setSlotProperty (modulated.apvts.state, ParamIDs::blend, 1, ModMatrix::Field::enabled, false, nullptr);
    EXPECT_LT (deviationFromDry (modulated), 1.0e-6f);
}
