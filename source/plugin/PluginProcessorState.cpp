// Host state blob, state loading and migration.
#include "plugin/PluginProcessor.h"

#include "presets/AppSettings.h"
#include "presets/StateXml.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/SettledValues.h"
#include "vocabulary/StateIds.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int currentStateVersion = 1;

// JUCE's copyXmlToBinary layout: magic, little-endian text length, text, a zero byte.
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"
constexpr int blobHeaderBytes = 8;
constexpr int minimumBlobBytes = blobHeaderBytes + 1;

bool isNonFiniteNumber (const juce::var& value)
{
    return ! std::isfinite ((double) value);
}

// Parameter values, slot depths and steps are read as floats: 1e39 is finite as a double
// but has no float value (the conversion gives infinity, or is undefined).
bool isNonFiniteFloat (const juce::var& value)
{
    const auto number = (double) value;
    return ! (std::abs (number) <= (double) std::numeric_limits<float>::max());
}

void removeNonFiniteFloats (juce::ValueTree& node)
{
    for (int i = node.getNumProperties(); --i >= 0;)
    {
        const auto name = node.getPropertyName (i);

        if (isNonFiniteFloat (node.getProperty (name)))
            node.removeProperty (name, nullptr);
    }
}

bool hasParamChild (const juce::ValueTree& state, const juce::String& paramID)
{
    for (const auto& child : state)
        if (child.hasType (StateIds::param) && child.getProperty (StateIds::paramId).toString() == paramID)
            return true;

    return false;
}

void sanitiseIncoming (juce::ValueTree& state, juce::AudioProcessorValueTreeState& apvts)
{
    // A "nan" or "inf" in a saved state reads as its default instead of reaching the audio
    // thread or the editor.
    if (isNonFiniteNumber (state.getProperty (StateIds::uiScalePercent, 0.0)))
        state.removeProperty (StateIds::uiScalePercent, nullptr);

    for (auto child : state)
    {
        if (child.hasType (StateIds::param))
        {
            // Written out, so the next saved state says what the parameter holds.
            if (auto* param = apvts.getParameter (child.getProperty (StateIds::paramId).toString()))
                if (isNonFiniteFloat (child.getProperty (StateIds::paramValue, std::nan (""))))
                    child.setProperty (StateIds::paramValue, param->convertFrom0to1 (param->getDefaultValue()), nullptr);
        }
        else if (child.hasType (StateIds::modMatrix) || child.hasType (StateIds::randomSteps))
        {
            removeNonFiniteFloats (child);
        }
    }
}
} // namespace

void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    if (! state.isValid())
        return;

    // Stored as the values a restore gives back, so saving the restored state gives these bytes.
    SettledValues::settleParameterValues (state, apvts);

    // XML cannot carry control characters other than tab and line ends: a preset file named
    // with one would otherwise give a state that no restore accepts.
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName (i);
        if (const auto& value = state[name]; value.isString())
        {
            const auto text = value.toString();
            juce::String kept;
            for (auto c : text)
                if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                    kept += c;
            if (kept != text)
                state.setProperty (name, kept, nullptr);
        }
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < minimumBlobBytes)
        return;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return;

    const auto storedLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength <= 0)
        return;

    const auto available = (size_t) sizeInBytes - blobHeaderBytes;
    const auto xml = StateXml::parse (bytes + blobHeaderBytes, std::min ((size_t) storedLength, available));

    if (xml == nullptr)
        return;

    // The host may call from any thread. Under the preset manager's lock no preset operation
    // replaces or edits the state meanwhile, nor runs between the replacement and the selection
    // of the preset the restored state names.
    presetManager.restoreFromHost ([this, &xml] {
        if (! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
            return false;

        loadStateTree (juce::ValueTree::fromXml (*xml), false);
        return true;
    });
}

void QuorvelAudioProcessor::loadStateTree (const juce::ValueTree& tree, bool fromPreset)
{
    if (! tree.isValid())
        return;

    const auto hadUiScale = apvts.state.hasProperty (StateIds::uiScalePercent);
    const auto uiScale = apvts.state.getProperty (StateIds::uiScalePercent, 100.0);
    const auto stfuOnLoad = AppSettings::readStfuOnLoad();

    // Our own deep copy under the state's own type: a lower-case or foreign root read from a
    // file would otherwise be saved back with a type that no restore accepts.
    juce::ValueTree incoming (apvts.state.getType());
    incoming.copyPropertiesAndChildrenFrom (tree, nullptr);
    sanitiseIncoming (incoming, apvts);

    // A value saved unsettled (earlier versions did) would otherwise move on every later restore,
    // and the engine and the host would each hold a different step of it.
    SettledValues::settleParameterValues (incoming, apvts);

    // JUCE resets a parameter whose child is missing to its default; a state that does not
    // mention a parameter leaves it as it is.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! hasParamChild (incoming, ranged->paramID))
                if (auto* raw = apvts.getRawParameterValue (ranged->paramID))
                    incoming.appendChild (juce::ValueTree (StateIds::param, { { StateIds::paramId, ranged->paramID },
                                                                              { StateIds::paramValue, raw->load() } }),
                                          nullptr);

    // Neither listener may take the replacement for a series of edits.
    apvts.state.removeListener (this);
    presetManager.pauseEditTracking();

    apvts.replaceState (incoming);

    // A preset never changes the editor's size, not even one that carries a scale of its own.
    if (fromPreset)
    {
        if (hadUiScale)
            apvts.state.setProperty (StateIds::uiScalePercent, uiScale, nullptr);
        else
            apvts.state.removeProperty (StateIds::uiScalePercent, nullptr);
    }

    migrateState();

    apvts.state.addListener (this);
    presetManager.resumeEditTracking();

    modulation.refreshSnapshots();

    // Material recorded under the previous preset must not feed the new one.
    if (fromPreset && stfuOnLoad)
        silenceRequest.store (true);
}

void QuorvelAudioProcessor::migrateState()
{
    // Versions 0 and 1 share one layout; anything else is simply re-stamped.
    if ((int) apvts.state.getProperty (StateIds::stateVersion, 0) != currentStateVersion)
        apvts.state.setProperty (StateIds::stateVersion, currentStateVersion, nullptr);
}
