/*
 * Checks the waveform display of an LFO, first as pure geometry and then as a component on a
 * processor. The static functions turn Settings and a position from 0 to 1 into a point in the
 * plot, and the helpers here turn such points back into LFO values to compare with formulas. The
 * fixture tests set parameters, then use readSettings, timerCallback and the "new" button to see
 * that the right LFO is shown and that its random steps can be undone. Button visibility changes
 * at a timer tick, so those tests call timerCallback before looking.
 */
#include "../modulation/ModulationTestSupport.h"
#include "EditorTestHelpers.h"

#include "editor/LfoWaveformDisplay.h"
#include "modulation/LfoShapes.h"
#include "vocabulary/StateIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using ModulationTestSupport::setLfo;
using Settings = LfoWaveformDisplay::Settings;

namespace
{
// The display's size on the modulation page.
constexpr float displayWidth = 324.0f;
constexpr float displayHeight = 150.0f;

// Shared by the helpers and the tests below, so all of them measure against the same rectangle.
const auto plot = LfoWaveformDisplay::plotArea (displayWidth, displayHeight);

// Every curve point the display draws, in its own coordinates.
std::vector<juce::Point<float>> curve (const Settings& s, double timeSeconds = 0.0, int lfo = 1)
{
    std::vector<juce::Point<float>> points;
    // n segments need n + 1 points, hence the loop to n inclusive; the first point lies at
    // position 0 and the last at 1.
    const auto n = LfoWaveformDisplay::numSegments (plot);
    for (int i = 0; i <= n; ++i)
        points.push_back (LfoWaveformDisplay::pointAt (s, lfo, (float) i / (float) n, plot, timeSeconds));
    return points;
}

// The LFO value a point stands for (depth 1 assumed).
float valueOf (juce::Point<float> p) { return (plot.getCentreY() - p.y) / (plot.getHeight() / 2.0f); }
// Undoes the mapping across as valueOf does upwards. In this plot x 10 gives 0 and x 314 gives 1;
// with the centre at y 75 and half the height being 63, y 12 gives +1 and y 138 gives -1.
float positionOf (juce::Point<float> p) { return (p.x - plot.getX()) / plot.getWidth(); }

// Full depth makes the plotted height equal to the shape's value, which valueOf relies on. Chaos
// and steps keep the defaults of Settings.
Settings shaped (int shape, float phaseDegrees = 0.0f, float lag = 0.0f)
{
    Settings s;
    s.shape = shape;
    s.depth = 1.0f;
    s.phaseDegrees = phaseDegrees;
    s.lag = lag;
    return s;
}

struct LfoWaveformDisplayOnProcessor : ::testing::Test
{
    QuorvelAudioProcessor processor;
    // Follows the processor so that it is destroyed first, while the parameters it reads still
    // exist.
    LfoWaveformDisplay display { processor.apvts };

    LfoWaveformDisplayOnProcessor()
    {
        // As the page holds it: visible, at the page's display size.
        display.setBounds (0, 0, (int) displayWidth, (int) displayHeight);
        display.setVisible (true);
    }

    // Reads the table from the processor's state and not from the display, so that the two can be
    // compared.
    RandomSteps::Table steps (int lfo) const { return RandomSteps::readTable (processor.apvts.state, lfo); }
};
} // namespace

TEST (LfoWaveformDisplay, plots_inside_insets_of_ten_and_twelve_with_one_segment_per_pixel)
{
    // The insets come off both sides: 324 - 2 * 10 = 304 wide and 150 - 2 * 12 = 126 high.
    EXPECT_EQ (plot, juce::Rectangle<float> (10.0f, 12.0f, 304.0f, 126.0f));
    EXPECT_EQ (LfoWaveformDisplay::numSegments (plot), 304);

    // Narrow displays still draw a curve of two segments, never a negative plot.
    for (const auto width : { 21.0f, 15.0f, 0.0f })
    {
        // Width 21 leaves 1 px, while 15 and 0 would go negative and are held at 0. A height of 4
        // is less than the two insets of 12, so the plot is flat.
        const auto narrow = LfoWaveformDisplay::plotArea (width, 4.0f);
        EXPECT_GE (narrow.getWidth(), 0.0f);
        EXPECT_EQ (narrow.getHeight(), 0.0f);
        EXPECT_EQ (LfoWaveformDisplay::numSegments (narrow), 2) << width;
    }
}

TEST (LfoWaveformDisplay, depth_zero_draws_the_curve_and_the_dot_on_the_zero_line)
{
    // Phase, lag and chaos are all set so that each of them has a chance to move the curve. A
    // depth of 0 must still flatten everything.
    auto s = shaped (LfoShapes::sine, 45.0f, 0.3f);
    s.depth = 0.0f;
    s.chaos = 1.0f;

    for (const auto p : curve (s, 12.5))
        EXPECT_FLOAT_EQ (p.y, plot.getCentreY());

    const auto dot = LfoWaveformDisplay::pointAt (s, 1, LfoWaveformDisplay::dotPosition (s, 0.7f), plot, 12.5);
    EXPECT_FLOAT_EQ (dot.y, plot.getCentreY());
}

TEST (LfoWaveformDisplay, shapes_phase_offset_and_lag_move_the_curve_as_the_engine_plays_it)
{
    const auto sine = [] (float t) { return std::sin (juce::MathConstants<float>::twoPi * t); };
    // A phase of 90 degrees adds 0.25 to the position. The square is high where that sum, wrapped,
    // is below 0.5, which means x below 0.25 or from 0.75 on.
    const auto squareWithQuarterShift = [] (float x) { return x < 0.25f || x >= 0.75f ? 1.0f : -1.0f; };

    struct Case
    {
        const char* what;
        Settings settings;
        std::function<float (float)> expected; // value at plot position x
    };

    // Lag bends the position before the shape is read, by raising x to the power 2^(2.5 * lag). At
    // x = 0.5, lag +1 gives an exponent of about 5.66 and a position near 0.02, still at the
    // start; lag -1 gives about 0.18 and a position near 0.88. The ends 0 and 1 stay where they
    // are.
    const std::vector<Case> cases {
        { "square", shaped (LfoShapes::square), [] (float x) { return x < 0.5f ? 1.0f : -1.0f; } },
        { "square from a quarter cycle", shaped (LfoShapes::square, 90.0f), squareWithQuarterShift },
        { "sine at phase 90 starts at its peak", shaped (LfoShapes::sine, 90.0f),
          [=] (float x) { return sine (LfoShapes::frac (x + 0.25f)); } },
        { "lag 0 leaves the sine alone", shaped (LfoShapes::sine, 0.0f, 0.0f), sine },
        { "lag +1 lingers near the start", shaped (LfoShapes::sine, 0.0f, 1.0f),
          [=] (float x) { return sine (std::pow (x, std::pow (2.0f, 2.5f))); } },
        { "lag -1 hurries through the start", shaped (LfoShapes::sine, 0.0f, -1.0f),
          [=] (float x) { return sine (std::pow (x, std::pow (2.0f, -2.5f))); } },
        { "lag beyond +1 is held at +1", shaped (LfoShapes::sine, 0.0f, 3.0f),
          [=] (float x) { return sine (std::pow (x, std::pow (2.0f, 2.5f))); } },
        { "triangle", shaped (LfoShapes::triangle),
          [] (float x) { return x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f); } },
        { "ramp", shaped (LfoShapes::ramp), [] (float x) { return 2.0f * LfoShapes::frac (x + 0.5f) - 1.0f; } },
    };

    for (const auto& c : cases)
    {
        const auto points = curve (c.settings);
        ASSERT_EQ (points.size(), 305u);
        EXPECT_FLOAT_EQ (points.front().x, plot.getX()) << c.what;
        EXPECT_FLOAT_EQ (points.back().x, plot.getRight()) << c.what;

        // The last point is left out because x = 1 is also the start of the next cycle: the
        // square's formula gives -1 there, but a wrapped position would give +1.
        for (size_t i = 0; i < points.size() - 1; ++i)
        {
            const auto x = (float) i / 304.0f;
            // Away from the square's jumps, where one ulp of x decides the side.
            if (c.settings.shape == LfoShapes::square && std::abs (x * 4.0f - std::round (x * 4.0f)) < 1.0e-4f)
                continue;
            EXPECT_NEAR (valueOf (points[i]), c.expected (x), 1.0e-3f) << c.what << " at x = " << x;
        }
    }
}

TEST (LfoWaveformDisplay, random_steps_glide_smoothly_and_the_last_blends_into_the_first)
{
    auto s = shaped (LfoShapes::random);
    // The steps default to 0, so the curve is flat until they are filled.
    for (const auto p : curve (s))
        EXPECT_FLOAT_EQ (valueOf (p), 0.0f); // all steps 0: a flat line

    // The steps rise from -0.9 to 0.6 and are all different, so reading a wrong index shows up as
    // a wrong value.
    for (size_t k = 0; k < s.steps.size(); ++k)
        s.steps[k] = -0.9f + 0.1f * (float) k;

    const auto at = [&s] (float x) { return LfoWaveformDisplay::valueAt (s, 1, x, 0.0); };
    // Step k is met exactly at k / 16, with the glides lying between these positions.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR (at ((float) k / 16.0f), s.steps[(size_t) k], 1.0e-5f) << k;

    // Half-way between two steps the smoothstep is half-way too.
    EXPECT_NEAR (at (2.5f / 16.0f), (s.steps[2] + s.steps[3]) / 2.0f, 1.0e-5f);
    // The last step glides into the first, not into a 17th.
    EXPECT_NEAR (at (15.5f / 16.0f), (s.steps[15] + s.steps[0]) / 2.0f, 1.0e-5f);
    // Just before the cycle ends the curve is already close to -0.9, the first step, and no longer
    // near the last one at 0.6. It can therefore repeat without a jump.
    EXPECT_NEAR (at (0.99999f), s.steps[0], 1.0e-3f);

    // Shape values beyond the list also play the steps, as the engine does.
    auto outOfRange = s;
    outOfRange.shape = 7;
    EXPECT_EQ (LfoWaveformDisplay::valueAt (outOfRange, 1, 0.3f, 0.0), at (0.3f));
}

TEST (LfoWaveformDisplay, chaos_makes_the_curve_shimmer_over_time_within_full_scale)
{
    auto still = shaped (LfoShapes::sine);
    // The two times differ but the points are exactly equal, so time enters the curve through
    // chaos alone.
    EXPECT_EQ (curve (still, 0.0), curve (still, 7.3)); // nothing moves without chaos

    auto chaotic = still;
    chaotic.chaos = 1.0f;
    // The shimmer depends on the time passed in and not on a clock, so the two pictures can be
    // chosen half a second apart without waiting.
    const auto before = curve (chaotic, 100.0);
    const auto after = curve (chaotic, 100.5);
    EXPECT_NE (before, after);
    EXPECT_NE (before, curve (still, 100.0));

    for (const auto& points : { before, after })
        for (const auto p : points)
        {
            // At full depth the plain sine already reaches both limits, so the chaotic curve has
            // no room to spare and must be held within them.
            EXPECT_GE (valueOf (p), -1.0f);
            EXPECT_LE (valueOf (p), 1.0f);
        }

    // Each LFO shimmers with its own noise.
    EXPECT_NE (curve (chaotic, 100.0, 1), curve (chaotic, 100.0, 2));
}

TEST (LfoWaveformDisplay, the_dot_sits_on_the_curve_at_the_running_phase_less_the_offset)
{
    struct Case
    {
        float phase01, offsetDegrees, expectedX;
    };
    // The expected position is the phase less offset / 360, wrapped into one cycle: 0.5 - 0.25 =
    // 0.25, while 0.1 - 0.25 = -0.15 wraps to 0.85.
    for (const auto c : { Case { 0.5f, 90.0f, 0.25f }, Case { 0.1f, 90.0f, 0.85f }, Case { 0.0f, 0.0f, 0.0f },
                          Case { 0.75f, 270.0f, 0.0f } })
    {
        const auto s = shaped (LfoShapes::triangle, c.offsetDegrees);
        const auto x = LfoWaveformDisplay::dotPosition (s, c.phase01);
        EXPECT_NEAR (x, c.expectedX, 1.0e-6f);
        EXPECT_GE (x, 0.0f);
        // The range is half-open: a dot at the end of the cycle belongs at 0, not at 1.
        EXPECT_LT (x, 1.0f);

        // At the dot the curve shows the LFO's value at its running phase.
        const auto dot = LfoWaveformDisplay::pointAt (s, 1, x, plot, 0.0);
        // The curve adds the offset back when it is read at the dot, so in the first case 0.25 +
        // 0.25 returns to phase 0.5. Lag is 0 here and does not bend the position.
        EXPECT_NEAR (valueOf (dot), LfoShapes::evaluate (LfoShapes::triangle, c.phase01, s.steps), 1.0e-5f);
        EXPECT_NEAR (positionOf (dot), x, 1.0e-6f);
    }
}

TEST_F (LfoWaveformDisplayOnProcessor, reads_the_settings_of_the_lfo_it_shows)
{
    setLfo (processor.apvts, 3, "Shape", 3.0f);
    setLfo (processor.apvts, 3, "Depth", 0.25f);
    setLfo (processor.apvts, 3, "Chaos", 0.5f);
    setLfo (processor.apvts, 3, "Lag", -0.5f);
    setLfo (processor.apvts, 3, "Phase", 180.0f);
    // Fills the steps of LFO 3 so that the final comparison is not between two tables of zeros.
    RandomSteps::regenerate (processor.apvts, 3);

    const auto first = display.readSettings();
    // LFO 1 still has its defaults, which differ from what was just set, so reading the wrong LFO
    // cannot go unnoticed.
    EXPECT_EQ (first.shape, 0);
    EXPECT_FLOAT_EQ (first.depth, 0.5f);

    display.lfoIndex = 3;
    const auto third = display.readSettings();
    EXPECT_EQ (third.shape, 3);
    EXPECT_NEAR (third.depth, 0.25f, 1.0e-6f);
    EXPECT_NEAR (third.chaos, 0.5f, 1.0e-6f);
    EXPECT_NEAR (third.lag, -0.5f, 1.0e-6f);
    EXPECT_NEAR (third.phaseDegrees, 180.0f, 1.0e-3f);
    EXPECT_EQ (third.steps, steps (3));
}

TEST_F (LfoWaveformDisplayOnProcessor, new_appears_top_right_only_while_the_shape_is_random)
{
    EXPECT_EQ (display.newButton.getParentComponent(), &display);
    EXPECT_FALSE (display.newButton.isVisible());
    // The button's right edge is at 276 + 40 = 316, 8 px in from the display's edge at 324.
    EXPECT_EQ (display.newButton.getBounds(), juce::Rectangle<int> (276, 6, 40, 16));
    EXPECT_EQ (display.newButton.getButtonText(), "new");
    EXPECT_EQ (display.newButton.justification, juce::Justification::centredRight);

    display.lfoIndex = 2;
    setLfo (processor.apvts, 1, "Shape", 4.0f);
    display.timerCallback();
    EXPECT_FALSE (display.newButton.isVisible()); // LFO 1 is random, but LFO 2 is shown

    setLfo (processor.apvts, 2, "Shape", 4.0f);
    display.timerCallback();
    EXPECT_TRUE (display.newButton.isVisible());

    // A hidden display leaves the button alone until it is shown again.
    display.setVisible (false);
    setLfo (processor.apvts, 2, "Shape", 1.0f);
    // The tick does nothing while the display is hidden, so the button keeps its old state
    // although the shape has changed.
    display.timerCallback();
    EXPECT_TRUE (display.newButton.isVisible());

    display.setVisible (true);
    display.timerCallback();
    EXPECT_FALSE (display.newButton.isVisible());
}

TEST_F (LfoWaveformDisplayOnProcessor, new_fills_sixteen_steps_of_the_shown_lfo_in_one_undo_step)
{
    // A new processor has no step data in its state. Reading an LFO's table then yields all zeros,
    // which the last undo below returns to.
    EXPECT_FALSE (processor.apvts.state.getChildWithName (StateIds::randomSteps).isValid());
    display.lfoIndex = 2;
    // Starts a separate undo step, so that what the button does is not merged with earlier
    // changes.
    processor.undoManager.beginNewTransaction();

    ASSERT_TRUE (display.newButton.onClick != nullptr);
    display.newButton.onClick();

    const auto fresh = steps (2);
    for (const auto v : fresh)
    {
        EXPECT_GE (v, -1.0f);
        EXPECT_LT (v, 1.0f);
    }
    // Rules out a button that writes nothing, because a table of zeros would pass the range checks
    // above.
    EXPECT_NE (fresh, RandomSteps::Table {});
    for (const auto other : { 1, 3, 4 })
        EXPECT_EQ (steps (other), RandomSteps::Table {}) << other;

    // The curve shows them.
    display.timerCallback();
    EXPECT_EQ (display.readSettings().steps, fresh);

    // Without a new transaction here the two presses would be undone together, and the first undo
    // below would skip the `fresh` table.
    processor.undoManager.beginNewTransaction();
    display.newButton.onClick();
    EXPECT_NE (steps (2), fresh);

    // Undo goes back one press at a time: first to the table of the first press, then to none.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (steps (2), fresh);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (steps (2), RandomSteps::Table {});
}

TEST_F (LfoWaveformDisplayOnProcessor, paints_outline_zero_line_curve_and_dot_even_when_tiny)
{
    // Full depth is needed for the crest to reach the plot's top at y 12, where the strip below
    // looks for ink.
    setLfo (processor.apvts, 1, "Depth", 1.0f);
    setLfo (processor.apvts, 1, "Lag", 0.8f);
    const auto full = EditorTest::renderComponent (display);
    // The sine's crest reaches the top of the plot, away from the outline.
    EXPECT_GT (EditorTest::maxAlpha (full, { 20, 12, 280, 3 }), 0);

    // Both sides are smaller than their insets together, 15 against 20 and 20 against 24, so the
    // plot has no area. Something must still be drawn.
    display.setSize (15, 20);
    EXPECT_GT (EditorTest::maxAlpha (EditorTest::renderComponent (display)), 0);

    display.setSize (1, 1); // nothing left to draw in, but nothing goes wrong
    // The picture is not examined; getting through the paint at this size is the test.
    EditorTest::renderComponent (display);
}
