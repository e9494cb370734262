#include "CommandLineJuce.h"
#include "RenderTool.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

namespace
{
// juce::OutputStream over a C stream, so the tool's text goes to stdout and stderr.
class StandardStream final : public juce::OutputStream
{
public:
    explicit StandardStream (std::FILE* f) : file (f) {}

    void flush() override { std::fflush (file); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        position += (juce::int64) numBytes;
        return std::fwrite (data, 1, numBytes, file) == numBytes;
    }

private:
    std::FILE* file;
    juce::int64 position = 0;
};
} // namespace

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
