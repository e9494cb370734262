#include "HostedPlugin.h"
#include "ParameterSettings.h"
#include "ProcessorStates.h"
#include "support/RenderBuffer.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

// The built plug-ins, saved by a host, restored into a fresh instance and saved again, give the
// host the same bytes: the host's own state (what a project file holds) and the processor's
// state inside it.
namespace
{
using HostedPlugin::Kind;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int cycles = 5;

// LV2 hands parameter changes over in the audio callback, so a block runs before a save.
void runOneBlock (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    TestRender::renderBuffer (processor, silence, sampleRate, blockSize);
}

juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& instance)
{
    runOneBlock (instance);
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

juce::String processorTextOf (Kind kind, const juce::MemoryBlock& hostState)
{
    const auto blob = HostedPlugin::processorStateOf (kind, hostState);
    if (blob.getSize() < 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

// Where two texts part, with some of each from there, for a readable failure.
std::string whereTheyDiffer (const juce::String& a, const juce::String& b)
{
    int i = 0;
    while (i < a.length() && i < b.length() && a[i] == b[i])
        ++i;
    const auto from = std::max (0, i - 40);
    return "at " + std::to_string (i) + ":\n  " + a.substring (from, i + 80).toStdString() + "\n  "
         + b.substring (from, i + 80).toStdString();
}

class SaveLoadSaveHosted : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        if (! HostedPlugin::isBuilt (GetParam()))
            GTEST_SKIP() << "this build makes no " << HostedPlugin::nameOf (GetParam());
    }

    HostedPlugin::Loaded fresh()
    {
        auto loaded = HostedPlugin::load (GetParam(), sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        return loaded;
    }

    // Restores first into a fresh instance and saves, cycles times; each save must equal first.
    void expectStableOverCycles (const juce::MemoryBlock& first)
    {
        ASSERT_GT (processorTextOf (GetParam(), first).length(), 0);
        auto state = first;

        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            auto next = fresh();
            ASSERT_NE (next.instance, nullptr);
            next.instance->setStateInformation (state.getData(), (int) state.getSize());
            state = hostStateOf (*next.instance);

            const auto text = processorTextOf (GetParam(), state), firstText = processorTextOf (GetParam(), first);
            ASSERT_EQ (text, firstText) << "cycle " << cycle << ", " << whereTheyDiffer (text, firstText);
            ASSERT_EQ (state.toString(), first.toString())
                << "cycle " << cycle << ", " << whereTheyDiffer (state.toString(), first.toString());
            ASSERT_EQ (state, first) << "cycle " << cycle;
        }
    }
};

std::string kindName (const ::testing::TestParamInfo<Kind>& info)
{
    return HostedPlugin::nameOf (info.param);
}
} // namespace

TEST_P (SaveLoadSaveHosted, the_defaults_come_back_as_the_same_bytes)
{
    auto first = fresh();
    ASSERT_NE (first.instance, nullptr);
    expectStableOverCycles (hostStateOf (*first.instance));
}

TEST_P (SaveLoadSaveHosted, values_the_host_sets_come_back_as_the_same_bytes)
{
    // 0.25058 on the skewed spray range is a value JUCE's round trip moves on every restore.
    const float values[] { 0.25058f, 0.495f, 1.0f / 3.0f, 0.0f, 1.0f };

    for (const auto value : values)
    {
        SCOPED_TRACE ("normalised " + std::to_string (value));
        auto first = fresh();
        ASSERT_NE (first.instance, nullptr);
        for (auto* param : HostedPlugin::pluginParameters (*first.instance))
            param->setValueNotifyingHost (value);
        expectStableOverCycles (hostStateOf (*first.instance));
    }
}

TEST_P (SaveLoadSaveHosted, a_state_with_slots_steps_and_unsettled_values_comes_back_as_the_same_bytes)
{
    const auto processorState = ProcessorStates::with ([] (QuorvelAudioProcessor& p) {
        juce::Random random (41);
        for (auto* param : p.getParameters())
            param->setValueNotifyingHost (random.nextFloat());
        p.apvts.getParameter ("spray")->setValueNotifyingHost (0.25058f);
        ParameterSettings::writeModulationSlot (p.apvts.state, "size", 2, 1.0f / 3.0f, 2);
        ParameterSettings::writeModulationSlot (p.apvts.state, "spray", 4, 0.1f, 1);
        auto steps = p.apvts.state.getOrCreateChildWithName ("RANDOMSTEPS", nullptr);
        for (int step = 0; step < 16; ++step)
            steps.setProperty ("lfo3step" + juce::String (step), random.nextDouble() * 2.0 - 1.0, nullptr);
        p.apvts.state.setProperty ("uiScalePercent", 125.0, nullptr);
    });

    auto first = fresh();
    ASSERT_NE (first.instance, nullptr);
    ASSERT_TRUE (HostedPlugin::setProcessorState (GetParam(), *first.instance, processorState));
    expectStableOverCycles (hostStateOf (*first.instance));
}

INSTANTIATE_TEST_SUITE_P (Formats, SaveLoadSaveHosted, ::testing::Values (Kind::vst3, Kind::lv2), kindName);

// A host may load both formats into one process. Each must keep to its own state tree: when
// the second shared the first's identifier constants, none of them matched its tree, and every
// restore appended another 45 parameter children and lost the random steps.
TEST (SaveLoadSaveBothFormats, the_lv2_loaded_after_the_vst3_in_one_process_keeps_its_state_as_it_is)
{
    if (! HostedPlugin::isBuilt (Kind::vst3) || ! HostedPlugin::isBuilt (Kind::lv2))
        GTEST_SKIP() << "this build does not make both formats";

    const auto processorState = ProcessorStates::with ([] (QuorvelAudioProcessor& p) {
        p.apvts.getParameter ("regen")->setValueNotifyingHost (0.8f);
        p.apvts.state.getOrCreateChildWithName ("RANDOMSTEPS", nullptr).setProperty ("lfo2step5", 0.5, nullptr);
    });

    auto vst3 = HostedPlugin::load (Kind::vst3, sampleRate, blockSize);
    ASSERT_NE (vst3.instance, nullptr) << vst3.error;
    auto lv2 = HostedPlugin::load (Kind::lv2, sampleRate, blockSize);
    ASSERT_NE (lv2.instance, nullptr) << lv2.error;

    for (auto* instance : { vst3.instance.get(), lv2.instance.get() })
    {
        const auto kind = instance == vst3.instance.get() ? Kind::vst3 : Kind::lv2;
        SCOPED_TRACE (HostedPlugin::nameOf (kind));
        ASSERT_TRUE (HostedPlugin::setProcessorState (kind, *instance, processorState));

        const auto saved = juce::parseXML (processorTextOf (kind, hostStateOf (*instance)));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getNumChildElements(), 51); // 50 parameters and the steps
        const auto* steps = saved->getChildByName ("RANDOMSTEPS");
        ASSERT_NE (steps, nullptr);
        EXPECT_EQ (steps->getDoubleAttribute ("lfo2step5"), 0.5);
    }
}
