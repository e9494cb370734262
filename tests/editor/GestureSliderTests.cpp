/*
 * Checks a slider that puts user edits inside a host gesture, and the inline text field that types
 * a value into such a slider. ParameterLog listens to a real parameter and AttachedSlider binds
 * slider, attachment and log to it, so a test can set a start value, send synthetic mouse or key
 * input and read what a host would have seen. Tests of parsing, filtering and closing use a bare
 * slider without a parameter. In the bound case the field writes to the slider, the attachment
 * carries the value to the parameter, and the log receives the events.
 */
#include "EditorTestHelpers.h"

#include "editor/GestureSlider.h"
#include "editor/InlineValueEditor.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

using EditorTest::leftButton;
using EditorTest::mouseEvent;
using EditorTest::rightButton;

namespace
{
// What a host sees of one parameter: gesture edges and value writes, in order.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    // True when every value write happens while at least one gesture is open, and all gestures close.
    bool writesAreInsideGestures() const
    {
        // Counts open gestures, as they may be nested. begin, value, end passes; value, begin, end
        // fails at once, because the depth is still 0 at the write. An empty log passes.
        int depth = 0;
        for (const auto& e : events)
        {
            if (e == "begin")
                ++depth;
            else if (e == "end")
                --depth;
            else if (depth <= 0)
                return false;
        }
        return depth == 0;
    }

    // True when the first gesture stays open until the last event: one gesture as the host sees it.
    bool isOneGesture() const
    {
        // Emptiness is tested first: front() and back() are undefined on an empty vector. Unlike
        // the check above, an empty log fails here.
        if (events.empty() || events.front() != "begin" || events.back() != "end")
            return false;

        int depth = 0;
        // The last event is left out, since the depth may reach 0 there. begin, value, end, begin,
        // value, end fails at the first end, while begin, begin, value, end, end passes as nested.
        // Writing i + 1 avoids subtracting from an unsigned size.
        for (size_t i = 0; i + 1 < events.size(); ++i)
        {
            depth += events[i] == "begin" ? 1 : (events[i] == "end" ? -1 : 0);
            if (depth <= 0)
                return false;
        }
        // Still needed for the last step: begin, begin, end gets through the loop but leaves one
        // gesture open.
        return writesAreInsideGestures();
    }

    int count (const std::string& kind) const { return (int) std::count (events.begin(), events.end(), kind); }

    std::vector<std::string> events;
};

// A gesture slider bound to a real parameter of the processor, as a parameter row binds it.
struct AttachedSlider : ::testing::Test
{
    void SetUp() override
    {
        // Looked up here and not in a constructor, so a derived fixture can change paramId first.
        parameter = processor.apvts.getParameter (paramId);
        ASSERT_NE (parameter, nullptr);

        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setLookAndFeel (&sharedLookAndFeel());
        slider.setBounds (0, 0, 210, 10);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, paramId, slider);

        // getDefaultValue() is normalised to 0..1, while the slider works in the parameter's own
        // units.
        slider.resetValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        slider.gestureParameter = parameter;
        parameter->addListener (&log);
    }

    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp failed, and then there is no parameter.
        if (parameter != nullptr)
            parameter->removeListener (&log);
        // The attachment listens to the slider and the parameter, so it goes while both are alive.
        attachment.reset();
        slider.setLookAndFeel (nullptr);
    }

    void setParameter (float value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        log.events.clear();
    }

    juce::String paramId = ParamIDs::blend;
    QuorvelAudioProcessor processor;
    juce::RangedAudioParameter* parameter = nullptr;
    GestureSlider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    ParameterLog log;
};
} // namespace

TEST_F (AttachedSlider, a_drag_writes_the_parameter_inside_one_gesture)
{
    setParameter (0.9f);

    const juce::Point<float> down { 30.0f, 5.0f };
    slider.mouseDown (mouseEvent (slider, down, leftButton, down));
    slider.mouseDrag (mouseEvent (slider, { 80.0f, 5.0f }, leftButton, down, 1, true));
    slider.mouseDrag (mouseEvent (slider, { 105.0f, 5.0f }, leftButton, down, 1, true));
    slider.mouseUp (mouseEvent (slider, { 105.0f, 5.0f }, leftButton, down, 1, true));

    EXPECT_TRUE (log.isOneGesture());
    EXPECT_EQ (log.count ("begin"), 1);
    // The slider's track starts and ends 5 px in (the thumb radius), so 105 is its middle.
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 0.5f, 0.01f);
}

TEST_F (AttachedSlider, a_right_click_resets_to_the_default_inside_one_gesture_and_does_not_drag)
{
    setParameter (0.9f);

    const juce::Point<float> down { 180.0f, 5.0f };
    slider.mouseDown (mouseEvent (slider, down, rightButton, down));

    EXPECT_TRUE (log.isOneGesture());
    // One write: the press must not first move the slider to the mouse and then reset it.
    EXPECT_EQ (log.count ("value"), 1);
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 0.38f, 1.0e-6f);
    EXPECT_NEAR (slider.getValue(), 0.38, 1.0e-6);

    // Moving and releasing the right button afterwards changes nothing.
    log.events.clear();
    slider.mouseDrag (mouseEvent (slider, { 20.0f, 5.0f }, rightButton, down, 1, true));
    slider.mouseUp (mouseEvent (slider, { 20.0f, 5.0f }, rightButton, down, 1, true));
    EXPECT_TRUE (log.events.empty());
    EXPECT_NEAR (slider.getValue(), 0.38, 1.0e-6);
}

TEST_F (AttachedSlider, a_right_drag_after_a_left_drag_does_not_move_the_value)
{
    // The slider keeps state from the last left press; a right press must not revive that drag.
    const juce::Point<float> down { 30.0f, 5.0f };
    slider.mouseDown (mouseEvent (slider, down, leftButton, down));
    slider.mouseUp (mouseEvent (slider, down, leftButton, down));
    log.events.clear();

    const juce::Point<float> rightDown { 150.0f, 5.0f };
    slider.mouseDown (mouseEvent (slider, rightDown, rightButton, rightDown));
    log.events.clear();
    slider.mouseDrag (mouseEvent (slider, { 200.0f, 5.0f }, rightButton, rightDown, 1, true));

    EXPECT_TRUE (log.events.empty());
    // The track ends at 205, so a revived drag to 200 would have ended near the maximum instead of
    // at the default.
    EXPECT_NEAR (slider.getValue(), 0.38, 1.0e-6);
}

TEST (GestureSlider, a_reset_click_without_a_gesture_parameter_only_sets_the_value)
{
    GestureSlider slider;
    slider.setRange (-1.0, 1.0);
    slider.setValue (0.75, juce::dontSendNotification);
    slider.resetValue = -0.25;

    int changes = 0;
    slider.onValueChange = [&] { ++changes; };

    const juce::Point<float> down { 10.0f, 5.0f };
    slider.mouseDown (mouseEvent (slider, down, rightButton, down));

    EXPECT_DOUBLE_EQ (slider.getValue(), -0.25);
    EXPECT_EQ (changes, 1); // synchronous
}

TEST (GestureSlider, a_double_click_calls_the_hook_and_never_the_slider_own_reset)
{
    GestureSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.6, juce::dontSendNotification);
    // JUCE's own double-click handling would jump to this value.
    slider.setDoubleClickReturnValue (true, 0.1);

    const juce::Point<float> at { 10.0f, 5.0f };
    // No hook is set yet, so this covers an empty one as well as showing that 0.1 is not used.
    slider.mouseDoubleClick (mouseEvent (slider, at, leftButton, at, 2));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.6);

    int calls = 0;
    slider.onDoubleClick = [&] { ++calls; };
    slider.mouseDoubleClick (mouseEvent (slider, at, leftButton, at, 2));
    EXPECT_EQ (calls, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.6);
}

TEST (GestureSlider, shows_the_pointing_hand)
{
    GestureSlider slider;
    EXPECT_TRUE (slider.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

//==============================================================================
namespace
{
struct TypedCase
{
    const char* text;
    // The typed number is divided by this: 45 with a scale of 100 sets 0.45.
    double displayScale;
    double minimum, maximum;
    double expected;
};

// googletest finds this by argument-dependent lookup, so it has to share TypedCase's namespace;
// without it a failing case is printed as raw bytes.
void PrintTo (const TypedCase& c, std::ostream* os)
{
    *os << "\"" << c.text << "\" / " << c.displayScale << " in [" << c.minimum << ", " << c.maximum << "]";
}

struct TypedValue : ::testing::TestWithParam<TypedCase>
{};
} // namespace

TEST_P (TypedValue, return_sets_the_parsed_scaled_and_clamped_value)
{
    const auto& c = GetParam();
    GestureSlider slider;
    slider.setRange (c.minimum, c.maximum);
    // Starting at the maximum makes the cases that expect less prove that a write took place.
    slider.setValue (c.maximum, juce::dontSendNotification);

    // What the user typed over the opening text: a field closed unchanged writes nothing.
    InlineValueEditor editor (slider, "1", c.displayScale);
    editor.setText (c.text, false);
    int closes = 0;
    editor.onClose = [&] { ++closes; };

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_NEAR (slider.getValue(), c.expected, 1.0e-12);
    EXPECT_EQ (closes, 1);
}

// Parsing comes first, then the scale, then the range: 200 / 100 = 2 is cut to 1, and a lone point
// reads as 0, which the range 50 to 200 lifts to 50.
INSTANTIATE_TEST_SUITE_P (
    InlineValueEditor, TypedValue,
    ::testing::Values (TypedCase { "200", 100.0, 0.0, 1.0, 1.0 },     // above the range
                       TypedCase { "45", 100.0, 0.0, 1.0, 0.45 },     // percentage
                       TypedCase { "-", 1.0, 0.0, 1.0, 0.0 },         // lone minus reads as 0
                       TypedCase { "-", 1.0, 0.5, 1.0, 0.5 },         // ... then clamped
                       TypedCase { "", 1.0, -1.0, 1.0, 0.0 },         // empty reads as 0
                       TypedCase { "-50", 100.0, -1.0, 1.0, -0.5 },   // negative percentage
                       TypedCase { "-7", 1.0, 0.0, 1.0, 0.0 },        // below the range
                       TypedCase { "12.5.3", 1.0, 0.0, 100.0, 12.5 }, // leading numeric part
                       TypedCase { ".", 1.0, 50.0, 200.0, 50.0 }));

TEST (InlineValueEditor, filters_typing_to_twelve_characters_of_a_number)
{
    GestureSlider slider;
    InlineValueEditor editor (slider, "", 1.0);

    // Characters are filtered one by one, not as a whole number: the minus survives after the 1,
    // while e is dropped, so there is no exponent form.
    for (const auto c : juce::String ("a1b-2x.3e"))
        editor.keyPressed (juce::KeyPress ((int) c, {}, c));
    EXPECT_EQ (editor.getText(), "1-2.3");

    // The limit is on the total and holds for inserted text too: 5 characters are there, so 7 of
    // the 13 fit.
    editor.insertTextAtCaret ("1234567890123");
    EXPECT_EQ (editor.getText().length(), 12);
}

TEST (InlineValueEditor, escape_closes_without_committing_and_a_later_focus_loss_does_nothing)
{
    GestureSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.3, juce::dontSendNotification);

    InlineValueEditor editor (slider, "0.9", 1.0);
    int closes = 0;
    editor.onClose = [&] { ++closes; };

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.3);

    // A field that has closed can still lose focus afterwards; that must neither commit nor call
    // onClose a second time.
    editor.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (closes, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.3);
}

TEST (InlineValueEditor, losing_focus_commits_and_closes)
{
    GestureSlider slider;
    slider.setRange (0.0, 10.0);

    InlineValueEditor editor (slider, "1", 1.0);
    editor.setText ("7.25", false);
    int closes = 0;
    editor.onClose = [&] { ++closes; };

    editor.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_DOUBLE_EQ (slider.getValue(), 7.25);
    EXPECT_EQ (closes, 1);
}

TEST (InlineValueEditor, closed_with_its_opening_text_it_writes_nothing)
{
    // The opening text may be rounded to fit the field; only typing makes it the value.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        GestureSlider slider;
        slider.setRange (0.0, 10.0);
        slider.setValue (0.057, juce::dontSendNotification);

        InlineValueEditor editor (slider, "0.06", 1.0);
        editor.onClose = [] {};
        editor.keyPressed (juce::KeyPress (key));
        // Compared exactly: committing the rounded text would have left 0.06.
        EXPECT_EQ (slider.getValue(), 0.057);
    }
}

TEST (InlineValueEditor, the_owner_may_delete_it_from_inside_its_close_callback)
{
    GestureSlider slider;
    slider.setRange (0.0, 10.0);

    auto editor = std::make_unique<InlineValueEditor> (slider, "1", 1.0);
    editor->setText ("4", false);
    // Deletes the field while its keyPressed() is still running, and with it the callback itself.
    // The value must therefore be written before onClose is called, and no member may be touched
    // after it.
    editor->onClose = [&] { editor.reset(); };

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (editor, nullptr);
    EXPECT_DOUBLE_EQ (slider.getValue(), 4.0);
}

TEST (InlineValueEditor, is_styled_with_the_theme_and_selects_everything_when_focused)
{
    GestureSlider slider;
    InlineValueEditor editor (slider, "45.0", 100.0);
    editor.setBounds (0, 0, 50, 26);

    EXPECT_EQ (editor.getText(), "45.0");
    EXPECT_EQ (editor.getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 11.0f);
    EXPECT_EQ (editor.getFont().getTypefacePtr(), Theme::typeface());
    EXPECT_EQ (editor.getBorder(), juce::BorderSize<int> (2));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), Theme::background);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), Theme::alabasterBase);
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId).getAlpha(), 0x80);
    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId).getAlpha(), 0xff);
    EXPECT_EQ (editor.findColour (juce::CaretComponent::caretColourId).getAlpha(), 0x80);

    // Called directly, as the field is on no window that could give it focus. The text 45.0 has
    // four characters, hence the range 0 to 4.
    editor.focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 4));
}

namespace
{
// The constructor runs after the base's members are set and before SetUp(), so the new paramId is
// the one that gets looked up.
struct AttachedSizeSlider : AttachedSlider
{
    AttachedSizeSlider() { paramId = ParamIDs::size; } // 25 to 1000 ms in steps of 0.01
};
} // namespace

TEST_F (AttachedSizeSlider, a_typed_value_is_written_inside_one_gesture_snapped_to_the_parameter)
{
    setParameter (500.0f);

    InlineValueEditor editor (slider, "500", 1.0);
    editor.setText ("123.456", false);
    editor.onClose = [] {};
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (log.isOneGesture());
    // The 0.01 step turns 123.456 into 123.46. An unsnapped value would be off by 0.004, more than
    // the tolerance of 0.001.
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 123.46f, 1.0e-3f);
}
