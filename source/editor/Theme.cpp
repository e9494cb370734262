#include "editor/Theme.h"

#include "editor/HintedTypeface.h"

#include <BinaryData.h>

namespace Theme
{
juce::Colour alabaster (juce::uint8 alpha)
{
    return alabasterBase.withAlpha (alpha);
}

juce::Typeface::Ptr typeface()
{
    // Hinted, so small labels stay legible where JUCE draws glyphs from bare outlines.
    static const juce::Typeface::Ptr face = HintedTypeface::create (BinaryData::SpaceGrotesk_ttf,
                                                                    (size_t) BinaryData::SpaceGrotesk_ttfSize);
    return face;
}

juce::Font fontOfHeight (float height)
{
    // Built on the typeface object itself, so no system font lookup can substitute another face.
    return juce::Font (typeface()).withHeight (height);
}
} // namespace Theme
