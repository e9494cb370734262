#include <juce_events/juce_events.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // The processor's timers and parameter state need a message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    // Keep the processor's preset library out of the user's folders.
    const auto scratch = juce::File::createTempFile ("quorvel-bench");
    scratch.createDirectory();
    setenv ("QUORVEL_PRESET_DIR", scratch.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    scratch.deleteRecursively();
    return 0;
}
