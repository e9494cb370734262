/*
 * Tests a slider row against a real processor, from value text and layout to mouse input, typed
 * entry and the modulation display. A test usually sets a parameter, acts on the row and reads the
 * parameter back in its own units, or renders the row and samples alpha in small rectangles. Where
 * host traffic matters, the log is created after the setup writes, so that it holds just what the
 * row caused. The pixel positions depend on the 324 x 26 row size and on the column layout checked
 * here.
 */
#include "EditorTestHelpers.h"
#include "ModTestHelpers.h"

#include "editor/HSlider.h"
#include "editor/ModulationDisplay.h"
#include "modulation/LfoPreview.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

using EditorTest::leftButton;
using EditorTest::mouseEvent;
using EditorTest::rightButton;

namespace
{
struct ValueTextCase
{
    double value;
    bool percent;
    const char* unit;
    const char* expected;
};

// A row as the FX page lays it out: 324 x 26.
struct Row
{
    // The slider is built on the processor's apvts and matrix, so declare the processor before the
    // row; it is then destroyed after it.
    Row (QuorvelAudioProcessor& processor, const juce::String& id, bool withMatrix = true)
        : slider (processor.apvts, id, id, false, withMatrix ? &processor.modMatrix : nullptr)
    {
        slider.setBounds (0, 0, 324, 26);
    }

    HSlider slider;
};

// getValue returns the normalised 0 to 1 value, which convertFrom0to1 turns back into the
// parameter's own units. The id has to name an existing parameter.
float real (QuorvelAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.apvts.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

// Takes a value in the parameter's own units and notifies the host, so call it before creating a
// HostLog whose events are to be checked.
void setReal (QuorvelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Selecting everything first makes the insertion replace the text the field opened with. Return or
// escape closes the field, and the tests then find valueEditor null, so the reference must not be
// used after this call.
void type (InlineValueEditor& field, const juce::String& text, int key)
{
    field.selectAll();
    field.insertTextAtCaret (text);
    field.keyPressed (juce::KeyPress (key));
}
} // namespace

TEST (HSliderValueText, percentages_and_plain_values_use_fewer_decimals_as_they_grow)
{
    // The number of decimals follows the magnitude before rounding: 99.96 is below 100 and keeps
    // one decimal, giving "100.0", while 100.0 itself gives "100". Percentages are scaled first,
    // so 0.123 becomes 12.3 and prints as "12 %". A value that rounds to zero loses its minus
    // sign, and an empty unit adds no trailing space.
    const ValueTextCase cases[] {
        { 0.05, true, "%", "5.0 %" },
        { 0.123, true, "%", "12 %" },
        { 0.055, true, "%", "5.5 %" },
        { -0.5, true, "%", "-50 %" },
        { 99.96, false, "ms", "100.0 ms" },
        { 100.0, false, "", "100" },
        { -0.5, false, "", "-0.50" },
        { 120.0, false, "ms", "120 ms" },
        { 12.5, false, "", "12.5" },
        { -0.001, false, "db", "0.00 db" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HSlider::formatValue (c.value, c.percent, c.unit), juce::String (c.expected)) << c.value;
}

TEST (HSliderRow, takes_its_unit_and_percent_display_from_the_parameter)
{
    QuorvelAudioProcessor processor;
    Row regen (processor, ParamIDs::regen), size (processor, ParamIDs::size), level (processor, ParamIDs::level),
        unknown (processor, "nothing", false);

    EXPECT_TRUE (regen.slider.isPercent);
    EXPECT_EQ (regen.slider.unit, "%");
    EXPECT_FALSE (size.slider.isPercent);
    EXPECT_EQ (size.slider.unit, "ms");
    EXPECT_EQ (level.slider.unit, "db");
    // The reset value stays in the parameter's range, 0.58 and not 58; percent affects just the
    // text shown and typed.
    EXPECT_NEAR (regen.slider.slider.resetValue, 0.58, 1.0e-6);

    // An id without a parameter still builds a usable row, which falls back to no unit, a reset
    // value of 0 and no parameter for gestures.
    EXPECT_FALSE (unknown.slider.isPercent);
    EXPECT_TRUE (unknown.slider.unit.isEmpty());
    EXPECT_EQ (unknown.slider.slider.resetValue, 0.0);
    EXPECT_EQ (unknown.slider.slider.gestureParameter, nullptr);
}

TEST (HSliderRow, columns_follow_the_shared_row_layout)
{
    QuorvelAudioProcessor processor;
    Row row (processor, ParamIDs::size);

    // The slider is centred vertically, (26 - 10) / 2 = 8, and ends at 82 + 172 = 254. The value
    // text takes the next 50 px up to the modulation square at 304, and the editor area covers
    // slider and text together, 82 to 304.
    EXPECT_EQ (row.slider.slider.getBounds(), juce::Rectangle<int> (82, 8, 172, 10));
    ASSERT_NE (row.slider.modSquare, nullptr);
    EXPECT_EQ (row.slider.modSquare->getBounds(), juce::Rectangle<int> (304, 0, 20, 26));
    EXPECT_EQ (row.slider.editorArea, juce::Rectangle<int> (82, 0, 222, 26));

    Row plain (processor, ParamIDs::size, false);
    EXPECT_EQ (plain.slider.modSquare, nullptr);
    // The slider is the one remaining child, so the row's texts are painted by the row and are not
    // components.
    EXPECT_EQ (plain.slider.getNumChildComponents(), 1);
}

TEST (HSliderRow, a_popup_menu_click_resets_to_the_default_inside_one_host_gesture)
{
    QuorvelAudioProcessor processor;
    Row row (processor, ParamIDs::size);
    // Moves the value away from the default of 280, so that the reset has something to change.
    setReal (processor, ParamIDs::size, 600.0f);

    EditorTest::HostLog log (processor);
    const juce::Point<float> down { 40.0f, 5.0f };
    row.slider.slider.mouseDown (mouseEvent (row.slider.slider, down, rightButton, down));

    EXPECT_NEAR (real (processor, ParamIDs::size), 280.0f, 0.01f);
    // The write has to sit between the begin and end of a single gesture, which is how a host
    // groups automation and undo.
    EXPECT_TRUE (log.isOneGestureOn (processor.apvts.getParameter (ParamIDs::size)->getParameterIndex()));
}

TEST (HSliderRow, a_double_click_opens_the_field_with_the_value_in_display_units)
{
    QuorvelAudioProcessor processor;
    Row regen (processor, ParamIDs::regen), size (processor, ParamIDs::size);
    setReal (processor, ParamIDs::regen, 0.45f);
    setReal (processor, ParamIDs::size, 120.0f);

    const juce::Point<float> at { 20.0f, 5.0f };
    regen.slider.slider.mouseDoubleClick (mouseEvent (regen.slider.slider, at, leftButton, at, 2));
    size.slider.slider.mouseDoubleClick (mouseEvent (size.slider.slider, at, leftButton, at, 2));

    ASSERT_NE (regen.slider.valueEditor, nullptr);
    ASSERT_NE (size.slider.valueEditor, nullptr);
    // The field holds a bare number without its unit: 0.45 is scaled to 45.0 with one decimal,
    // while the plain value has three.
    EXPECT_EQ (regen.slider.valueEditor->getText(), "45.0");
    EXPECT_EQ (size.slider.valueEditor->getText(), "120.000");
    EXPECT_EQ (regen.slider.valueEditor->getBounds(), regen.slider.editorArea);

    // A second double-click keeps the open field.
    auto* open = regen.slider.valueEditor.get();
    // Compares pointers, since a replaced field would show the same text but lose whatever the
    // user had typed.
    regen.slider.showValueEditor();
    EXPECT_EQ (regen.slider.valueEditor.get(), open);
}

TEST (HSliderRow, typed_values_are_filtered_scaled_and_clamped)
{
    QuorvelAudioProcessor processor;
    Row regen (processor, ParamIDs::regen), damp (processor, ParamIDs::damp);

    // 200 % on a range that ends at 1.
    regen.slider.showValueEditor();
    // 200 is divided by 100 to give 2.0, then clamped to the upper end, 1.0.
    type (*regen.slider.valueEditor, "200", juce::KeyPress::returnKey);
    EXPECT_EQ (regen.slider.valueEditor, nullptr);
    EXPECT_FLOAT_EQ (real (processor, ParamIDs::regen), 1.0f);

    // Letters never reach the field.
    regen.slider.showValueEditor();
    // Filtering leaves "25", which is read as a percentage and stored as 0.25.
    type (*regen.slider.valueEditor, "a2b5c", juce::KeyPress::returnKey);
    EXPECT_NEAR (real (processor, ParamIDs::regen), 0.25f, 1.0e-6f);

    // A lone minus reads as 0, clamped into each range.
    regen.slider.showValueEditor();
    type (*regen.slider.valueEditor, "-", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (real (processor, ParamIDs::regen), 0.0f);

    // Starting from 0.7 ensures that the 0 read back comes from the typed text and not from an
    // earlier state.
    setReal (processor, ParamIDs::damp, 0.7f);
    damp.slider.showValueEditor();
    type (*damp.slider.valueEditor, "-", juce::KeyPress::returnKey);
    EXPECT_NEAR (real (processor, ParamIDs::damp), 0.0f, 1.0e-6f);
}

TEST (HSliderRow, escape_closes_the_field_and_keeps_the_value)
{
    QuorvelAudioProcessor processor;
    Row regen (processor, ParamIDs::regen);
    setReal (processor, ParamIDs::regen, 0.3f);

    EditorTest::HostLog log (processor);
    regen.slider.showValueEditor();
    type (*regen.slider.valueEditor, "90", juce::KeyPress::escapeKey);

    EXPECT_EQ (regen.slider.valueEditor, nullptr);
    EXPECT_NEAR (real (processor, ParamIDs::regen), 0.3f, 1.0e-6f);
    // Nothing may reach the host, not even an empty gesture, so opening the field must not begin
    // one.
    EXPECT_TRUE (log.events.empty());
}

TEST (HSliderRow, a_typed_value_is_written_inside_one_host_gesture)
{
    QuorvelAudioProcessor processor;
    Row size (processor, ParamIDs::size);

    // The log starts before the field opens, so the single gesture has to account for opening,
    // typing and committing together.
    EditorTest::HostLog log (processor);
    size.slider.showValueEditor();
    type (*size.slider.valueEditor, "500", juce::KeyPress::returnKey);

    EXPECT_NEAR (real (processor, ParamIDs::size), 500.0f, 0.01f);
    EXPECT_TRUE (log.isOneGestureOn (processor.apvts.getParameter (ParamIDs::size)->getParameterIndex()));
}

TEST (HSliderModulation, the_display_follows_the_evaluation_rule_with_the_preview)
{
    QuorvelAudioProcessor processor;
    EditorTest::holdLfo (processor, 1, true);
    EditorTest::holdLfo (processor, 2, false, 0.5f);
    // Pins both LFOs to known extremes before the sums below rely on them. LFO 2 reads -1 although
    // its depth is 0.5, so that depth is applied later, in the modulated value.
    ASSERT_FLOAT_EQ (LfoPreview::currentValue (processor.apvts, 1), 1.0f);
    ASSERT_FLOAT_EQ (LfoPreview::currentValue (processor.apvts, 2), -1.0f);

    auto& m = processor.modMatrix;
    // With no slot switched on, the base value comes back unchanged.
    EXPECT_FLOAT_EQ (ModulationDisplay::modulated01 (processor.apvts, m, ParamIDs::size, 0.2f), 0.2f);

    // With a last argument of 0 the slot adds LFO times depth: 0.2 + 1 x 0.5 = 0.7, while 0.8 +
    // 0.5 = 1.3 is clamped to 1.
    EditorTest::setSlot (processor, ParamIDs::size, 1, true, 0.5, 0);
    EXPECT_NEAR (ModulationDisplay::modulated01 (processor.apvts, m, ParamIDs::size, 0.2f), 0.7f, 1.0e-6f);
    EXPECT_FLOAT_EQ (ModulationDisplay::modulated01 (processor.apvts, m, ParamIDs::size, 0.8f), 1.0f);

    // With 1 the same amount is subtracted: 0.2 - 0.5 = -0.3, clamped to 0.
    EditorTest::setSlot (processor, ParamIDs::size, 1, true, 0.5, 1);
    EXPECT_FLOAT_EQ (ModulationDisplay::modulated01 (processor.apvts, m, ParamIDs::size, 0.2f), 0.0f);

    // Bipolar LFO 2 at -1 with LFO depth 0.5 and slot depth 0.4 pulls down by 0.2.
    EditorTest::setSlot (processor, ParamIDs::size, 1, false);
    EditorTest::setSlot (processor, ParamIDs::size, 2, true, 0.4, 2);
    EXPECT_NEAR (ModulationDisplay::modulated01 (processor.apvts, m, ParamIDs::size, 0.5f), 0.3f, 1.0e-6f);
}

TEST (HSliderModulation, a_modulated_row_shows_a_dot_at_the_modulated_value_and_keeps_the_thumb)
{
    QuorvelAudioProcessor processor;
    Row row (processor, ParamIDs::size);
    EditorTest::setParameter01 (processor, ParamIDs::size, 0.2f);

    // The track of a 172 x 10 slider starts 5 px in and is 162 px long.
    const auto thumbX = 82 + 5 + juce::roundToInt (0.2 * 162);
    // Gives 87 + 111 = 198, well clear of the thumb at 87 + 32 = 119. The factor 159 is the 162 px
    // track less the 3 px width in which the dot is sought.
    const auto dotX = 82 + 5 + (int) (0.7 * 159);

    // This first render is the baseline: no dot, an opaque thumb, and value text that is visible
    // at about half alpha.
    auto image = EditorTest::renderComponent (row.slider);
    EXPECT_LE (EditorTest::maxAlpha (image, { dotX, 11, 3, 4 }), 0x80); // only the track
    EXPECT_EQ (EditorTest::maxAlpha (image, { thumbX - 1, 11, 3, 4 }), 0xff);
    EXPECT_LE (EditorTest::maxAlpha (image, { 254, 0, 50, 26 }), 0x80);
    EXPECT_GT (EditorTest::maxAlpha (image, { 254, 0, 50, 26 }), 0x40);

    EditorTest::holdLfo (processor, 1, true);
    EditorTest::setSlot (processor, ParamIDs::size, 1, true, 0.5, 0);
    image = EditorTest::renderComponent (row.slider);

    EXPECT_GT (EditorTest::maxAlpha (image, { dotX, 11, 3, 4 }), 0xc0);
    // The thumb stays at the base value of 0.2, because modulation changes the display and not the
    // parameter.
    EXPECT_EQ (EditorTest::maxAlpha (image, { thumbX - 1, 11, 3, 4 }), 0xff);
    EXPECT_GT (EditorTest::maxAlpha (image, { 254, 0, 50, 26 }), 0xc0);
    // The square is filled.
    EXPECT_EQ (EditorTest::maxAlpha (image, { 318, 11, 4, 4 }), 0xff);
}

TEST (HSliderModulation, a_row_without_a_matrix_always_draws_its_value_at_half_alpha)
{
    QuorvelAudioProcessor processor;
    Row row (processor, ParamIDs::size, false);
    EditorTest::holdLfo (processor, 1, true);
    // The same slot that brightens the text in the previous test is on here, yet a row built
    // without the matrix ignores it.
    EditorTest::setSlot (processor, ParamIDs::size, 1, true, 0.5, 0);

    const auto image = EditorTest::renderComponent (row.slider);
    EXPECT_LE (EditorTest::maxAlpha (image, { 254, 0, 50, 26 }), 0x80);
    EXPECT_GT (EditorTest::maxAlpha (image, { 254, 0, 50, 26 }), 0x40);
    // No modulation square was created, so its column stays fully transparent.
    EXPECT_EQ (EditorTest::maxAlpha (image, { 304, 0, 20, 26 }), 0);
}
