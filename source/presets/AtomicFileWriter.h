#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writes a file through a hidden temporary sibling that replaces the target only once every
// byte has reached the disk, so a failed or interrupted write leaves the old file as it was.
// writeContent returns false to abandon the write. Returns true when the target was replaced.
bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);
