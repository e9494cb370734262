#pragma once

#include "editor/MemoryViewSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The five-second memory as it plays: the recorded signal as peaks per pixel column, scrolling
// so the write head stays at the right edge (the most recent audio), and every grain as a mark
// where it reads: up from the centre line when it plays forward, down when reversed, as tall as
// its window is open, leaning towards its pan. A frozen memory stands still and says so.
// Repaints itself about 30 times a second while showing; nothing else repaints with it.
class MemoryView : public juce::Component, private juce::Timer
{
public:
    // source may be null: the view then draws an empty memory.
    explicit MemoryView (MemoryViewSource* source);
    ~MemoryView() override;

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Draws frame with the outline peaks (MemoryViewSource::numColumns of them) into area.
    static void paintFrame (juce::Graphics&, juce::Rectangle<float> area, const MemoryViewFrame& frame,
                            const std::function<float (int)>& peakOfColumn);

    static constexpr int frameIntervalMs = 33;
    // Its size on the FX page's design canvas.
    static constexpr int designWidth = 324;
    static constexpr int designHeight = 64;

    // Follows whether the view can be seen and repaints it if so; the timer calls it.
    void timerCallback() override;

private:
    void updateShowing();

    MemoryViewSource* source;
    MemoryViewFrame empty;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryView)
};
