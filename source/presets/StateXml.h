#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Parsing of XML that comes from outside the process: host blobs, preset files, the settings file.
// JUCE's parser trusts its input: it recurses once per nesting level, expands DTD entities (reading
// files they name) and decodes malformed UTF-8 past the end of its buffer. Untrusted text is read
// by expat instead, which builds the same element tree JUCE's parser would; whatever expat refuses,
// or breaks a limit below, is treated as text that does not parse.
namespace StateXml
{
// A saved state is a few kilobytes; anything far larger is not one of ours.
constexpr size_t maxTextBytes = 1 << 20;

// States nest two levels, presets three; the margin leaves room for future children.
constexpr int maxDepth = 32;

// Our elements carry a handful of attributes. Adding one to a juce::XmlElement walks the ones it
// already has, so without a limit a single element with many could stall a load for seconds.
constexpr int maxAttributes = 1024;

// True when parse() would take these numBytes as they stand: within maxTextBytes, valid UTF-8,
// well-formed XML up to the end of its document element (as in JUCE, anything after that is not
// read), no DTD, no entities but the five standard ones and character references, no processing
// instruction inside the document element, and within maxDepth and maxAttributes.
bool isSafeToParse (const char* text, size_t numBytes);

// The document element of the text, which ends at numBytes or at the first zero byte, whichever
// comes first. nullptr when the text is empty, unsafe or not XML.
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

// Same for a whole file; a leading UTF-8 byte-order mark is skipped. Oversized files are not read.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

// The file holds text parse() would accept (a missing file counts as unsafe). The settings file
// is still read by JUCE's own parser once this holds, which is why a processing instruction inside
// the document element is refused: JUCE's parser loops forever on one followed by text.
bool isFileSafeToParse (const juce::File& file);
} // namespace StateXml
