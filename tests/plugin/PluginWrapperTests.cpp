// Loads the built VST3 and LV2 bundles through JUCE's own hosting, so the real
// format wrappers are exercised rather than the processor class alone.
#include "plugin/PluginProcessor.h"
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace
{
const char* const lv2Uri = "https://kelvo.audio/plugins/quorvel";

struct HostedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// JUCE's LV2 host only looks in ~/.lv2 and the system folders, so the test gets a
// home of its own with a link to the freshly built bundle.
class ScopedLv2Home
{
public:
    explicit ScopedLv2Home (const juce::File& bundle)
    {
        if (const auto* current = std::getenv ("HOME"))
            previousHome = current;
        home = juce::File::createTempFile ("quorvel-home");
        home.getChildFile (".lv2").createDirectory();
        bundle.createSymbolicLink (home.getChildFile (".lv2").getChildFile (bundle.getFileName()), true);
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedLv2Home()
    {
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively (false);
    }

private:
    juce::String previousHome;
    juce::File home;
};

HostedPlugin load (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);
    if (found.isEmpty())
        return { nullptr, "no plug-in found in " + fileOrIdentifier };

    HostedPlugin result;
    result.instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, result.error);
    return result;
}

enum class Format
{
    vst3,
    lv2
};

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

void checkWrapper (juce::AudioPluginInstance& plugin, Format format)
{
    EXPECT_EQ (plugin.getName(), "Quorvel");
    EXPECT_FALSE (plugin.acceptsMidi());

    // Every one of our parameters reaches the host under its name (wrappers may add a bypass).
    QuorvelAudioProcessor reference;
    for (auto* p : reference.getParameters())
        EXPECT_NE (findByName (plugin, p->getName (100)), nullptr) << p->getName (100);

    // VST3 hosts show our own texts; JUCE's LV2 host prints the value itself. It labels a value
    // only for lv2:enumeration or lv2:toggled, port properties the LV2 bundle no longer puts on
    // parameters, where they do not apply; generic LV2 hosts label choices from their scale
    // points (Lv2ScalePointTests).
    struct Expected
    {
        const char* name;
        const char* vst3Text;
        const char* lv2Text;
    };
    const Expected expected[] {
        { "size", "280", "280" },
        { "spray", "50 %", "0.5" },
        { "regen", "58 %", "0.58" },
        { "feedback mode", "overwrite", "0" },
        { "damp", "-42 %", "-0.42" },
        { "clip mode", "limit", "0" },
        { "level", "0", "0" },
        { "lfo 1 shape", "sine", "0" },
        { "lfo 2 sync", "Off", "0" },
        { "lfo 4 lag", "0 %", "0" },
        { "lfo 3 division", "1/4", "4" },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        auto* param = findByName (plugin, e.name);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getCurrentValueAsText(), juce::String (format == Format::vst3 ? e.vst3Text : e.lv2Text));
    }

    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (plugin.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));

    plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * 512 + i)));
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    plugin.releaseResources();
}
} // namespace

#if QUORVEL_HAS_VST3
TEST (PluginWrappers, the_built_vst3_loads_names_its_parameters_and_processes_audio)
{
    juce::VST3PluginFormat format;
    auto hosted = load (format, QUORVEL_VST3_PATH);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    checkWrapper (*hosted.instance, Format::vst3);

    // The VST3 wrapper asks the processor for its layouts through its own bus arrangement calls.
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (Set::mono());
    monoToStereo.outputBuses.add (Set::stereo());
    EXPECT_TRUE (hosted.instance->checkBusesLayoutSupported (monoToStereo));
}
#endif

#if QUORVEL_HAS_LV2
TEST (PluginWrappers, the_built_lv2_loads_names_its_parameters_and_processes_audio)
{
    ScopedLv2Home home { juce::File (QUORVEL_LV2_PATH) };
    juce::LV2PluginFormat format;
    auto hosted = load (format, lv2Uri);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    checkWrapper (*hosted.instance, Format::lv2);
}
#endif
