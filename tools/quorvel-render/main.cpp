#include "CommandLineJuce.h"
#include "RenderTool.h"
#include "StandardStream.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The processor's timers and parameter state need a message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (CommandLineJuce::fromUtf8 (argv[i]));

    StandardStream out (stdout), err (stderr);
    return RenderTool::run (args, juce::File::getCurrentWorkingDirectory(), out, err, isatty (STDERR_FILENO) != 0);
}
