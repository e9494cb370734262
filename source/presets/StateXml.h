#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Parsing of XML that comes from outside the process: host blobs, preset files, the settings file.
// JUCE's parser trusts its input: it recurses once per nesting level, expands DTD entities (reading
// files they name) and decodes malformed UTF-8 past the end of its buffer. Everything is therefore
// checked before JUCE sees it; whatever fails a check is treated as text that does not parse.
namespace StateXml
{
// A saved state is a few kilobytes; anything far larger is not one of ours.
constexpr size_t maxTextBytes = 1 << 20;

// States nest two levels, presets three; the margin leaves room for future children.
constexpr int maxDepth = 32;

// True when the UTF-8 text is valid UTF-8, within maxTextBytes, free of DTDs and non-standard
// entities, and nests no deeper than maxDepth. numBytes covers the text only (no terminator).
bool isSafeToParse (const char* text, size_t numBytes);

// The document element of the text, which ends at numBytes or at the first zero byte, whichever
// comes first. nullptr when the text is empty, unsafe or not XML.
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

// Same for a whole file; a leading UTF-8 byte-order mark is skipped. Oversized files are not read.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

// The file holds text parse() would accept (a missing file counts as unsafe).
bool isFileSafeToParse (const juce::File& file);
} // namespace StateXml
