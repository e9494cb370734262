/*
 * Draws small line icons whose size follows the area they are given, while stroke widths stay
 * fixed in pixels. The functions share no state: each works out its geometry from the area, sets
 * the colour on the graphics context and strokes or outlines the shape.
 */
#include "editor/Glyphs.h"

#include <cmath>

namespace Glyphs
{
void grid (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // In a 22 x 22 area each square is 7.04 wide and the pair with its gap spans 17.08, centred.
    constexpr float gap = 3.0f;
    const auto side = 0.32f * juce::jmin (area.getWidth(), area.getHeight());
    const auto x0 = area.getCentreX() - side - gap * 0.5f;
    const auto y0 = area.getCentreY() - side - gap * 0.5f;
    const auto pitch = side + gap;

    g.setColour (colour);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            g.drawRect (juce::Rectangle<float> (x0 + (float) column * pitch, y0 + (float) row * pitch, side, side), 1.0f);
}

void wave (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    constexpr int segments = 24;
    const auto amplitude = 0.32f * area.getHeight();
    const auto cy = area.getCentreY();

    juce::Path path;
    path.startNewSubPath (area.getX(), cy);
    for (int i = 1; i <= segments; ++i)
    {
        // At i = 6, t is 0.25 and the sine is -1, which puts the point one amplitude above the
        // centre line.
        const auto t = (float) i / (float) segments;
        // Negative angle: screen y grows downwards, so the first half-period rises.
        path.lineTo (area.getX() + t * area.getWidth(),
                     cy + amplitude * std::sin (-juce::MathConstants<float>::twoPi * t));
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void hamburger (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto halfLength = 0.4f * area.getWidth();
    const auto left = area.getCentreX() - halfLength;
    const auto right = area.getCentreX() + halfLength;

    g.setColour (colour);
    for (const auto fraction : { 0.2f, 0.5f, 0.8f })
    {
        const auto y = area.getY() + fraction * area.getHeight();
        g.drawLine (left, y, right, y, 1.2f);
    }
}

void chevron (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float angle)
{
    const auto s = 0.35f * juce::jmin (area.getWidth(), area.getHeight());

    // Built around the origin so that the rotation turns it about its own middle; only then is it
    // moved to the centre of the area. At -pi/2 the tip at (-s/2, 0) lands at (0, s/2), below the
    // centre.
    juce::Path path;
    path.startNewSubPath (0.5f * s, -s);
    path.lineTo (-0.5f * s, 0.0f);
    path.lineTo (0.5f * s, s);
    path.applyTransform (juce::AffineTransform::rotation (angle).translated (area.getCentre()));

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace Glyphs
