/*
 * Finds, reads and writes the settings file that the plugin's instances share. Each read or save
 * starts with open(), which loads the file afresh or, if it cannot be parsed, gives an empty set
 * with no file attached. Saves change their own keys in that set and pass it to saveNow(), which
 * tells the two cases apart by the missing file.
 */
#include "presets/AppSettings.h"

#include "presets/StateXml.h"
#include "vocabulary/StateIds.h"

#include <cmath>

namespace AppSettings
{
namespace
{
const char* const companyFolder = "Kelvo";
const char* const productFolder = "Quorvel";
} // namespace

juce::File overrideFolder()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("QUORVEL_PRESET_DIR", {});

    if (value.isEmpty())
        return {};

    // Resolved like JUCE's File constructor would, without its assertion on relative paths.
    return juce::File::getCurrentWorkingDirectory().getChildFile (value);
}

juce::File userFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

#if JUCE_MAC
    // On macOS JUCE returns the Library folder itself, one level above where application data
    // belongs.
    base = base.getChildFile ("Application Support");
#endif

    return base.getChildFile (companyFolder).getChildFile (productFolder);
}

juce::File directory()
{
    const auto folder = overrideFolder();
    return folder != juce::File() ? folder : userFolder();
}

juce::File settingsFile()
{
    return directory().getChildFile ("Quorvel.settings");
}

// open() passes an explicit file, so the name, suffix and folders given here do not decide where
// the settings live; settingsFile() does.
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Quorvel";
    o.filenameSuffix = ".settings";
    o.folderName = juce::String (companyFolder) + "/" + productFolder;
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.commonToAllUsers = false;
    o.processLock = nullptr;
    o.millisecondsBeforeSaving = 3000;
    return o;
}

std::unique_ptr<juce::PropertiesFile> open()
{
    directory().createDirectory();

    const auto file = settingsFile();

    // A file that does not exist yet passes this test and stays attached, so the first save
    // creates it.
    if (file.exists() && ! StateXml::isFileSafeToParse (file))
        return std::make_unique<juce::PropertiesFile> (juce::File(), options());

    return std::make_unique<juce::PropertiesFile> (file, options());
}

namespace
{
bool saveNow (juce::PropertiesFile& props)
{
    // An unreadable file is replaced by one holding just the values set.
    if (props.getFile() == juce::File())
        return props.createXml (StateIds::settingsRoot.toString())->writeTo (settingsFile());

    return props.saveIfNeeded();
}
} // namespace

bool save (double windowSize, bool stfuOnLoad)
{
    // Loading first keeps the other keys, such as the installed factory set, when the file is
    // rewritten.
    auto props = open();
    props->setValue (StateIds::windowSize, windowSize);
    props->setValue (StateIds::stfuOnLoad, stfuOnLoad);
    return saveNow (*props);
}

double readWindowSize()
{
    // A hand-edited "nan" or "inf" must not reach the editor's size.
    const auto value = open()->getDoubleValue (StateIds::windowSize, defaultWindowSize);
    return std::isfinite (value) ? value : defaultWindowSize;
}

bool readStfuOnLoad()
{
    return open()->getBoolValue (StateIds::stfuOnLoad, defaultStfuOnLoad);
}

int readFactoryPresetsInstalled()
{
    // A negative number in the file, say -3, reads as 0, the same as no record.
    return juce::jmax (0, open()->getIntValue (StateIds::factoryPresetsInstalled, 0));
}

bool saveFactoryPresetsInstalled (int setVersion)
{
    auto props = open();
    props->setValue (StateIds::factoryPresetsInstalled, setVersion);
    return saveNow (*props);
}
} // namespace AppSettings
