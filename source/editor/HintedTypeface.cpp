/*
 * Wraps a typeface so that small upright glyphs are fitted to the pixel grid, with dots and
 * accents kept apart from the letter below. create() adds the wrapper on Linux and BSD and returns
 * the system typeface elsewhere. For a glyph in the hinted size range, the wrapper takes the plain
 * outline, hints it, scales it to pixels and passes it to clearMarksAbove(), which splits it into
 * contours, groups them into parts by their rows and lifts the upper parts. Metrics stay those of
 * the plain typeface, so text layout does not change.
 */
#include "editor/HintedTypeface.h"

#include <algorithm>
#include <vector>

namespace
{
struct GlyphPart
{
    juce::Path path;
    juce::Range<float> rows;
};

// The glyph's contours, each with its vertical extent.
std::vector<GlyphPart> contoursOf (const juce::Path& path)
{
    std::vector<GlyphPart> contours;
    juce::Path contour;

    // Stores the contour collected so far and empties it for the next; one without lines or curves
    // is dropped.
    const auto finish = [&] {
        if (contour.isEmpty())
            return;
        const auto bounds = contour.getBounds();
        contours.push_back ({ contour, { bounds.getY(), bounds.getBottom() } });
        contour.clear();
    };

    for (juce::Path::Iterator i (path); i.next();)
    {
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                finish();
                contour.startNewSubPath (i.x1, i.y1);
                break;
            case juce::Path::Iterator::lineTo: contour.lineTo (i.x1, i.y1); break;
            case juce::Path::Iterator::quadraticTo: contour.quadraticTo (i.x1, i.y1, i.x2, i.y2); break;
            case juce::Path::Iterator::cubicTo: contour.cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3); break;
            case juce::Path::Iterator::closePath: contour.closeSubPath(); break;
            default: break;
        }
    }

    // No new sub-path follows the last contour, so it has to be stored here.
    finish();
    return contours;
}

#if JUCE_LINUX || JUCE_BSD
// Everything but the pixels of upright small glyphs comes from the plain typeface.
class Hinted : public juce::Typeface
{
public:
    // The base class is initialised before the member, so name and style are read before the
    // pointer is moved away.
    explicit Hinted (juce::Typeface::Ptr plainTypeface)
        : juce::Typeface (plainTypeface->getName(), plainTypeface->getStyle()), plain (std::move (plainTypeface))
    {
    }

    float getAscent() const override { return plain->getAscent(); }
    float getDescent() const override { return plain->getDescent(); }
    float getHeightToPointsFactor() const override { return plain->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override { return plain->getStringWidth (text); }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        plain->getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override { return plain->getOutlineForGlyph (glyphNumber, path); }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        // JUCE's glyph cache asks with a plain scale for text drawn upright, at any editor scale,
        // and places the result on a whole-pixel baseline. Other requests take the plain outline.
        const auto pixelHeight = transform.mat11;
        const auto upright = transform.mat01 == 0.0f && transform.mat10 == 0.0f && transform.mat02 == 0.0f
                          && transform.mat12 == 0.0f && transform.mat00 > 0.0f;

        // Both limits are exclusive: a height exactly at either one takes the plain route.
        if (! upright || pixelHeight <= HintedTypeface::minHintedHeight || pixelHeight >= HintedTypeface::maxHintedHeight)
            return plain->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

        juce::Path path;
        if (! plain->getOutlineForGlyph (glyphNumber, path) || path.isEmpty())
            return nullptr;

        // Hinting works on the outline at unit height and so comes before the transform; clearing
        // the marks counts whole pixel rows and so comes after it.
        applyVerticalHintingTransform (pixelHeight, path);
        path.applyTransform (transform);
        HintedTypeface::clearMarksAbove (path);

        // The caller takes ownership of the table.
        return new juce::EdgeTable (path.getBounds().getSmallestIntegerContainer().expanded (1, 0), path, {});
    }

private:
    juce::Typeface::Ptr plain;

    JUCE_DECLARE_NON_COPYABLE (Hinted)
};
#endif
} // namespace

namespace HintedTypeface
{
juce::Typeface::Ptr create (const void* fontFileData, size_t fontFileDataSize)
{
    auto plain = juce::Typeface::createSystemTypefaceFor (fontFileData, fontFileDataSize);

#if JUCE_LINUX || JUCE_BSD
    // A font that could not be loaded stays null instead of being wrapped.
    if (plain != nullptr)
        return new Hinted (plain);
#endif

    return plain;
}

void clearMarksAbove (juce::Path& path)
{
    auto contours = contoursOf (path);
    if (contours.size() < 2)
        return;

    // Lowest first; contours whose rows overlap belong to one part.
    std::sort (contours.begin(), contours.end(), [] (const GlyphPart& a, const GlyphPart& b) {
        return a.rows.getEnd() > b.rows.getEnd();
    });

    std::vector<GlyphPart> parts;
    // Since y grows downwards and the lowest bottom comes first, comparing with the latest part is
    // enough. In an "o" with its outline in rows 4 to 10 and its hole in 5 to 9, the hole joins
    // the outline; a dot in rows 2 to 3.5 above a stem in 4 to 10 starts a new part.
    for (auto& contour : contours)
    {
        if (! parts.empty() && parts.back().rows.getStart() < contour.rows.getEnd())
        {
            parts.back().path.addPath (contour.path);
            parts.back().rows = parts.back().rows.getUnionWith (contour.rows);
        }
        else
        {
            parts.push_back (std::move (contour));
        }
    }

    if (parts.size() < 2)
        return;

    juce::Path result;
    // The fill rule decides whether inner contours stay holes, so it is carried over.
    result.setUsingNonZeroWinding (path.isUsingNonZeroWinding());
    result.addPath (parts.front().path);
    auto topOfBelow = parts.front().rows.getStart();

    for (size_t k = 1; k < parts.size(); ++k)
    {
        auto& part = parts[k];
        // The row the part below starts in is its own; the row above that stays empty.
        const auto lowestBottom = std::floor (topOfBelow) - 1.0f;
        // With the part below starting at 4, the bottom may reach 3 at most: a dot ending at 3.5
        // is lifted by 0.5, one ending at 2.5 stays put.
        const auto lift = juce::jmax (0.0f, part.rows.getEnd() - lowestBottom);
        part.path.applyTransform (juce::AffineTransform::translation (0.0f, -lift));
        result.addPath (part.path);
        // The lifted top is what the next part is measured against, so a stack of marks keeps its
        // gaps.
        topOfBelow = part.rows.getStart() - lift;
    }

    path.swapWithPath (result);
}
} // namespace HintedTypeface
