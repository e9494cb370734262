#pragma once

#include "EditorTestHelpers.h"
#include "modulation/ModMatrix.h"
#include "plugin/PluginProcessor.h"
#include "vocabulary/ParamIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace EditorTest
{
// Writes one slot the way the assignment popup does: through the undo manager.
inline void setSlot (QuorvelAudioProcessor& processor, const juce::String& paramId, int n,
                     bool enabled, double depth = 0.5, int dir = 0)
{
    ModMatrix::setSlot (processor.apvts.state, paramId, n, { enabled, (float) depth, static_cast<ModDirection> (dir) },
                        &processor.undoManager);
}

inline void setParameter01 (QuorvelAudioProcessor& processor, const juce::String& id, float value01)
{
    processor.apvts.getParameter (id)->setValueNotifyingHost (value01);
}

// Where holdLfo stops the processor's clock.
constexpr double heldClockMs = 1.0e6;

// Holds LFO n at a fixed output: the square shape at a published phase in its high (phase 0.1)
// or low (phase 0.6) half, with the given LFO depth. The processor's clock stands still at the
// moment of publishing, so the phase stays fresh however long the test takes.
inline void holdLfo (QuorvelAudioProcessor& processor, int n, bool high, float depth = 1.0f)
{
    auto* shape = processor.apvts.getParameter (ParamIDs::lfoParam (n, "Shape"));
    shape->setValueNotifyingHost (shape->convertTo0to1 (3.0f));
    processor.apvts.getParameter (ParamIDs::lfoParam (n, "Chaos"))->setValueNotifyingHost (0.0f);
    processor.apvts.getParameter (ParamIDs::lfoParam (n, "Lag"))->setValueNotifyingHost (0.5f);
    processor.apvts.getParameter (ParamIDs::lfoParam (n, "Depth"))->setValueNotifyingHost (depth);
    auto& bridge = *processor.getLfoPhaseBridge();
    bridge.clock = [] { return heldClockMs; };
    bridge.publish (n - 1, high ? 0.1f : 0.6f, heldClockMs);
}

// Gesture edges and value writes of every parameter, as a host sees them.
struct HostLog : juce::AudioProcessorListener
{
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ "value", index }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ "begin", index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ "end", index }); }

    // Exactly: begin, one or more writes, end, all on one parameter.
    bool isOneGestureOn (int index) const
    {
        if (events.size() < 3 || events.front().kind != "begin" || events.back().kind != "end")
            return false;
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].index != index)
                return false;
            if (i > 0 && i + 1 < events.size() && events[i].kind != "value")
                return false;
        }
        return true;
    }

    int count (const std::string& kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    struct Event
    {
        std::string kind;
        int index;
    };

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};
} // namespace EditorTest

namespace EditorTest
{
// Counts repaints of a component (JUCE tells a cached image about every repaint), without a
// window. The component owns it: make one with countRepaints.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, true); }
    bool invalidateAll() override
    {
        ++whole;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++parts;
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    int whole = 0;
    int parts = 0;
};

inline RepaintCounter& countRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter (component);
    component.setCachedComponentImage (counter);
    counter->whole = counter->parts = 0;
    return *counter;
}
} // namespace EditorTest

namespace EditorTest
{
// Highest red level in region: on an opaque dark ground, how strongly the foreground shows.
inline int maxRed (const juce::Image& image, juce::Rectangle<int> region)
{
    int best = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
    return best;
}
} // namespace EditorTest
