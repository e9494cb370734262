#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace TestRun
{
// Runs every test with JUCE initialised and QUORVEL_PRESET_DIR pointing at a scratch folder, so
// no test ever sees or touches the user's real preset and settings folders.
inline int runAll (int argc, char** argv, const char* scratchName)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto scratch = juce::File::createTempFile (scratchName);
    scratch.createDirectory();
    setenv ("QUORVEL_PRESET_DIR", scratch.getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    scratch.deleteRecursively();
    return result;
}
} // namespace TestRun
