/*
 * Puts two parameters, a rate in Hz and a tempo division, behind one slider and swaps the binding
 * when the sync parameter flips. applyMode is the one place that rebinds; the constructor, the
 * mode button and the polling timer all go through it. The value text is painted from the slider,
 * so each slider change repaints the row.
 */
#include "editor/LfoRateRow.h"

#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"
#include "vocabulary/ChoiceLists.h"
#include "vocabulary/ParamIDs.h"

namespace
{
// The shared row columns.
constexpr int labelWidth = 74;
constexpr int labelGap = 8;
constexpr int squareColumn = 20; // empty here: LFOs cannot be modulated
// Holds the value text and the mode button: 50 - 24 leaves 26 px for the text, and for the typed
// field that covers it.
constexpr int valueColumn = 50;
constexpr int modeButtonWidth = 24;
constexpr int sliderInsetY = 8;

// Rates from 10 Hz up lose a decimal so the text keeps its width.
constexpr double oneDecimalFrom = 10.0;

// The finest the typed field offers, where there is room: the parameter's step is 0.001.
constexpr int maxTypedDecimals = 3;
} // namespace

LfoRateRow::LfoRateRow (juce::AudioProcessorValueTreeState& state, int lfoNumber, juce::String labelText)
    : label (std::move (labelText)),
      apvts (state),
      rateId (ParamIDs::lfoParam (lfoNumber, "Rate")),
      syncId (ParamIDs::lfoParam (lfoNumber, "Sync")),
      divId (ParamIDs::lfoParam (lfoNumber, "Div"))
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (&sharedLookAndFeel());
    slider.onValueChange = [this] { repaint(); };
    slider.onDoubleClick = [this] { showValueEditor(); };
    addAndMakeVisible (slider);

    modeButton.font = Theme::fontOfHeight (11.0f);
    modeButton.useFont = true;
    modeButton.justification = juce::Justification::centredRight;
    modeButton.onClick = [this] { toggleSync(); };
    addAndMakeVisible (modeButton);

    const auto* sync = apvts.getRawParameterValue (syncId);
    // Called directly because the timer only acts on a change of mode: a row starting in free mode
    // would otherwise stay unbound.
    applyMode (sync != nullptr && sync->load() > 0.5f);
    startTimer (syncPollIntervalMs);
}

LfoRateRow::~LfoRateRow()
{
    // The field refers to the slider and commits changed text when deleted, so it goes first,
    // while the attachment can still carry that value to the parameter.
    stopTimer();
    valueEditor.reset();
    attachment.reset();
    slider.setLookAndFeel (nullptr);
}

void LfoRateRow::applyMode (bool sync)
{
    syncMode = sync;

    // Dropped without committing: the typed number belonged to the other mode.
    InlineValueEditor::discard (valueEditor);

    // The old attachment must be gone before the new one is made: while still listening, it would
    // write the slider's new value into the parameter being left.
    attachment.reset();
    const auto& id = sync ? divId : rateId;
    auto* parameter = apvts.getParameter (id);
    // JUCE asserts on an attachment to an unknown ID; without a parameter the slider stays unbound.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, id, slider);

    slider.gestureParameter = parameter;
    // The default is stored normalised; the slider works in the parameter's own units.
    slider.resetValue = parameter != nullptr ? (double) parameter->convertFrom0to1 (parameter->getDefaultValue()) : 0.0;

    modeButton.setButtonText (sync ? "bpm" : "hz");
    modeButton.repaint();
    repaint();
}

// Does nothing in sync mode, where the value is a place in a list of names. The scale of 1.0 means
// the number is typed in the slider's own units.
void LfoRateRow::showValueEditor()
{
    if (! syncMode)
        InlineValueEditor::open (valueEditor, *this, slider, typedText (slider.getValue(), editorArea.getWidth()), 1.0,
                                 editorArea);
}

void LfoRateRow::toggleSync()
{
    if (auto* parameter = apvts.getParameter (syncId))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (syncMode ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }

    // Switches at once instead of waiting for the next poll, which then finds the modes equal and
    // leaves the row alone.
    applyMode (! syncMode);
}

juce::String LfoRateRow::valueText (bool sync, double value)
{
    if (sync)
    {
        const auto& divisions = ChoiceLists::lfoDivisions;
        // The slider value is an index here: 3.7 picks entry 3, and values beyond either end of
        // the list pick the nearest entry.
        const auto index = juce::jlimit (0, (int) divisions.size() - 1, (int) std::floor (value));
        return divisions[(size_t) index].text;
    }

    // 2.5 reads "2.50" and 12.5 reads "12.5".
    return juce::String (value, value < oneDecimalFrom ? 2 : 1);
}

// Tries the longest text first: 12.5 is tested as "12.500", "12.50", then "12.5". The rounding
// costs no precision, since the field writes nothing when closed with its opening text.
juce::String LfoRateRow::typedText (double value, int fieldWidth)
{
    // The 26 px field cannot hold three decimals: "12.500" would open scrolled, reading "2.500".
    for (int decimals = maxTypedDecimals; decimals > 0; --decimals)
        if (auto text = juce::String (value, decimals); InlineValueEditor::showsWhole (text, fieldWidth))
            return text;

    return juce::String (juce::roundToInt (value));
}

void LfoRateRow::paint (juce::Graphics& g)
{
    g.setColour (Theme::alabasterBase);
    g.setFont (Theme::fontOfHeight (12.0f));
    g.drawText (label, 0, 0, juce::jmin (getWidth(), labelWidth), getHeight(), juce::Justification::centredLeft, true);

    // The open field takes the place of the value text; its closing repaints the row, which brings
    // the text back.
    if (valueEditor != nullptr)
        return;

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.setFont (Theme::fontOfHeight (11.0f));
    g.drawText (valueText (syncMode, slider.getValue()), valueArea, juce::Justification::centredRight, true);
}

void LfoRateRow::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (labelWidth);
    area.removeFromLeft (labelGap);
    area.removeFromRight (squareColumn);

    // In a row 300 px wide the slider spans x 82 to 230, the value text 230 to 256 and the mode
    // button 256 to 280.
    auto value = area.removeFromRight (valueColumn);
    modeButton.setBounds (value.removeFromRight (modeButtonWidth));
    valueArea = editorArea = value;

    slider.setBounds (area.reduced (0, sliderInsetY));

    if (valueEditor != nullptr)
        valueEditor->setBounds (editorArea);
}

// Polling keeps the rebinding on the message thread, wherever the sync parameter was changed from.
// The comparison matters: applyMode on every tick would keep discarding an open value field.
void LfoRateRow::timerCallback()
{
    const auto* sync = apvts.getRawParameterValue (syncId);
    if (sync == nullptr)
        return;

    const auto shouldSync = sync->load() > 0.5f;
    if (shouldSync != syncMode)
        applyMode (shouldSync);
}
