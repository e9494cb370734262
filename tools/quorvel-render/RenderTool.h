#pragma once

#include <juce_core/juce_core.h>

// The whole of quorvel-render behind main(), so tests can run it with argument lists.
namespace RenderTool
{
enum ExitCode
{
    success = 0,
    failed = 1,   // a file could not be read or written
    badUsage = 2, // bad arguments, unknown parameters, bad values
};

// args excludes the program name. Summary and listings go to `out`, errors and progress to `err`.
// progressOnOneLine redraws the progress in place (for a terminal) instead of one line per step.
int run (const juce::StringArray& args, const juce::File& workingDirectory,
         juce::OutputStream& out, juce::OutputStream& err, bool progressOnOneLine = false);
} // namespace RenderTool
