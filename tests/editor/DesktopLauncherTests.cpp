#include "EditorTestHelpers.h"
#include "state/StateTestSupport.h"

#include "editor/DesktopLauncher.h"
#include "editor/SettingsPage.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
namespace
{
// A stand-in xdg-open, first on the PATH while it lives, that writes its arguments to a log.
struct FakeXdgOpen
{
    explicit FakeXdgOpen (const juce::File& folder) : bin (folder.getChildFile ("bin")), log (folder.getChildFile ("opened.txt"))
    {
        bin.createDirectory();
        const auto opener = bin.getChildFile ("xdg-open");
        opener.replaceWithText ("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + log.getFullPathName() + ".tmp\"\nmv \""
                                    + log.getFullPathName() + ".tmp\" \"" + log.getFullPathName() + "\"\n",
                                false, false, "\n");
        opener.setExecutePermission (true);

        savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
        setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + savedPath).c_str(), 1);
    }

    ~FakeXdgOpen() { setenv ("PATH", savedPath.c_str(), 1); }

    // The arguments it was started with, each followed by "|"; empty if it never ran.
    juce::String arguments() const
    {
        // The launch is detached: wait for the stand-in's log, generously for a loaded machine
        // (the wait ends as soon as the log is there).
        for (int i = 0; i < 600 && ! log.existsAsFile(); ++i)
            juce::Thread::sleep (50);
        return log.loadFileAsString();
    }

    juce::File bin, log;
    std::string savedPath;
};
} // namespace

TEST (DesktopLauncher, a_live_donation_link_hands_its_address_to_xdg_open_as_one_untouched_argument)
{
    StateTest::ScopedPresetDir dir;
    FakeXdgOpen xdgOpen (dir.folder);

    // Shell syntax in the address must reach the browser as text, never run.
    const juce::String address = "https://kelvo.audio/coffee?a=$(touch injected)&b=`touch injected2`&c=\"q\"";
    CoffeeLink link (address);
    link.setBounds (0, 0, 100, 100);
    const juce::Point<float> at { 50.0f, 50.0f };
    link.mouseUp (EditorTest::mouseEvent (link, at, EditorTest::leftButton, at));

    EXPECT_EQ (xdgOpen.arguments(), juce::URL (address).toString (true) + "|");
    for (const auto* name : { "injected", "injected2" })
    {
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (name).exists()) << name;
        EXPECT_FALSE (dir.folder.getChildFile (name).exists()) << name;
    }
}
#endif
