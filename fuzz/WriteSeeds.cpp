// Writes the seed corpora under fuzz/corpus/<target>/ from the real code: states as the processor
// saves them, preset and settings files as the preset manager and the settings write them, and
// command lines as the README and the tests give them.
//   quorvel-fuzz-seeds CORPUS_DIR

#include "plugin/PluginProcessor.h"
#include "presets/AppSettings.h"
#include "presets/PresetManager.h"
#include "vocabulary/ParamIDs.h"
#include "vocabulary/StateIds.h"

#include "ParameterSettings.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// A few real states: the defaults, a hand-edited one, one freezing and synced, one from before
// those parameters, the heaviest, one from before the version stamp and one with the
// instance's own properties.
std::vector<std::pair<juce::String, juce::ValueTree>> sampleStates()
{
    // Each state comes from a processor of its own in its own scope, so no setting leaks into the
    // next one. The names become the seed files' names.
    std::vector<std::pair<juce::String, juce::ValueTree>> states;

    {
        QuorvelAudioProcessor p;
        // copyState() brings the current parameter values into the tree and returns an independent
        // copy, which is why it can outlive the processor.
        states.emplace_back ("default", p.apvts.copyState());
    }
    {
        QuorvelAudioProcessor p;
        const std::pair<const char*, const char*> settings[] {
            { "regen", "0.8" }, { "contentionMode", "fold" }, { "size", "500" }, { "lfo1Div", "1/8" }, { "lfo2Shape", "random" }
        };
        for (const auto& [id, value] : settings)
            ParameterSettings::apply (p, id, value);
        // Modulation slots and random steps are written straight into the state tree rather than
        // set as parameters, so they have to be in place before copyState() below.
        ParameterSettings::writeModulationSlot (p.apvts.state, "size", 1, 0.5f, 2);
        ParameterSettings::writeModulationSlot (p.apvts.state, "regen", 2, 1.0f, 1);
        auto steps = p.apvts.state.getOrCreateChildWithName (StateIds::randomSteps, nullptr);
        // An even ramp from 0 to 1 inclusive; five steps would give 0, 0.25, 0.5, 0.75 and 1. The
        // casts matter, as integer division would make every step but the last 0.
        for (int step = 0; step < ParamIDs::numRandomSteps; ++step)
            steps.setProperty (StateIds::lfoStep (2, step), (double) step / (double) (ParamIDs::numRandomSteps - 1), nullptr);
        states.emplace_back ("edited", p.apvts.copyState());
    }
    {
        QuorvelAudioProcessor p;
        const std::pair<const char*, const char*> settings[] {
            { "freeze", "on" }, { "grainSync", "on" }, { "syncDiv", "1/8t" }, { "pitchSpread", "12" }, { "scale", "major" }
        };
        for (const auto& [id, value] : settings)
            ParameterSettings::apply (p, id, value);
        states.emplace_back ("live", p.apvts.copyState());
    }
    {
        // As saved before freeze, sync, spread and scale existed.
        QuorvelAudioProcessor p;
        // Works on the copy, so the processor's own state keeps its parameters. An id that is not
        // found yields an invalid tree, and removing that does nothing.
        auto tree = p.apvts.copyState();
        for (const auto* id : { "freeze", "grainSync", "syncDiv", "pitchSpread", "scale" })
            tree.removeChild (tree.getChildWithProperty (StateIds::paramId, id), nullptr);
        states.emplace_back ("before-live", tree);
    }
    {
        QuorvelAudioProcessor p;
        ParameterSettings::applyHeaviest (p, p.apvts.state);
        states.emplace_back ("heaviest", p.apvts.copyState());
    }
    {
        QuorvelAudioProcessor p;
        auto tree = p.apvts.copyState();
        tree.removeProperty (StateIds::stateVersion, nullptr);
        states.emplace_back ("unversioned", tree);
    }
    {
        QuorvelAudioProcessor p;
        auto tree = p.apvts.copyState();
        // These sit on the root of the tree, not among the parameter children. The state seed
        // keeps them, while the preset seed is written from a tree passed through
        // withoutInstanceProperties.
        tree.setProperty (StateIds::uiScalePercent, 150.0, nullptr);
        tree.setProperty (StateIds::currentPreset, "Init", nullptr);
        tree.setProperty (StateIds::stfuOnPresetChange, true, nullptr);
        states.emplace_back ("instance", tree);
    }

    return states;
}

// Reports a failure and returns false instead of stopping, so the caller can go on with the
// remaining seeds.
bool write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    if (file.replaceWithData (bytes.getData(), bytes.getSize()))
        return true;
    std::cerr << "quorvel-fuzz-seeds: cannot write " << file.getFullPathName() << "\n";
    return false;
}

juce::MemoryBlock commandLine (const std::vector<std::string>& args)
{
    // The reverse of FuzzEntries::splitArguments. The demo line { "-o", "demo.wav" } becomes 2 + 1
    // + 8 = 11 bytes.
    juce::MemoryBlock bytes;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // The one-byte separator goes between arguments only, never before the first or after the
        // last.
        if (i > 0)
            bytes.append ("", 1);
        bytes.append (args[i].data(), args[i].size());
    }
    return bytes;
}

bool writeSeeds (const juce::File& corpus)
{
    // Turns false at the first failed write and stays false. Each write() stands to the left of &&
    // so that it still runs after an earlier failure; the other way round, the rest of the seeds
    // would be skipped.
    bool ok = true;

    for (auto& [name, tree] : sampleStates())
    {
        // The host's blob in the format getStateInformation writes (which would re-stamp the
        // version of the unversioned one).
        juce::MemoryBlock blob;
        // createXml() returns an owning pointer, and its temporary lives until the end of this
        // statement, long enough for the copy.
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);
        ok = write (corpus.getChildFile ("fuzz-state").getChildFile (name + ".state"), blob) && ok;

        // The preset manager writes to a file, so the preset is first saved in the scratch preset
        // folder and its bytes are then read back for the corpus.
        const auto file = PresetManager::presetsDir().getChildFile (name + PresetManager::fileExtension);
        PresetManager::writeState (file, PresetManager::withoutInstanceProperties (tree), name == "default");
        juce::MemoryBlock preset;
        file.loadFileAsData (preset);
        ok = write (corpus.getChildFile ("fuzz-preset").getChildFile (name + PresetManager::fileExtension), preset) && ok;
    }

    // A whole size, a larger one with the flag off, and a fractional one, so the corpus holds both
    // forms of number and both values of the flag.
    const std::tuple<const char*, double, bool> settingsFiles[] {
        { "defaults", 100.0, true }, { "large-no-stfu", 150.0, false }, { "fraction", 87.5, true }
    };
    for (const auto& [name, size, stfu] : settingsFiles)
    {
        // Starts each round without a file, so nothing from the previous settings can carry over
        // into the next seed.
        AppSettings::settingsFile().deleteFile();
        AppSettings::save (size, stfu);
        juce::MemoryBlock settings;
        AppSettings::settingsFile().loadFileAsData (settings);
        ok = write (corpus.getChildFile ("fuzz-settings").getChildFile (juce::String (name) + ".settings"), settings) && ok;
    }

    // Arguments only, without the program name, because the fuzz entry hands the split list
    // directly to the parser. Between them the lines cover full renders, timed changes, a listing
    // mode, a preset and the --name=value form.
    const std::vector<std::pair<const char*, std::vector<std::string>>> renderLines {
        { "full", { "guitar.flac", "-o", "wet.wav", "--set", "regen=0.8", "--set", "contentionMode=fold", "--set", "size=500", "--set", "lfo1Div=1/8", "--mod", "size:1:0.5:bipolar", "--tail", "8", "--png", "wet.png" } },
        { "demo", { "-o", "demo.wav" } },
        { "live", { "-o", "live.wav", "--tempo", "120", "--set", "grainSync=on", "--set", "syncDiv=1/16t", "--at", "2", "freeze=on", "--at", "4.5", "freeze=off" } },
        { "list", { "--list-params" } },
        { "presets", { "in.wav", "-o", "out.wav", "--preset", "Init", "--set", "regen=0.9" } },
        { "source", { "--output=out.wav", "--rate", "44100", "--length", "2", "--bits", "16", "--block", "256", "--seed", "7", "--quiet" } },
    };
    for (const auto& [name, args] : renderLines)
        ok = write (corpus.getChildFile ("fuzz-render-args").getChildFile (name), commandLine (args)) && ok;

    // The same layout for the snapshot tool. The help line is there for the early way out, the
    // others for its pages and options.
    const std::vector<std::pair<const char*, std::vector<std::string>>> snapshotLines {
        { "presets", { "--page", "presets", "--presets", "presets", "--output", "presets.png", "--scale", "150" } },
        { "popup", { "--page", "fx", "--presets", "presets", "--output", "fx-mod.png", "--set", "lfo1Rate=3", "--mod", "regen:1:0.8:bipolar", "--mod", "contentionMode:2:1", "--popup", "regen" } },
        { "lfo", { "--page", "modulation", "--presets", "presets", "--output", "lfo2.png", "--lfo", "2", "--set", "lfo2Shape=random", "--set", "lfo2Sync=1", "--mod", "size:2:0.4" } },
        { "help", { "--help" } },
        { "rendered", { "--page", "fx", "--presets", "presets", "--output", "fx-view.png", "--render", "4", "--set", "freeze=on" } },
    };
    for (const auto& [name, args] : snapshotLines)
        ok = write (corpus.getChildFile ("fuzz-snapshot-args").getChildFile (name), commandLine (args)) && ok;

    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit codes: 2 for wrong usage, 1 when at least one seed could not be written, 0 when all
    // were.
    if (argc != 2)
    {
        std::cerr << "usage: quorvel-fuzz-seeds CORPUS_DIR\n";
        return 2;
    }

    // Has to exist before the first processor is constructed and outlive the last one, since they
    // post messages.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    // The processors' preset scans and the settings writes go to a scratch folder.
    const auto scratch = juce::File::createTempFile ("quorvel-fuzz-seeds");
    scratch.createDirectory();
    // Must be set before writeSeeds, which looks up the preset folder and the settings file and
    // deletes the latter; the user's own settings must not be the ones found.
    setenv ("QUORVEL_PRESET_DIR", scratch.getFullPathName().toRawUTF8(), 1);

    // A relative argument is resolved against the working directory, and getChildFile takes an
    // absolute path as it is.
    const auto ok = writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Runs whether or not the seeds were written, as the result is already held in ok.
    scratch.deleteRecursively();
    return ok ? 0 : 1;
}
