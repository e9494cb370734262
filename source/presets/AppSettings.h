#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Preferences shared by every instance on the machine. Nothing is cached: each read opens the
// file anew and each write saves at once, so all instances see the latest values.
namespace AppSettings
{
constexpr double defaultWindowSize = 100.0;
constexpr bool defaultStfuOnLoad = true;

// The folder named by QUORVEL_PRESET_DIR, or an invalid File when the variable is unset or empty.
juce::File overrideFolder();

// The per-user Kelvo/Quorvel folder under the application-data directory (inside
// "Application Support" on macOS), whatever QUORVEL_PRESET_DIR says.
juce::File userFolder();

// Where the settings file lives: overrideFolder() when set, else userFolder().
juce::File directory();

// directory() + "Quorvel.settings".
juce::File settingsFile();

juce::PropertiesFile::Options options();

// Creates the folder and loads the file. A file JUCE's parser cannot be trusted with (oversized,
// malformed UTF-8, deeply nested) is not read: the result then holds no values and is not
// attached to a file, so every read gives its default.
std::unique_ptr<juce::PropertiesFile> open();

// Writes both keys together and saves at once. Returns false when the file could not be written.
bool save (double windowSize, bool stfuOnLoad);

double readWindowSize();
bool readStfuOnLoad();

// The factory preset set recorded as installed: 0 when the file names none (a first start, or a
// file written before factory presets existed).
int readFactoryPresetsInstalled();

// Records the factory preset set installed, keeping every other key. False when not written.
bool saveFactoryPresetsInstalled (int setVersion);
} // namespace AppSettings
