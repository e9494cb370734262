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
// text with every byte that does not begin a well-formed UTF-8 sequence (a stray continuation
// byte, an overlong form, a surrogate, a cut-off sequence) replaced by U+FFFD.
inline std::string validUtf8 (const std::string& text)
{
    std::string valid;
    valid.reserve (text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());
    const auto size = text.size();

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf; // the second byte's range
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }

        bool wellFormed = length > 0 && i + length <= size;
        for (size_t k = 1; wellFormed && k < length; ++k)
            wellFormed = k == 1 ? (bytes[i + k] >= low && bytes[i + k] <= high) : (bytes[i + k] >= 0x80 && bytes[i + k] <= 0xbf);

        if (wellFormed)
        {
            valid.append (text, i, length);
            i += length;
        }
        else
        {
            valid += "\xef\xbf\xbd";
            ++i;
        }
    }

    return valid;
}

// The parser's strings are UTF-8, as argv normally is; but argv is only bytes (a file name need
// not be UTF-8), and a juce::String holding malformed UTF-8 is read past its end or loops forever.
inline juce::String fromUtf8 (const std::string& text)
{
    const auto valid = validUtf8 (text);
    return juce::String::fromUTF8 (valid.data(), (int) valid.size());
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

// The same for an option with several values.
inline CommandLine::ValuesHandler valuesHandler (std::function<juce::String (const juce::StringArray& values)> check)
{
    return [check = std::move (check)] (const std::vector<std::string>& values) {
        juce::StringArray texts;
        for (const auto& value : values)
            texts.add (fromUtf8 (value));
        return check (texts).toStdString();
    };
}
} // namespace CommandLineJuce
