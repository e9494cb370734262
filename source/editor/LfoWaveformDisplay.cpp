/*
 * Redraws one LFO cycle on a timer from the current parameter values. Each paint takes one set of
 * settings and one clock time, then sends both the curve's points and the dot through pointAt, so
 * the dot lies on the curve even while chaos moves it. The timer also decides whether the "new"
 * button shows.
 */
#include "editor/LfoWaveformDisplay.h"

#include "editor/Theme.h"
#include "modulation/LfoPreview.h"
#include "modulation/LfoShapes.h"

namespace
{
// Plot insets inside the outline.
constexpr float plotInsetX = 10.0f;
constexpr float plotInsetY = 12.0f;

// Chaos shimmer: 14 noise cells across the width, drifting 3 cells per second.
constexpr float chaosCellsAcross = 14.0f;
constexpr double chaosCellsPerSecond = 3.0;

constexpr float outlineCorner = 3.0f;
constexpr float dotSize = 3.0f;

// The "new" button sits in the top-right corner.
constexpr int buttonInsetX = 8;
constexpr int buttonInsetY = 6;
constexpr int buttonWidth = 40;
constexpr int buttonHeight = 16;

// An unknown parameter ID reads as 0. Relaxed loads are enough, as each value is used by itself
// and a mixed set lasts one frame at most.
float rawValue (juce::AudioProcessorValueTreeState& apvts, int lfo, const char* suffix)
{
    if (const auto* value = apvts.getRawParameterValue (ParamIDs::lfoParam (lfo, suffix)))
        return value->load (std::memory_order_relaxed);
    return 0.0f;
}
} // namespace

LfoWaveformDisplay::LfoWaveformDisplay (juce::AudioProcessorValueTreeState& state) : apvts (state)
{
    newButton.justification = juce::Justification::centredRight;
    // Added hidden; the timer shows it once the shape is found to be random.
    addChildComponent (newButton);
    newButton.onClick = [this] { regenerateSteps(); };
    startTimer (refreshIntervalMs);
}

LfoWaveformDisplay::~LfoWaveformDisplay()
{
    stopTimer();
}

LfoWaveformDisplay::Settings LfoWaveformDisplay::readSettings() const
{
    Settings s;
    s.shape = (int) rawValue (apvts, lfoIndex, "Shape");
    s.depth = rawValue (apvts, lfoIndex, "Depth");
    s.chaos = rawValue (apvts, lfoIndex, "Chaos");
    s.lag = rawValue (apvts, lfoIndex, "Lag");
    s.phaseDegrees = rawValue (apvts, lfoIndex, "Phase");
    s.steps = LfoPreview::readRandomSteps (apvts, lfoIndex);
    return s;
}

// A 200 x 60 display gives a 180 x 36 plot at (10, 12). Displays smaller than the insets give an
// empty plot, not a negative size.
juce::Rectangle<float> LfoWaveformDisplay::plotArea (float width, float height) noexcept
{
    return { plotInsetX, plotInsetY, juce::jmax (width - 2.0f * plotInsetX, 0.0f),
             juce::jmax (height - 2.0f * plotInsetY, 0.0f) };
}

int LfoWaveformDisplay::numSegments (juce::Rectangle<float> plot) noexcept
{
    // The minimum also keeps paint from dividing by zero when the plot is empty.
    return juce::jmax ((int) std::floor (plot.getWidth()), 2);
}

float LfoWaveformDisplay::valueAt (const Settings& s, int lfo, float x, double timeSeconds) noexcept
{
    using LfoShapes::frac;
    // Twice, so t stays below 1 even when the sum rounds up.
    const auto t = LfoShapes::warp (frac (frac (x + s.phaseDegrees / 360.0f)), s.lag);
    const auto v = LfoShapes::evaluate (s.shape, t, s.steps);
    // Noise position in cells: x 0.5 at 2 s gives 7 + 6 = 13. As time grows the same cell is met
    // at a smaller x, so the noise drifts left. The sum is a double so that a large clock value
    // keeps its fraction.
    const auto u = (double) (chaosCellsAcross * x) + chaosCellsPerSecond * timeSeconds;
    return LfoShapes::applyChaos (v, s.chaos, u, lfo);
}

juce::Point<float> LfoWaveformDisplay::pointAt (const Settings& s, int lfo, float x, juce::Rectangle<float> plot,
                                                double timeSeconds) noexcept
{
    const auto v = valueAt (s, lfo, x, timeSeconds);
    // Subtracted because y runs down. With the plot at y 12 to 48, a value of 1 at depth 0.5 lands
    // at 30 - 9 = 21; depth 0 flattens the curve onto the centre line.
    return { plot.getX() + x * plot.getWidth(), plot.getCentreY() - v * s.depth * plot.getHeight() / 2.0f };
}

float LfoWaveformDisplay::dotPosition (const Settings& s, float phase01) noexcept
{
    // Undoes the offset that valueAt adds: phase 0.1 with 90 degrees sits at 0.85, and 0.85 + 0.25
    // wraps back to 0.1.
    return LfoShapes::frac (phase01 - s.phaseDegrees / 360.0f);
}

void LfoWaveformDisplay::regenerateSteps()
{
    // No repaint is asked for; the next timer tick draws the new steps.
    RandomSteps::regenerate (apvts, lfoIndex, juce::Random::getSystemRandom());
}

void LfoWaveformDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto dim = Theme::alabaster (Theme::alphaDim);

    g.setColour (dim);
    // The half-pixel inset puts the 1 px stroke on whole pixels, inside the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), outlineCorner, 1.0f);

    const auto plot = plotArea (w, h);
    g.drawLine (plot.getX(), plot.getCentreY(), plot.getRight(), plot.getCentreY(), 1.0f);

    const auto settings = readSettings();
    const auto timeSeconds = LfoPreview::nowMs (apvts) * 0.001;

    juce::Path curve;
    const auto segments = numSegments (plot);
    // Inclusive, so the last point reaches the plot's right edge at x = 1.
    for (int i = 0; i <= segments; ++i)
    {
        const auto p = pointAt (settings, lfoIndex, (float) i / (float) segments, plot, timeSeconds);
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    g.strokePath (curve, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto x = dotPosition (settings, LfoPreview::currentPhase01 (apvts, lfoIndex));
    const auto dot = pointAt (settings, lfoIndex, x, plot, timeSeconds);
    g.setColour (Theme::alabasterBase);
    g.fillEllipse (juce::Rectangle<float> (dotSize, dotSize).withCentre (dot));
}

void LfoWaveformDisplay::resized()
{
    // At 200 px wide the button covers x 152 to 192 and y 6 to 22, overlapping the top of the
    // plot.
    newButton.setBounds (getLocalBounds()
                             .reduced (buttonInsetX, buttonInsetY)
                             .removeFromRight (buttonWidth)
                             .removeFromTop (buttonHeight));
}

void LfoWaveformDisplay::timerCallback()
{
    if (! isVisible())
        return;

    // Checked on each tick, so a new shape or a changed lfoIndex updates the button without a call
    // from outside.
    const auto isRandom = (int) rawValue (apvts, lfoIndex, "Shape") == LfoShapes::random;
    if (newButton.isVisible() != isRandom)
        newButton.setVisible (isRandom);

    repaint();
}
