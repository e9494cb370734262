#include "editor/MemoryView.h"

#include "editor/Theme.h"

#include <cmath>

namespace
{
constexpr float cornerRadius = 3.0f;
constexpr float markWidth = 1.0f;
constexpr float leanLength = 3.0f;
constexpr juce::uint8 alphaOutline = 0x38;
constexpr juce::uint8 alphaFrame = 0x26;

// How far behind the write head a place in the memory is, as a fraction of the memory.
float behind (float writePlace, float place) noexcept
{
    const float d = writePlace - place;
    return d < 0.0f ? d + 1.0f : d;
}

float hann (float age) noexcept
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * juce::jlimit (0.0f, 1.0f, age));
}
} // namespace

MemoryView::MemoryView (MemoryViewSource* viewSource) : source (viewSource)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    // Runs while the view exists: a page hidden or shown higher up does not tell its children.
    startTimer (frameIntervalMs);
}

MemoryView::~MemoryView()
{
    stopTimer();
    if (source != nullptr && showing)
        source->setViewShowing (false);
}

void MemoryView::visibilityChanged()
{
    updateShowing();
}

void MemoryView::parentHierarchyChanged()
{
    updateShowing();
}

// The audio thread publishes only while some view can be seen.
void MemoryView::updateShowing()
{
    const bool nowShowing = isShowing();
    if (nowShowing == showing)
        return;

    showing = nowShowing;
    if (source != nullptr)
        source->setViewShowing (showing);
}

void MemoryView::timerCallback()
{
    updateShowing();
    if (showing)
        repaint();
}

void MemoryView::paint (juce::Graphics& g)
{
    if (source == nullptr)
    {
        paintFrame (g, getLocalBounds().toFloat(), empty, [] (int) { return 0.0f; });
        return;
    }

    auto* s = source;
    paintFrame (g, getLocalBounds().toFloat(), s->latestFrame(), [s] (int column) { return s->columnPeak (column); });
}

void MemoryView::paintFrame (juce::Graphics& g, juce::Rectangle<float> area, const MemoryViewFrame& frame,
                             const std::function<float (int)>& peakOfColumn)
{
    g.setColour (Theme::alabaster (alphaFrame));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerRadius, 1.0f);

    const auto inner = area.reduced (2.0f, 3.0f);
    const float width = inner.getWidth();
    const float centre = inner.getCentreY();
    const float half = 0.5f * inner.getHeight();
    if (width < 2.0f || half < 1.0f)
        return;

    // Outline: pixel x shows the columns of the memory (1 - x / width) of the memory behind the
    // head. Square-root scale, so quiet passages still show.
    const int pixels = (int) width;
    constexpr int columns = MemoryViewSource::numColumns;
    const float head = frame.valid ? frame.writePlace : 0.0f;
    juce::RectangleList<float> outline;
    for (int x = 0; x < pixels; ++x)
    {
        const float from = head - 1.0f + (float) x / (float) pixels;
        const float to = head - 1.0f + (float) (x + 1) / (float) pixels;
        int first = (int) std::floor (from * (float) columns);
        const int last = std::max (first, (int) std::floor (to * (float) columns) - 1);
        float peak = 0.0f;
        for (int c = first; c <= last; ++c)
            peak = std::max (peak, peakOfColumn (((c % columns) + columns) % columns));
        const float h = half * std::sqrt (juce::jlimit (0.0f, 1.0f, peak));
        if (h >= 0.5f)
            outline.addWithoutMerging ({ inner.getX() + (float) x, centre - h, 1.0f, 2.0f * h });
    }
    g.setColour (Theme::alabaster (alphaOutline));
    g.fillRectList (outline);

    // The centre line and the write head at the right edge.
    g.setColour (Theme::alabaster (alphaFrame));
    g.fillRect (inner.getX(), centre, width, 1.0f);
    g.setColour (Theme::alabaster (frame.frozen ? Theme::alphaDim : Theme::alphaFull));
    g.fillRect (inner.getRight() - 1.0f, inner.getY(), 1.0f, inner.getHeight());

    // Grains: a stem as tall as the window is open, and a tick leaning towards the pan.
    juce::RectangleList<float> stems, ticks;
    for (int i = 0; i < frame.numGrains && i < MemoryViewFrame::maxGrains; ++i)
    {
        const auto& grain = frame.grains[(size_t) i];
        const float x = inner.getRight() - 1.0f - width * behind (head, grain.place);
        const float h = std::max (1.0f, half * hann (grain.age));
        const float top = grain.reversed ? centre + 1.0f : centre - h;
        stems.addWithoutMerging ({ x, top, markWidth, h });

        const float lean = (grain.right - 0.5f) * 2.0f * leanLength;
        const float tipY = grain.reversed ? centre + h : centre - h;
        const float tickX = lean < 0.0f ? x + lean : x;
        ticks.addWithoutMerging ({ tickX, tipY, std::max (markWidth, std::abs (lean)), 1.0f });
    }
    g.setColour (Theme::alabaster (Theme::alphaHover));
    g.fillRectList (stems);
    g.setColour (Theme::alabaster (Theme::alphaFull));
    g.fillRectList (ticks);

    if (frame.frozen)
    {
        g.setColour (Theme::alabaster (Theme::alphaDim));
        g.setFont (Theme::fontOfHeight (11.0f));
        g.drawText ("frozen", inner.reduced (4.0f, 0.0f).removeFromTop (14.0f), juce::Justification::centredRight, false);
    }
}
