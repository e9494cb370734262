#pragma once

#include "editor/Buttons.h"
#include "modulation/RandomSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One full cycle of an LFO as its parameters shape it, with a dot at the LFO's running phase.
// For the random shape a "new" button refills the LFO's 16 steps.
class LfoWaveformDisplay : public juce::Component, private juce::Timer
{
public:
    explicit LfoWaveformDisplay (juce::AudioProcessorValueTreeState& state);
    ~LfoWaveformDisplay() override;

    static constexpr int refreshIntervalMs = 33;

    juce::AudioProcessorValueTreeState& apvts;
    // The LFO shown, 1..4; the owner repaints after changing it.
    int lfoIndex = 1;
    FlatButton newButton { "new" };

    // What the curve is drawn from, read as raw parameter values.
    struct Settings
    {
        int shape = 0;
        float depth = 0.0f;
        float chaos = 0.0f;
        float lag = 0.0f;
        float phaseDegrees = 0.0f;
        RandomSteps::Table steps {};
    };

    Settings readSettings() const;

    // Where the curve lives inside a display of the given size.
    static juce::Rectangle<float> plotArea (float width, float height) noexcept;
    // Straight segments across the plot: one per pixel, never fewer than two.
    static int numSegments (juce::Rectangle<float> plot) noexcept;
    // LFO value (before depth) at x in [0, 1) across the plot, at clock time seconds.
    static float valueAt (const Settings&, int lfo, float x, double timeSeconds) noexcept;
    // The curve or dot position for x in [0, 1] across the plot.
    static juce::Point<float> pointAt (const Settings&, int lfo, float x, juce::Rectangle<float> plot,
                                       double timeSeconds) noexcept;
    // Where along the plot (0..1) a running phase falls once the phase offset is taken out.
    static float dotPosition (const Settings&, float phase01) noexcept;

    // Fills the shown LFO's steps with fresh values in [-1, 1), each write undoable.
    void regenerateSteps();

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoWaveformDisplay)
};
