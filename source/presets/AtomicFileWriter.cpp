#include "presets/AtomicFileWriter.h"

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    const auto folder = target.getParentDirectory();

    if (target == juce::File() || target.isDirectory() || ! folder.createDirectory())
        return false;

    // Hidden and without the target's extension, so a leftover never shows up in a folder scan;
    // the random part keeps two instances saving at once apart.
    const auto tempName = "." + target.getFileName() + "-"
                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    juce::TemporaryFile temp (target, folder.getNonexistentChildFile (tempName, ".tmp", false));

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return false;

        if (! writeContent (out))
            return false;

        out.flush(); // also syncs the file to disk

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}
