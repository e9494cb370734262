#pragma once

#include "EditorTestHelpers.h"
#include "editor/PageLayout.h"
#include "editor/PluginEditor.h"
#include "presets/AppSettings.h"
#include "state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace EditorTest
{
// The editor's bounds at percent of the design size, rounded as the editor rounds them.
inline juce::Rectangle<int> designAt (double percent)
{
    const auto scale = (float) (percent / 100.0);
    return { juce::roundToInt ((float) PageLayout::designWidth * scale), juce::roundToInt ((float) PageLayout::designHeight * scale) };
}

// A real processor over its own temporary preset folder, with a real editor made on demand.
struct EditorFixture : public ::testing::Test
{
    StateTest::ScopedPresetDir dir;
    QuorvelAudioProcessor processor;
    std::unique_ptr<QuorvelAudioProcessorEditor> editor;

    QuorvelAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<QuorvelAudioProcessorEditor> (processor.editorContext());
        return *editor;
    }

    void TearDown() override { editor.reset(); }

    // Every header in page order.
    std::vector<Header*> headers() const
    {
        return { &editor->fxPage.header, &editor->modulationPage.header, &editor->presetsPage.header,
                 &editor->settingsPage.header };
    }

    std::vector<juce::Component*> pages() const
    {
        return { &editor->fxPage, &editor->modulationPage, &editor->presetsPage, &editor->settingsPage };
    }

    // Which page is shown: its index, or -1 unless exactly one is visible.
    int visiblePage() const
    {
        int shown = -1, count = 0;
        const auto all = pages();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->isVisible())
            {
                shown = (int) i;
                ++count;
            }
        return count == 1 ? shown : -1;
    }

    // An edit of the sound the way a control makes it: through the tree, with undo.
    void editBlend (float value)
    {
        processor.apvts.state.getChildWithProperty ("id", "blend").setProperty ("value", value, &processor.undoManager);
    }
};
} // namespace EditorTest
