#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Setting a processor's parameters and modulation slots from text, for the render and snapshot tools,
// the benchmarks and the tests.
namespace ParameterSettings
{
// Finds a parameter by its ID; nullptr when there is none.
juce::RangedAudioParameter* find (juce::AudioProcessor&, const juce::String& parameterID);

// Sets a parameter from text: a number in the parameter's own units ("500", "500 ms", "0.8"),
// its displayed text ("fold", "1/8", "80 %", "on") or, for a choice, its index.
// Returns an empty string on success, else one line saying what was wrong; the
// parameter is left untouched then.
juce::String apply (juce::AudioProcessor&, const juce::String& parameterID, const juce::String& value);

// A parameter and the value a text sets it to, as the 0-1 value a host sends.
struct Value
{
    juce::RangedAudioParameter* parameter = nullptr;
    float normalised = 0.0f;
};

// Reads text as apply() does, without setting anything, so a change can be checked now and made
// later. On failure sets error to one line and returns nullopt.
std::optional<Value> read (juce::AudioProcessor&, const juce::String& parameterID, const juce::String& value, juce::String& error);

// Turns on slot `lfo` (1 to ParamIDs::numLfos) of a parameter in the "MODMATRIX" child of the state tree,
// creating the child when it is missing. direction: 0 up, 1 down, 2 bipolar.
void writeModulationSlot (juce::ValueTree& state, const juce::String& parameterID, int lfo,
                          float depth, int direction, juce::UndoManager* undoManager = nullptr);

// The IDs of the parameters an LFO can be routed to, in the modulation matrix's order.
const juce::StringArray& modulatableIDs();

// The costliest settings, for benchmarks and stress tests: the longest and densest grains,
// pitched up, half reversed, full drive into the fold curve, and every modulatable parameter
// routed from every LFO at full depth (one LFO on random steps, all with chaos).
void applyHeaviest (juce::AudioProcessor&, juce::ValueTree& state);

// The heaviest settings with the grains' reads scattered over the memory by spray 1: as
// applyHeaviest, but with fall at 0 and no LFO routed to it.
void applyHeaviestScattered (juce::AudioProcessor&, juce::ValueTree& state);

// One line per parameter: ID, name, range or choices, default.
juce::String describeAll (juce::AudioProcessor&);
} // namespace ParameterSettings
