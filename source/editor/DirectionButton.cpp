/*
 * Steps a modulation direction on each click and draws it as a chevron or a double-headed arrow. A
 * click updates direction and requests a repaint before onChange runs, so the handler already sees
 * the new value. Assigning direction from outside does neither, so the owner must repaint.
 */
#include "editor/DirectionButton.h"

#include "editor/Glyphs.h"
#include "editor/Theme.h"

namespace
{
constexpr float cornerSize = 3.0f;
constexpr float glyphPadding = 4.0f;
constexpr float glyphScale = 0.67f;
constexpr float arrowLength = 0.7f;
constexpr float headScale = 0.28f;
constexpr float strokeThickness = 1.2f;
constexpr int numDirections = 3;
} // namespace

DirectionButton::DirectionButton()
    : juce::Button ({})
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void DirectionButton::clicked()
{
    // This relies on the ModDirection values being 0 to 2: from 2, (2 + 1) % 3 wraps to 0.
    direction = static_cast<ModDirection> (((int) direction + 1) % numDirections);
    repaint();

    if (onChange)
        onChange (direction);
}

void DirectionButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), cornerSize, 1.0f);

    const auto colour = Theme::alabasterBase.withAlpha (isHighlighted || isDown ? 1.0f : 0.5f);

    // The glyph sits in a box two thirds the size of the inside, centred.
    const auto sx = juce::jmax (w - 1.0f - glyphPadding, 0.0f);
    const auto sy = juce::jmax (h - 1.0f - glyphPadding, 0.0f);
    // At a width of 23, sx is 18 and the box is 12.06 wide from x 5.47, which centres it on 11.5.
    const juce::Rectangle<float> box (2.5f + (sx - glyphScale * sx) / 2.0f, 2.5f + (sy - glyphScale * sy) / 2.0f,
                                      glyphScale * sx, glyphScale * sy);

    switch (direction)
    {
        case ModDirection::up:
            // Up is the down chevron turned by half a circle.
            Glyphs::chevron (g, box, colour, juce::MathConstants<float>::pi);
            break;
        case ModDirection::down:
            Glyphs::chevron (g, box, colour, 0.0f);
            break;
        case ModDirection::bipolar:
        {
            const auto cx = box.getCentreX();
            const auto cy = box.getCentreY();
            const auto length = arrowLength * box.getWidth();
            const auto x1 = cx - length / 2.0f;
            const auto x2 = cx + length / 2.0f;
            // Taking the smaller of length and height keeps the heads inside a flat box, as each
            // reaches only 0.28 of the height from the centre line.
            const auto head = headScale * juce::jmin (length, box.getHeight());

            juce::Path arrow;
            arrow.startNewSubPath (x1, cy);
            arrow.lineTo (x2, cy);
            // Each head is a stroke of its own through the tip, so the tip gets a rounded join.
            arrow.startNewSubPath (x1 + head, cy - head);
            arrow.lineTo (x1, cy);
            arrow.lineTo (x1 + head, cy + head);
            arrow.startNewSubPath (x2 - head, cy - head);
            arrow.lineTo (x2, cy);
            arrow.lineTo (x2 - head, cy + head);

            g.setColour (colour);
            g.strokePath (arrow, juce::PathStrokeType (strokeThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }
        default:
            break;
    }
}
