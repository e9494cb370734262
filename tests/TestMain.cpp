#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Components, timers and the message manager need JUCE initialised.
    juce::ScopedJuceInitialiser_GUI juce;

    // Never let a test see or touch the user's real preset and settings folders.
    const auto scratch = juce::File::createTempFile ("quorvel-tests");
    scratch.createDirectory();
    setenv ("QUORVEL_PRESET_DIR", scratch.getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    scratch.deleteRecursively();
    return result;
}
