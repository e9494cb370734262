#include "HostedPlugin.h"
#include "support/RenderBuffer.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// A generic LV2 host labels a choice from the scale points in the bundle's dsp.ttl and sends
// the value of the point the user picks. Each label must sit at the value that selects it.
namespace
{
using HostedPlugin::Kind;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct ScalePoint
{
    juce::String label;
    float value;
};

struct Property
{
    float minimum = 0.0f, maximum = 1.0f;
    std::vector<ScalePoint> points;
};

// The text after key up to the next ';', ',' or ']', trimmed.
juce::String valueAfter (const juce::String& text, const juce::String& key, int from = 0)
{
    const auto at = text.indexOf (from, key);
    if (at < 0)
        return {};
    const auto start = at + key.length();
    auto end = start;
    while (end < text.length() && ! juce::String (";,]").containsChar (text[end]))
        ++end;
    return text.substring (start, end).trim();
}

// The lv2:Parameter blocks JUCE's wrapper writes ("plug:<id>\n\ta lv2:Parameter ; ... .\n"), by
// parameter ID, with their range and scale points.
std::map<juce::String, Property> parametersIn (const juce::String& ttl)
{
    std::map<juce::String, Property> result;
    const juce::String marker ("\n\ta lv2:Parameter ;");

    for (auto at = ttl.indexOf (marker); at >= 0; at = ttl.indexOf (at + 1, marker))
    {
        const auto lineStart = ttl.substring (0, at).lastIndexOfChar ('\n') + 1;
        const auto subject = ttl.substring (lineStart, at).trim();
        if (! subject.startsWith ("plug:"))
            continue;

        auto end = ttl.indexOf (at, " .\n");
        if (end < 0)
            end = ttl.length();
        const auto block = ttl.substring (at, end);

        Property property;
        property.minimum = valueAfter (block, "lv2:minimum").getFloatValue();
        property.maximum = valueAfter (block, "lv2:maximum").getFloatValue();

        const auto points = block.indexOf ("lv2:scalePoint");
        for (auto label = points < 0 ? -1 : block.indexOf (points, "rdfs:label \""); label >= 0;
             label = block.indexOf (label + 1, "rdfs:label \""))
        {
            const auto open = label + juce::String ("rdfs:label \"").length();
            const auto close = block.indexOfChar (open, '"');
            property.points.push_back ({ block.substring (open, close), valueAfter (block, "rdf:value", close).getFloatValue() });
        }
        result[subject.fromFirstOccurrenceOf ("plug:", false, false)] = property;
    }
    return result;
}

juce::AudioProcessorParameter* hostedNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : HostedPlugin::pluginParameters (instance))
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace

TEST (HostedLv2ScalePoints, every_choice_label_sits_at_the_value_that_selects_it)
{
    if (! HostedPlugin::isBuilt (Kind::lv2))
        GTEST_SKIP() << "this build makes no LV2";

    const auto ttlFile = HostedPlugin::bundleOf (Kind::lv2).getChildFile ("dsp.ttl");
    ASSERT_TRUE (ttlFile.existsAsFile()) << ttlFile.getFullPathName();
    const auto parameters = parametersIn (ttlFile.loadFileAsString());

    auto loaded = HostedPlugin::load (Kind::lv2, sampleRate, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& hosted = *loaded.instance;

    // The processor reads back what the hosted plug-in stored: the choice the value selected.
    QuorvelAudioProcessor reader;
    int choicesChecked = 0;

    for (auto* p : reader.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (withId, nullptr);
        const auto choices = p->getAllValueStrings();
        if (choices.isEmpty())
            continue; // a continuous parameter has no scale points
        SCOPED_TRACE (withId->getParameterID());

        const auto found = parameters.find (withId->getParameterID());
        ASSERT_NE (found, parameters.end());
        const auto& property = found->second;
        ASSERT_EQ ((int) property.points.size(), choices.size());
        ASSERT_GT (property.maximum, property.minimum);

        auto* param = hostedNamed (hosted, p->getName (100));
        ASSERT_NE (param, nullptr);

        for (const auto& point : property.points)
        {
            SCOPED_TRACE (point.label + " at " + juce::String (point.value));
            EXPECT_TRUE (choices.contains (point.label));

            param->setValueNotifyingHost ((point.value - property.minimum) / (property.maximum - property.minimum));
            juce::AudioBuffer<float> silence (2, blockSize);
            silence.clear();
            TestRender::renderBuffer (hosted, silence, sampleRate, blockSize); // LV2 sends changes in the audio callback

            juce::MemoryBlock state;
            hosted.getStateInformation (state);
            const auto processorState = HostedPlugin::processorStateOf (Kind::lv2, state);
            ASSERT_GT (processorState.getSize(), 0u);
            reader.setStateInformation (processorState.getData(), (int) processorState.getSize());
            EXPECT_EQ (p->getCurrentValueAsText(), point.label);
        }
        ++choicesChecked;
    }
    EXPECT_EQ (choicesChecked, 19); // four choices, three switches, and per LFO a shape, a sync and a division
}
