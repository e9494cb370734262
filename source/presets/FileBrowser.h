#pragma once

#include <juce_core/juce_core.h>

// Shows folder in the desktop's file browser. Returns false when no browser could be started.
bool showInFileBrowser (const juce::File& folder);
