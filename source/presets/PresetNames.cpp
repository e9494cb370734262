#include "presets/PresetNames.h"

namespace PresetNames
{
juce::String legalName (const juce::String& typed)
{
    // Control characters cannot be carried by the XML a saved state is read back from.
    juce::String printable;
    for (auto c : typed)
        if (c >= 0x20 && c != 0x7f)
            printable += c;

    return juce::File::createLegalFileName (printable.trim()).trim();
}

juce::String firstFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken)
{
    if (! isTaken (name))
        return name;

    for (int k = 2; k <= maxNameSuffix; ++k)
        if (const auto candidate = name + " " + juce::String (k); ! isTaken (candidate))
            return candidate;

    return {};
}
} // namespace PresetNames
