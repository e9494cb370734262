#pragma once

#include "plugin/PluginProcessor.h"
#include "presets/AppSettings.h"
#include "presets/FactoryPresets.h"

#include <cstdlib>
#include <string>

namespace StateTest
{
// Points QUORVEL_PRESET_DIR at a fresh folder inside the one the test run set up, and puts the
// previous value back (and removes the folder) when it goes out of scope.
class ScopedPresetDir
{
public:
    enum class Factory
    {
        installed, // a folder an earlier start set up: its settings record the factory set, so no factory preset is written
        fresh      // nothing recorded: the first processor writes the factory presets
    };

    // A folder that is not created is always fresh: its settings file would create it.
    explicit ScopedPresetDir (bool createFolder = true, Factory factory = Factory::installed)
    {
        const auto* current = std::getenv ("QUORVEL_PRESET_DIR");
        previous = current != nullptr ? current : "";
        const auto root = juce::File (juce::String (previous));
        folder = root.getNonexistentChildFile ("case", {}, false);

        if (createFolder)
            folder.createDirectory();

        setenv ("QUORVEL_PRESET_DIR", folder.getFullPathName().toRawUTF8(), 1);

        if (createFolder && factory == Factory::installed)
            AppSettings::saveFactoryPresetsInstalled (FactoryPresets::setVersion);
    }

    ~ScopedPresetDir()
    {
        setenv ("QUORVEL_PRESET_DIR", previous.c_str(), 1);
        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;

private:
    std::string previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedPresetDir)
};

// A blob in the host format around arbitrary text: magic, length, text, terminator.
inline juce::MemoryBlock blobFromText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

inline juce::MemoryBlock blobFromTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

inline juce::MemoryBlock stateOf (QuorvelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (QuorvelAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// The whole state as one line of text, for before/after comparisons.
inline juce::String stateText (QuorvelAudioProcessor& p)
{
    return p.apvts.copyState().toXmlString (juce::XmlElement::TextFormat().singleLine());
}

inline float valueOf (QuorvelAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

inline void setValue (QuorvelAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Slot and step properties written the way the editor writes them.
inline void setSlot (QuorvelAudioProcessor& p, const juce::String& property, const juce::var& value)
{
    auto matrix = p.apvts.state.getOrCreateChildWithName ("MODMATRIX", nullptr);
    matrix.setProperty (property, value, &p.undoManager);
}

inline juce::String stepName (int lfo, int step)
{
    return "lfo" + juce::String (lfo) + "step" + juce::String (step);
}

inline void setStep (QuorvelAudioProcessor& p, int lfo, int step, double value)
{
    auto steps = p.apvts.state.getOrCreateChildWithName ("RANDOMSTEPS", nullptr);
    steps.setProperty (stepName (lfo, step), value, &p.undoManager);
}

// Writes a preset file straight to disk, bypassing the manager.
inline void writeRawFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, nullptr);
}

inline juce::String presetText (const juce::String& stateXml, const char* base = "0")
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QUORVEL_PRESET base=\"") + base + "\">"
         + stateXml + "</QUORVEL_PRESET>\n";
}
} // namespace StateTest
