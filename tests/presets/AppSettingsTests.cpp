/*
 * Checks how the global settings are stored and where they live. Values go out through
 * AppSettings::save and come back through the separate read functions, each of which falls back to
 * a default when there is no file. ScopedPresetDir redirects the folder for a test, except in the
 * last one, which sets the environment variable itself to see the normal paths.
 */
#include "presets/AppSettings.h"
#include "presets/PresetManager.h"
#include "state/StateTestSupport.h"

#include <gtest/gtest.h>

using namespace StateTest;

TEST (AppSettings, a_missing_file_reads_as_the_defaults_and_reading_never_creates_it)
{
    ScopedPresetDir dir (false);
    EXPECT_DOUBLE_EQ (AppSettings::readWindowSize(), 100.0);
    EXPECT_TRUE (AppSettings::readStfuOnLoad());
    EXPECT_FALSE (AppSettings::settingsFile().exists());
}

TEST (AppSettings, saved_values_are_what_the_next_read_sees)
{
    ScopedPresetDir dir;
    // Neither value is a default, so the reads below can pass only if they come from the file.
    ASSERT_TRUE (AppSettings::save (150.0, false));

    // Parses the file directly, so the format on disk is checked apart from the reading functions.
    const auto xml = juce::parseXML (dir.file ("Quorvel.settings"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    std::map<juce::String, juce::String> values;
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        values[e->getStringAttribute ("name")] = e->getStringAttribute ("val");
    EXPECT_EQ (values.size(), 3u);
    EXPECT_EQ (values["factoryPresetsInstalled"], juce::String (FactoryPresets::setVersion)); // the folder's record stays
    EXPECT_DOUBLE_EQ (values["windowSizeGlobal"].getDoubleValue(), 150.0);
    EXPECT_EQ (values["stfuOnLoadGlobal"], "0");

    EXPECT_DOUBLE_EQ (AppSettings::readWindowSize(), 150.0);
    EXPECT_FALSE (AppSettings::readStfuOnLoad());

    ASSERT_TRUE (AppSettings::save (100.0, true));
    EXPECT_DOUBLE_EQ (AppSettings::readWindowSize(), 100.0);
    EXPECT_TRUE (AppSettings::readStfuOnLoad());
}

TEST (AppSettings, the_settings_file_sits_beside_redirected_presets_without_being_listed)
{
    ScopedPresetDir dir;
    ASSERT_TRUE (AppSettings::save (150.0, false));
    EXPECT_TRUE (dir.file ("Quorvel.settings").existsAsFile());
    EXPECT_EQ (PresetManager::presetsDir(), dir.folder);

    QuorvelAudioProcessor p;
    EXPECT_EQ (p.presetManager.getNames(), juce::StringArray ("Init"));
}

TEST (AppSettings, without_a_redirect_both_folders_live_under_the_user_application_data)
{
    // The text is copied because changing the environment can invalidate the pointer from getenv.
    const auto* current = std::getenv ("QUORVEL_PRESET_DIR");
    const std::string saved = current != nullptr ? current : "";

    // On macOS JUCE returns the Library folder here, hence the extra level.
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
#if JUCE_MAC
                              .getChildFile ("Application Support")
#endif
                              .getChildFile ("Kelvo")
                              .getChildFile ("Quorvel");

    for (const bool unset : { true, false })
    {
        SCOPED_TRACE (unset ? "unset" : "empty");
        if (unset)
            unsetenv ("QUORVEL_PRESET_DIR");
        else
            setenv ("QUORVEL_PRESET_DIR", "", 1);

        // Only paths are computed here: nothing may be created in the real home folder.
        EXPECT_EQ (AppSettings::directory(), expected);
        EXPECT_EQ (AppSettings::settingsFile(), expected.getChildFile ("Quorvel.settings"));
        EXPECT_EQ (PresetManager::presetsDir(), expected.getChildFile ("Presets"));
    }

    // The environment belongs to the whole process, so later tests need the redirect back. A
    // variable that was unset returns as empty, which the loop shows to give the same paths.
    setenv ("QUORVEL_PRESET_DIR", saved.c_str(), 1);
}
