/*
 * Loads a built plug-in bundle through JUCE's hosting classes and moves the processor's own state
 * blob in and out of the state a host would save. load() finds the bundle with bundleOf(), lets
 * the matching format scan it and returns format and instance together, or an error text. The
 * state functions share one idea: take the whole hosted state, find the base64 text inside it, and
 * replace or decode only that part. Environment variables decide the bundle, and HOME is swapped
 * briefly while the LV2 format is made.
 */
#include "HostedPlugin.h"

#include <cstdlib>

namespace HostedPlugin
{
namespace
{
// LV2 hosting scans ~/.lv2 when the format is made; an installed copy of the plug-in there
// would shadow the one just built (same URI), and tests keep out of the user's folders.
class ScopedEmptyHome
{
public:
    ScopedEmptyHome()
    {
        // Copied into a juce::String before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        if (const auto* home = std::getenv ("HOME"))
            previous = home;
        folder.getFile().createDirectory();
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedEmptyHome()
    {
        // A HOME that was unset or empty before ends up unset.
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
        folder.getFile().deleteRecursively();
    }

private:
    juce::String previous;
    // TemporaryFile only picks a unique name, so the constructor has to create the folder and the
    // destructor has to remove whatever was written in it.
    juce::TemporaryFile folder;
};

// Each caller fails before an instance exists, so a null instance is the sign to read error.
Loaded fail (Loaded loaded, const juce::String& message)
{
    loaded.error = message;
    return loaded;
}
} // namespace

const char* nameOf (Kind kind)
{
    return kind == Kind::vst3 ? "VST3" : "LV2";
}

juce::File bundleOf (Kind kind)
{
    if (const auto* chosen = std::getenv (kind == Kind::vst3 ? "QUORVEL_HOSTED_VST3" : "QUORVEL_HOSTED_LV2"))
        return juce::File (chosen);
#if QUORVEL_HAS_VST3
    if (kind == Kind::vst3)
        return juce::File (QUORVEL_VST3_PATH);
#endif
#if QUORVEL_HAS_LV2
    if (kind == Kind::lv2)
        return juce::File (QUORVEL_LV2_PATH);
#endif
    return {};
}

Loaded load (Kind kind, double sampleRate, int blockSize)
{
    Loaded loaded;
    juce::OwnedArray<juce::PluginDescription> types;

    if (kind == Kind::vst3)
    {
#if QUORVEL_HAS_VST3
        loaded.format = std::make_unique<juce::VST3PluginFormat>();
        loaded.format->findAllTypesForFile (types, bundleOf (kind).getFullPathName());
#else
        return fail (std::move (loaded), "this build makes no VST3");
#endif
    }
    else
    {
#if QUORVEL_HAS_LV2
        {
            // The scope closes straight after the format is made, so HOME is back in place before
            // the bundle is searched and the plug-in runs.
            const ScopedEmptyHome emptyHome;
            loaded.format = std::make_unique<juce::LV2PluginFormat>();
        }
        const auto bundle = bundleOf (kind);
        // LV2 plug-ins are looked up by URI, not by file, so the folder holding the bundle is
        // searched first and the URI is asked for afterwards.
        loaded.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        loaded.format->findAllTypesForFile (types, JucePlugin_LV2URI);
#else
        return fail (std::move (loaded), "this build makes no LV2");
#endif
    }

    if (types.isEmpty())
        return fail (std::move (loaded), juce::String ("no ") + nameOf (kind) + " plug-in found");

    juce::String error;
    loaded.instance = loaded.format->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (loaded.instance == nullptr)
        return fail (std::move (loaded), "cannot instantiate: " + error);
    return loaded;
}

bool setProcessorState (Kind kind, juce::AudioPluginInstance& instance, const juce::MemoryBlock& processorState)
{
    juce::MemoryBlock hostedState;
    instance.getStateInformation (hostedState);

    if (kind == Kind::vst3)
    {
        // <VST3PluginState><IComponent>base64 of the component state</IComponent>...
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize());
        if (xml == nullptr)
            return false;
        auto* component = xml->getChildByName ("IComponent");
        if (component == nullptr)
            return false;
        // The old text has to go first: addTextElement appends, and two base64 runs would be
        // joined into one.
        component->deleteAllTextElements();
        component->addTextElement (processorState.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
        instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        // True means the blob was handed over, not that the plug-in accepted it;
        // setStateInformation reports nothing back.
        return true;
    }

    return setLv2StateString (instance, processorState.toBase64Encoding());
}

bool setLv2StateString (juce::AudioPluginInstance& instance, const juce::String& stateString)
{
    // A Turtle document whose ...StateString property holds JUCE's base64 of the processor state.
    juce::MemoryBlock hostedState;
    instance.getStateInformation (hostedState);
    const auto text = hostedState.toString();
    // Each search starts from the previous hit and passes -1 on, so one test of close covers a
    // missing property and a missing quote.
    const auto property = text.indexOf ("StateString>");
    const auto open = property < 0 ? -1 : text.indexOfChar (property, '"');
    const auto close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');
    if (close < 0)
        return false;

    // Both quotes stay. With open at 10 and close at 17, characters 11 to 16 are replaced.
    // stateString goes in unescaped, so it must hold no quote.
    const auto replaced = text.substring (0, open + 1) + stateString + text.substring (close);
    instance.setStateInformation (replaced.toRawUTF8(), (int) replaced.getNumBytesAsUTF8());
    return true;
}

juce::MemoryBlock processorStateOf (Kind kind, const juce::MemoryBlock& hostedState)
{
    juce::MemoryBlock result;

    if (kind == Kind::vst3)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                result.fromBase64Encoding (component->getAllSubText().trim());
        return result;
    }

    const auto text = hostedState.toString();
    const auto property = text.indexOf ("StateString>");
    const auto open = property < 0 ? -1 : text.indexOfChar (property, '"');
    const auto close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');
    // With no opening quote both are -1, and with no closing one close is -1 and below open, so
    // either way the result stays empty.
    if (close > open)
        result.fromBase64Encoding (text.substring (open + 1, close));
    return result;
}

juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    // The pointers belong to the instance and die with it. A null bypass parameter filters nothing
    // out.
    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter())
            result.add (p);
    return result;
}
} // namespace HostedPlugin
