#pragma once

#include "editor/MemoryViewSource.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// What the editor works on, handed over by the plug-in that owns all of it.
struct EditorContext
{
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    juce::UndoManager& undoManager;
    PresetManager& presetManager;
    // Set to ask the audio thread to clear the memory at its next block.
    std::atomic<bool>& silenceRequest;
    // The picture of the memory and its grains; null where there is none (tests, tools).
    MemoryViewSource* memoryView = nullptr;
};
