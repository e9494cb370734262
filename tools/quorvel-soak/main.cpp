#include "SoakTool.h"
#include "StandardStream.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // This thread is the message thread: the processor's timers and parameter state need one.
    juce::ScopedJuceInitialiser_GUI juce;

    std::vector<std::string> args (argv + 1, argv + argc);
    StandardStream out (stdout), err (stderr);
    return SoakTool::run (args, out, err, STDERR_FILENO);
}
