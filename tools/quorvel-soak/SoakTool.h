#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// The whole of quorvel-soak behind main().
namespace SoakTool
{
enum ExitCode
{
    clean = 0,
    violation = 1, // a check failed
    badUsage = 2,
};

// args excludes the program name. Progress and the summary go to `out`, errors and violations to `err`;
// a violation's stack trace goes to errorDescriptor.
int run (const std::vector<std::string>& args, juce::OutputStream& out, juce::OutputStream& err, int errorDescriptor);
} // namespace SoakTool
