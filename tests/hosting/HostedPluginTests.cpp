/*
 * Checks that the built VST3 and LV2 behave inside a host as the processor does when run directly.
 * The fixture loads a new hosted instance for each test and format. State travels from a
 * QuorvelAudioProcessor through HostedPlugin's wrapping into the hosted plug-in, and the tests
 * unwrap it again into another processor to read settings in plain units. A block of audio has to
 * run between changing a hosted parameter and reading it back, which runOneBlock and hostedRegen
 * take care of. A last test, outside the fixture, compares version texts.
 */
#include "HostedPlugin.h"
#include "ParameterSettings.h"
#include "ProcessorStates.h"
#include "support/RenderBuffer.h"

#include "editor/SettingsPage.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using HostedPlugin::Kind;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settledSamples = 2400; // 50 ms: past the 20 ms parameter ramps after prepare

using ProcessorStates::set;

// Hosted parameters are found by their display name, cut at 64 characters, since the processor's
// IDs are not used on the host side here. The first match wins; null means no such name.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

juce::AudioBuffer<float> music (double seconds)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * sampleRate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = (double) i / sampleRate;
        // The envelope restarts every 0.25 s: it begins at 1 and has fallen to exp (-0.75), about
        // 0.47, when the next note starts. The repeated attacks and the different pitch per
        // channel give a comparison more to catch than a steady tone, including swapped channels.
        const auto envelope = (float) std::exp (-3.0 * std::fmod (t, 0.25));
        audio.setSample (0, i, 0.4f * envelope * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        audio.setSample (1, i, 0.4f * envelope * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t));
    }
    return audio;
}

// LV2 plug-ins report parameter changes to the host from their audio callback, so the hosted
// parameter objects are up to date only after a block has run.
void runOneBlock (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    TestRender::renderBuffer (processor, silence, sampleRate, blockSize);
}

float hostedRegen (juce::AudioPluginInstance& instance)
{
    runOneBlock (instance);
    auto* regen = parameterNamed (instance, "regen");
    // -1 lies outside the normalised range of 0 to 1, so a missing parameter fails the caller's
    // comparison without a null check there.
    return regen == nullptr ? -1.0f : regen->getValue();
}

class HostedPluginTest : public ::testing::TestWithParam<Kind>
{
protected:
    // A skip or a failed assertion here keeps GoogleTest from running the test body, which is why
    // plugin() can dereference the instance without checking it.
    void SetUp() override
    {
        if (! HostedPlugin::isBuilt (GetParam()))
            GTEST_SKIP() << "this build makes no " << HostedPlugin::nameOf (GetParam());

        loaded = HostedPlugin::load (GetParam(), sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    HostedPlugin::Loaded loaded;
};

// GoogleTest appends this to the test's name, and it accepts only letters, digits and underscores
// there.
std::string kindName (const ::testing::TestParamInfo<Kind>& info)
{
    return HostedPlugin::nameOf (info.param);
}
} // namespace

TEST_P (HostedPluginTest, reports_the_name_quorvel_and_the_50_parameters_of_the_processor)
{
    EXPECT_EQ (plugin().getName(), "Quorvel");

    const auto hosted = HostedPlugin::pluginParameters (plugin());
    ASSERT_EQ (hosted.size(), 50);

    // Formats may list them in another order; the names must be the processor's.
    QuorvelAudioProcessor direct;
    juce::StringArray hostedNames, directNames;
    for (auto* p : hosted)
        hostedNames.add (p->getName (64));
    for (auto* p : direct.getParameters())
        directNames.add (p->getName (64));
    // Sorting both lists, case-sensitively, takes the order out of the comparison while a missing,
    // extra or repeated name still shows.
    hostedNames.sort (false);
    directNames.sort (false);
    EXPECT_EQ (hostedNames, directNames);
}

// Freeze, grain sync, sync division, pitch spread and scale, as a host sees and sets them: a
// value the host writes reaches the plug-in as the same setting, and the VST3 shows the
// plug-in's own texts (JUCE's LV2 host shows numbers; the scale-point test reads LV2's labels).
TEST_P (HostedPluginTest, the_live_parameters_reach_the_plugin_with_their_ranges_and_texts)
{
    struct Case
    {
        const char* name;
        const char* id;
        float plain;      // the setting in the parameter's own units
        float normalised; // where the host puts it
        const char* text; // as the plug-in shows it
    };
    // The normalised value is the plain one divided by the top of the range, as these ranges start
    // at 0: sync division 1 of 10 is 0.1, pitch spread 12 of 24 is 0.5, and scale 2 of 5 is 0.4.
    const Case cases[] {
        { "freeze", "freeze", 1.0f, 1.0f, "On" },
        { "grain sync", "grainSync", 1.0f, 1.0f, "On" },
        { "sync division", "syncDiv", 0.0f, 0.0f, "1/64" },
        { "sync division", "syncDiv", 1.0f, 0.1f, "1/32t" },
        { "sync division", "syncDiv", 10.0f, 1.0f, "1/1" },
        { "pitch spread", "pitchSpread", 12.0f, 0.5f, "12" },
        { "pitch spread", "pitchSpread", 24.0f, 1.0f, "24" },
        { "scale", "scale", 2.0f, 0.4f, "major" },
        { "scale", "scale", 5.0f, 1.0f, "fifths" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.text);
        auto* hosted = parameterNamed (plugin(), c.name);
        ASSERT_NE (hosted, nullptr);
        if (GetParam() == Kind::vst3)
        {
            EXPECT_EQ (hosted->getText (c.normalised, 64), c.text);
        }

        hosted->setValueNotifyingHost (c.normalised);
        runOneBlock (plugin()); // LV2 sends changes in the audio callback

        juce::MemoryBlock state;
        plugin().getStateInformation (state);
        const auto processorState = HostedPlugin::processorStateOf (GetParam(), state);
        // A new processor for each case decodes what the plug-in stored, so the check rests on the
        // saved setting and not on what the host's parameter object claims.
        QuorvelAudioProcessor reader;
        reader.setStateInformation (processorState.getData(), (int) processorState.getSize());
        EXPECT_NEAR (reader.apvts.getRawParameterValue (c.id)->load(), c.plain, 1.0e-4f);
        EXPECT_EQ (reader.apvts.getParameter (c.id)->getCurrentValueAsText(), c.text);
    }
}

TEST_P (HostedPluginTest, a_state_blob_survives_the_round_trip_through_the_host_into_a_new_instance)
{
    const auto original = ProcessorStates::with ([] (QuorvelAudioProcessor& p) {
        set (p, "regen", "0.8");
        set (p, "contentionMode", "fold");
        set (p, "size", "500");
        // The modulation slot is kept in the state tree's MODMATRIX child, so it shows that more
        // than the parameter values makes the trip.
        ParameterSettings::writeModulationSlot (p.apvts.state, "size", 2, 0.25f, 2);
    });

    ASSERT_TRUE (HostedPlugin::setProcessorState (GetParam(), plugin(), original));
    // regen is linear from 0 to 1, so every format shows it as 0.8.
    EXPECT_NEAR (hostedRegen (plugin()), 0.8f, 1.0e-4f);

    // hostedRegen has just run a block, so the LV2 has already reported its changes when this
    // state is taken.
    juce::MemoryBlock hostState;
    plugin().getStateInformation (hostState);

    // The first instance is still alive here; only the saved bytes link the two.
    auto second = HostedPlugin::load (GetParam(), sampleRate, blockSize);
    ASSERT_NE (second.instance, nullptr) << second.error;
    second.instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    EXPECT_NEAR (hostedRegen (*second.instance), 0.8f, 1.0e-4f);

    juce::MemoryBlock secondState;
    second.instance->getStateInformation (secondState);
    const auto restored = HostedPlugin::processorStateOf (GetParam(), secondState);
    // Without this, an empty blob would show up further down as wrong settings instead of as a
    // state that could not be unwrapped.
    ASSERT_GT (restored.getSize(), 0u);

    QuorvelAudioProcessor direct;
    direct.setStateInformation (restored.getData(), (int) restored.getSize());
    // getValue is normalised, so it is converted back to the parameter's own units before
    // comparing, which matters for size, where 500 is expected.
    EXPECT_NEAR (ParameterSettings::find (direct, "regen")->convertFrom0to1 (ParameterSettings::find (direct, "regen")->getValue()), 0.8f, 1.0e-4f);
    EXPECT_EQ (ParameterSettings::find (direct, "contentionMode")->getCurrentValueAsText(), "fold");
    EXPECT_NEAR (ParameterSettings::find (direct, "size")->convertFrom0to1 (ParameterSettings::find (direct, "size")->getValue()), 500.0f, 0.01f);
    const auto matrix = direct.apvts.state.getChildWithName ("MODMATRIX");
    EXPECT_TRUE ((bool) matrix["size_lfo2_enabled"]);
    EXPECT_DOUBLE_EQ ((double) matrix["size_lfo2_depth"], 0.25);
}

TEST_P (HostedPluginTest, a_garbage_state_blob_leaves_the_hosted_plugin_as_it_was)
{
    const auto good = ProcessorStates::with ([] (QuorvelAudioProcessor& p) { set (p, "regen", "0.8"); });
    // regen is moved to 0.8 first, so that the checks below can tell an untouched state from one
    // the garbage has changed.
    ASSERT_TRUE (HostedPlugin::setProcessorState (GetParam(), plugin(), good));

    juce::MemoryBlock noise, badText;
    // The fixed seed gives the same 300 bytes on each run, so a failure can be repeated.
    juce::Random random (3);
    for (int i = 0; i < 300; ++i)
        noise.append (std::array<char, 1> { (char) random.nextInt (256) }.data(), 1);
    // Shaped like JUCE's binary XML: a four-byte mark, the length 32 in little-endian order, then
    // 31 characters and the closing zero, 40 bytes in all. It gets past the header check and fails
    // only when the text is parsed.
    badText.append ("VC2!\x20\x00\x00\x00{ this is not xml at all, 123 }", 40);

    for (const auto* garbage : { &noise, &badText })
    {
        // Wrapping garbage succeeds, as the wrapper itself stays well formed. Whether the plug-in
        // ignored it shows only in the regen value below. Both blobs go to the same instance, with
        // no good state restored in between.
        ASSERT_TRUE (HostedPlugin::setProcessorState (GetParam(), plugin(), *garbage));
        EXPECT_NEAR (hostedRegen (plugin()), 0.8f, 1.0e-4f);
    }

    // The plug-in must also still process audio afterwards: 0.2 s at 48 kHz is 9600 samples.
    const auto output = TestRender::renderBuffer (plugin(), music (0.2), sampleRate, blockSize);
    EXPECT_EQ (output.getNumSamples(), (int) (0.2 * sampleRate));
}

TEST_P (HostedPluginTest, renders_like_the_processor_run_directly_where_chance_plays_no_part)
{
    // With blend at 0 the grains, and so the random generator, never reach the output.
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> settings;
        int blockSize;
    };
    // The first case uses the file's 512-sample blocks; the second uses 333, a size that is no
    // power of two, together with other contention and feedback modes.
    const Case cases[] = {
        { { { "blend", "0" }, { "regen", "0" }, { "level", "-6" }, { "damp", "0.5" } }, blockSize },
        { { { "blend", "0" }, { "level", "-12" }, { "contentionMode", "fold" }, { "feedbackMode", "blend" }, { "drive", "1" } }, 333 },
    };

    for (const auto& c : cases)
    {
        const auto state = ProcessorStates::with ([&c] (QuorvelAudioProcessor& p) {
            for (const auto& [id, value] : c.settings)
                set (p, id, value);
        });

        // Both sides start from the same blob. Each case loads its own hosted instance instead of
        // using plugin(), so it is created for that case's block size and carries no audio over
        // from the case before.
        QuorvelAudioProcessor direct;
        direct.setStateInformation (state.getData(), (int) state.getSize());
        auto hosted = HostedPlugin::load (GetParam(), sampleRate, c.blockSize);
        ASSERT_NE (hosted.instance, nullptr) << hosted.error;
        ASSERT_TRUE (HostedPlugin::setProcessorState (GetParam(), *hosted.instance, state));

        const auto input = music (1.0);
        // The last argument asks for four more blocks after the input, 2048 samples in the first
        // case, so the tail is compared as well.
        const auto expected = TestRender::renderBuffer (direct, input, sampleRate, c.blockSize, c.blockSize * 4);
        const auto actual = TestRender::renderBuffer (*hosted.instance, input, sampleRate, c.blockSize, c.blockSize * 4);
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
        // Two silent outputs would match perfectly, so the direct one must carry a real signal
        // before the comparison counts.
        ASSERT_GT (expected.getRMSLevel (0, settledSamples, expected.getNumSamples() - settledSamples), 0.01f);

        // The first 2400 samples are left out because the parameter ramps may still be moving
        // there. After that, each sample must agree within 1.0e-6, and the first one that does not
        // ends the test.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settledSamples; i < expected.getNumSamples(); ++i)
                ASSERT_NEAR (actual.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f)
                    << "block size " << c.blockSize << ", channel " << ch << ", sample " << i;
    }
}

// Both formats are listed whatever the build makes; SetUp skips the one that is left out.
INSTANTIATE_TEST_SUITE_P (Formats, HostedPluginTest, ::testing::Values (Kind::vst3, Kind::lv2), kindName);

// LV2 hosts are told no version through JUCE's hosting, so the VST3 speaks for the build.
TEST (HostedVersion, the_vst3_reports_the_version_the_settings_page_shows)
{
    if (! HostedPlugin::isBuilt (Kind::vst3))
        GTEST_SKIP() << "this build makes no VST3";

    const auto loaded = HostedPlugin::load (Kind::vst3, sampleRate, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;

    const auto reported = loaded.instance->getPluginDescription().version;
    // An empty version would otherwise pass if the settings page showed an empty one too.
    EXPECT_TRUE (reported.isNotEmpty());
    EXPECT_EQ (SettingsPage::versionText(), "version " + reported);
}
