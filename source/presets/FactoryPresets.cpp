/*
 * Unpacks the presets compiled into the binary and copies the absent ones into the preset folder.
 * The recorded set number decides whether a start copies at all; a direct call to writeMissing
 * skips that check.
 */
#include "presets/FactoryPresets.h"

#include "presets/AppSettings.h"
#include "presets/AtomicFileWriter.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"

#include <FactoryPresetData.h>

namespace FactoryPresets
{
std::vector<Preset> all()
{
    std::vector<Preset> presets;

    for (int i = 0; i < FactoryPresetData::namedResourceListSize; ++i)
    {
        const juce::String fileName { juce::CharPointer_UTF8 (FactoryPresetData::originalFilenames[i]) };

        // The length cut below relies on this test: "Warm.quorvel" loses the eight characters of
        // ".quorvel" and becomes "Warm".
        if (! fileName.endsWith (PresetFile::extension))
            continue;

        int size = 0;
        const auto* bytes = FactoryPresetData::getNamedResource (FactoryPresetData::namedResourceList[i], size);
        presets.push_back ({ fileName.dropLastCharacters ((int) std::strlen (PresetFile::extension)), juce::MemoryBlock (bytes, (size_t) size) });
    }

    return presets;
}

juce::StringArray writeMissing()
{
    juce::StringArray written;
    PresetFolder::directory().createDirectory();

    for (const auto& preset : all())
    {
        // Whatever holds the name, even a file that is no preset, is the user's.
        const auto file = PresetFolder::pathFor (preset.name);

        if (file.exists())
            continue;

        const auto ok = writeFileAtomically (file, [&preset] (juce::OutputStream& out) {
            return out.write (preset.data.getData(), preset.data.getSize());
        });

        // A preset that failed to write is left out, so an empty result tells
        // restoreFactoryPresets that the folder did not change.
        if (ok)
            written.add (preset.name);
    }

    return written;
}

void installIfNew()
{
    // With setVersion 1, a recorded 0 installs, while 1 or a higher number returns here.
    if (AppSettings::readFactoryPresetsInstalled() >= setVersion)
        return;

    writeMissing();
    AppSettings::saveFactoryPresetsInstalled (setVersion);
}
} // namespace FactoryPresets
