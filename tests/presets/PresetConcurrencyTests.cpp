// A host may restore its project on a thread of its own while the user saves, renames and
// deletes presets on the message thread.
#include "presets/PresetManager.h"
#include "presets/PresetTestSupport.h"
#include "state/StateTestSupport.h"
#include "vocabulary/ParamIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace StateTest;
using namespace PresetTest;

namespace
{
// The names of the files in the folder that read as presets, sorted like the list would be
// without its base-first grouping.
juce::StringArray readablePresets (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.quorvel"))
    {
        bool base = false;
        if (PresetManager::readState (f, base).isValid())
            names.add (f.getFileNameWithoutExtension());
    }
    names.sort (false);
    return names;
}
} // namespace

TEST (PresetConcurrency, host_restores_on_another_thread_never_interleave_with_saves_renames_and_deletes)
{
    ScopedPresetDir dir;
    writePreset (dir, "Alpha", "0", 0.2f);
    writePreset (dir, "Beta", "0", 0.3f);
    QuorvelAudioProcessor p;
    auto& manager = p.presetManager;
    std::atomic<int> changes { 0 };
    manager.onChange = [&changes] { changes.fetch_add (1); };

    // Projects naming presets that come and go while the test runs, and some that never exist.
    std::vector<juce::MemoryBlock> projects;
    const char* const named[] { "Alpha", "Saved 0", "Renamed", "Beta", "Nowhere", "", "saved 1", "Init" };
    for (size_t i = 0; i < std::size (named); ++i)
    {
        auto state = p.apvts.copyState();
        state.setProperty ("currentPreset", named[i], nullptr);
        state.getChildWithProperty ("id", ParamIDs::blend).setProperty ("value", 0.1 * (double) i, nullptr);
        projects.push_back (blobFromTree (state));
    }

    constexpr int rounds = 40;
    constexpr int maxRestores = 100000; // bounds the host's loop should the message thread stall
    std::atomic<bool> done { false };
    std::atomic<int> restores { 0 };

    std::thread host ([&] {
        for (int i = 0; i < maxRestores && ! done.load(); ++i)
        {
            restore (p, projects[(size_t) i % projects.size()]);
            restores.fetch_add (1);
        }
    });

    // Start the file work only once restores are under way, so the two really overlap.
    while (restores.load() == 0)
        std::this_thread::yield();

    int succeeded = 0;
    for (int i = 0; i < rounds; ++i)
    {
        // Whatever the host selected in between is what gets renamed or deleted; the results
        // vary from run to run, the invariants below do not.
        succeeded += manager.saveAs ("Saved " + juce::String (i % 3)) ? 1 : 0;
        succeeded += manager.rename ("Renamed") ? 1 : 0;
        succeeded += manager.remove() ? 1 : 0;
        manager.load (i % manager.getNumPresets());
        manager.rescan();
    }

    done.store (true);
    host.join();

    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (succeeded, 0);
    EXPECT_GT (changes.load(), 0);

    // The list is what the folder holds, and it still has a base preset first.
    auto listed = manager.getNames();
    listed.sort (false);
    EXPECT_EQ (listed, readablePresets (dir.folder));
    EXPECT_TRUE (manager.isBasePreset (0));
    EXPECT_TRUE (juce::isPositiveAndBelow (manager.currentIndex.load(), manager.getNumPresets()));

    // Each restore's selection names the preset the restored state names, when it exists.
    restore (p, projects[0]);
    EXPECT_EQ (manager.getName (manager.currentIndex), manager.indexOf ("Alpha") >= 0 ? "Alpha" : manager.getName (0));
}
