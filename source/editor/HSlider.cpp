/*
 * Shows one continuous parameter as a row and keeps slider, text and modulation dot in step. The
 * attachment ties the slider to the parameter; value changes trigger a repaint, and paint() reads
 * the slider afresh and, if the matrix has an enabled assignment, replaces the shown value with
 * the modulated one. The slider itself stays at the unmodulated value. Modulation moves on without
 * changing the slider, so the owner has to repaint the row to animate it.
 */
#include "editor/HSlider.h"

#include "editor/ModulationDisplay.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
constexpr int sliderInset = 8;
constexpr float dotSize = 3.0f;

// Rounded half away from zero, with a rounded zero shown unsigned.
juce::String fixed (double value, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    auto rounded = std::round (value * scale) / scale;
    // Minus zero compares equal to zero: -0.004 at two decimals rounds to -0, becomes plain 0 here
    // and prints as 0.00.
    if (rounded == 0.0)
        rounded = 0.0;
    return juce::String (rounded, decimals);
}
} // namespace

HSlider::HSlider (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::String text,
                  bool bipolar, ModMatrix* matrix)
    : label (std::move (text)), paramId (id), apvts (state), modMatrix (matrix)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.getProperties().set ("bipolar", bipolar);
    slider.setLookAndFeel (&sharedLookAndFeel());
    slider.onValueChange = [this] { repaint(); };
    slider.onDoubleClick = [this] { showValueEditor(); };

    addAndMakeVisible (slider);
    // Creating the attachment gives the slider the parameter's range and current value. It is
    // declared after the slider and so is destroyed before it.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, paramId, slider);

    if (auto* parameter = apvts.getParameter (paramId))
    {
        unit = parameter->getLabel();
        // The default is stored normalised from 0 to 1, while resetValue is in the slider's own
        // units.
        slider.resetValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        slider.gestureParameter = parameter;
        // Percent parameters are recognised by their own text for the midpoint, not by a flag.
        isPercent = parameter->getText (0.5f, 0).trim().endsWith ("%");
        if (isPercent && unit.isEmpty())
            unit = "%";
    }

    if (modMatrix != nullptr)
    {
        modSquare = std::make_unique<ModAssignSquare> (apvts, *modMatrix, paramId, label);
        addAndMakeVisible (*modSquare);
    }
}

HSlider::~HSlider()
{
    // A look and feel must not be destroyed while a component still uses it, so the shared one is
    // released here.
    slider.setLookAndFeel (nullptr);
}

juce::String HSlider::formatValue (double value, bool percent, const juce::String& unitText)
{
    if (percent)
    {
        // 0.125 becomes 12.5 and shows as "13 %", while 0.055 shows as "5.5 %".
        const auto x = value * 100.0;
        return fixed (x, std::abs (x) >= 10.0 ? 0 : 1) + " " + unitText;
    }

    // The decimals are chosen before rounding: 12.34 gives 12.3, but 9.999 still counts as below
    // 10 and gives 10.00.
    const auto magnitude = std::abs (value);
    const auto text = fixed (value, magnitude >= 100.0 ? 0 : (magnitude >= 10.0 ? 1 : 2));
    return unitText.isEmpty() ? text : text + " " + unitText;
}

void HSlider::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (area.getWidth(), labelWidth));
    area.removeFromLeft (juce::jmin (area.getWidth(), gapWidth));

    // The square's column is cut off even when there is no square, so that the value columns of
    // all rows line up.
    const auto square = area.removeFromRight (juce::jmin (area.getWidth(), squareWidth));
    if (modSquare != nullptr)
        modSquare->setBounds (square);

    editorArea = area;
    area.removeFromRight (juce::jmin (area.getWidth(), valueWidth));
    slider.setBounds (area.reduced (0, sliderInset));

    if (valueEditor != nullptr)
        valueEditor->setBounds (editorArea);
}

void HSlider::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto labelColumn = juce::jmin (w, labelWidth);

    g.setColour (Theme::alabaster (Theme::alphaFull));
    g.setFont (Theme::fontOfHeight (12.0f));
    g.drawText (label, 0, 0, labelColumn, h, juce::Justification::centredLeft, true);

    if (valueEditor != nullptr)
        return;

    auto shown = slider.getValue();
    auto colour = Theme::alabaster (Theme::alphaDim);
    auto modulated = false;
    auto p = 0.0;

    if (modMatrix != nullptr && modMatrix->isAnyEnabled (paramId))
    {
        // The matrix works on the 0 to 1 proportion, so the value is converted there and back; p
        // is kept to place the dot.
        p = ModulationDisplay::modulated01 (apvts, *modMatrix, paramId, (float) slider.valueToProportionOfLength (shown));
        shown = slider.proportionOfLengthToValue (p);
        colour = Theme::alabaster (Theme::alphaFull);
        modulated = true;
    }

    const auto squareColumn = modSquare != nullptr ? modSquare->getWidth() : juce::jmin (juce::jmax (w - labelColumn - gapWidth, 0), squareWidth);
    const auto valueColumn = juce::jmin (w - labelColumn - squareColumn, valueWidth);
    g.setColour (colour);
    g.setFont (Theme::fontOfHeight (11.0f));
    g.drawText (formatValue (shown, isPercent, unit), w - squareColumn - valueColumn, 0, valueColumn, h,
                juce::Justification::centredRight, true);

    if (modulated)
    {
        // The layout's bounds are relative to the slider, so its position is added to get row
        // coordinates. Taking the dot's size off the travel keeps it on the track at p = 1.
        const auto track = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds.toFloat()
                         + slider.getPosition().toFloat();
        g.setColour (Theme::alabaster (Theme::alphaFull));
        g.fillEllipse (track.getX() + (float) p * juce::jmax (track.getWidth() - dotSize, 0.0f),
                       track.getY() + track.getHeight() / 2.0f - dotSize / 2.0f, dotSize, dotSize);
    }
}

void HSlider::showValueEditor()
{
    const auto v = slider.getValue();
    // The text and the last factor must agree: a percent value of 0.125 is offered as 12.5 along
    // with 100.
    const auto text = isPercent ? juce::String (v * 100.0, 1) : juce::String (v, 3);
    InlineValueEditor::open (valueEditor, *this, slider, text, isPercent ? 100.0 : 1.0, editorArea);
}
