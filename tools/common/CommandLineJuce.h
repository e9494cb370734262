#pragma once

// The edge between the plain-C++ command-line parser and tools written with JUCE strings.
// Header-only, so the parser's library itself needs no JUCE.

#include "CommandLine.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace CommandLineJuce
{
// The parser's strings are UTF-8, as argv is.
inline juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

inline std::vector<std::string> toUtf8 (const juce::StringArray& args)
{
    std::vector<std::string> utf8;
    for (const auto& arg : args)
        utf8.push_back (arg.toStdString());
    return utf8;
}

// A check written on juce::String, as a parser handler: value in, error line out (empty: good).
inline CommandLine::Handler handler (std::function<juce::String (const juce::String& value)> check)
{
    return [check = std::move (check)] (const std::string& value) { return check (fromUtf8 (value)).toStdString(); };
}
} // namespace CommandLineJuce
