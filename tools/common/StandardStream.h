#pragma once

// juce::OutputStream over a C stream, so a tool's text goes to stdout and stderr. Header-only,
// like CommandLineJuce.h.

#include <juce_core/juce_core.h>

#include <cstdio>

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
