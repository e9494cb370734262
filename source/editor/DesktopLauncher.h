#pragma once

#include <juce_core/juce_core.h>

// Hands a folder or a web address to the desktop's default handler (file browser, web browser).
namespace DesktopLauncher
{
// On Linux JUCE's openDocument passes the target to a shell inside double quotes, where "$(...)"
// or a quote would run as a command, so there xdg-open gets it as its own argument instead.
// Returns false when no handler could be started.
bool open (const juce::String& target);

// Creates folder when it is missing and shows it in the file browser. Returns false when it is
// not a folder even then (a file stands in its way) or no handler could be started.
bool revealFolder (const juce::File& folder);
} // namespace DesktopLauncher
