#pragma once

#include "editor/EditorContext.h"
#include "engine/BlockPipeline.h"
#include "modulation/BlockModulation.h"
#include "modulation/LfoPhaseBridge.h"
#include "modulation/ModMatrix.h"
#include "plugin/EngineControls.h"
#include "plugin/MemoryViewPublisher.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class QuorvelAudioProcessor : public juce::AudioProcessor,
                              public LfoPhaseSource,
                              private juce::ValueTree::Listener,
                              private juce::Timer,
                              public juce::AudioProcessorListener
{
public:
    QuorvelAudioProcessor();
    ~QuorvelAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Quorvel"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 30.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // VST3 validators reject a program list whose program has no name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Replaces the whole state with tree: a host restore, or a preset when fromPreset is true
    // (which keeps the editor scale and may ask for the memory to be cleared).
    void loadStateTree (const juce::ValueTree& tree, bool fromPreset);

    //==============================================================================
    static constexpr int maxTrackedGestures = 128;
    static constexpr int undoGroupingIntervalMs = 125;

    bool isGestureOpen (int parameterIndex) const noexcept;

    // Closes the pending undo transaction after a tick without state edits.
    void timerCallback() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // What the editor is built on.
    EditorContext editorContext() noexcept { return { *this, apvts, undoManager, presetManager, silenceRequest, &memoryView }; }

    //==============================================================================
    LfoPhaseBridge* getLfoPhaseBridge() override { return &lfoPhaseBridge; }

    // Modulated normalised value of the parameter in assignable row index (-1: not assignable).
    float computeModulated01 (int index,
                              float base01,
                              const std::array<float, 4>& values,
                              const std::array<float, 4>& depths) const noexcept;

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;
    ModMatrix modMatrix { apvts };
    std::atomic<bool> silenceRequest { false };

    // The LFOs and the modulation of one block; owns the audio thread's snapshots.
    BlockModulation modulation { apvts, modMatrix };
    ModulationSnapshot& modSnapshot { modulation.modSnapshot };
    RandomStepsSnapshot& randomStepsSnapshot { modulation.randomStepsSnapshot };
    LfoPhaseBridge& lfoPhaseBridge { modulation.lfoPhaseBridge };

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void migrateState();

    int treeChangeCount = 0;
    int lastSeenChangeCount = 0;
    std::array<std::atomic<bool>, maxTrackedGestures> gestureOpen {};

    //============================================================================== audio engine
public:
    // Fixes the grain random sequence so that renders are reproducible; it is seeded randomly otherwise.
    void setRandomSeed (juce::int64 seed) noexcept { pipeline.setRandomSeed (seed); }
    const BlockPipeline& getPipeline() const noexcept { return pipeline; }
    MemoryViewPublisher& getMemoryView() noexcept { return memoryView; }

private:
    // Copies input 0 to outputs that have no input of their own (mono in, stereo out).
    void spreadInputToOutputs (juce::AudioBuffer<float>& buffer) const noexcept;

    std::atomic<float>* stfuRaw = nullptr;
    FixedControls fixedControls { apvts };
    BlockPipeline pipeline;
    MemoryViewPublisher memoryView { pipeline };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessor)
};
