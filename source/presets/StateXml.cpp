#include "presets/StateXml.h"

#include <cstring>

namespace StateXml
{
namespace
{
bool isContinuationByte (unsigned char c) noexcept { return (c & 0xc0) == 0x80; }

// Strict UTF-8 (no overlong forms, nothing above U+10FFFF). Surrogate code points are let
// through: JUCE strings can hold them and its writer encodes them as three bytes.
bool isValidUtf8 (const unsigned char* text, size_t numBytes) noexcept
{
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        uint32_t codePoint = 0;
        uint32_t minimum = 0;

        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; codePoint = lead & 0x1fu; minimum = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; codePoint = lead & 0x0fu; minimum = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; codePoint = lead & 0x07u; minimum = 0x10000; }
        else return false;

        if (numBytes - i - 1 < extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = text[i + k];

            if (! isContinuationByte (next))
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < minimum || codePoint > 0x10ffff)
            return false;

        i += extra + 1;
    }

    return true;
}

bool startsWith (const char* p, const char* end, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);
    return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
}

bool startsWithIgnoringCase (const char* p, const char* end, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);

    if ((size_t) (end - p) < length)
        return false;

    for (size_t i = 0; i < length; ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) p[i]) != (juce::juce_wchar) prefix[i])
            return false;

    return true;
}

// Position just past the first occurrence of marker at or after p, or nullptr.
const char* skipPast (const char* p, const char* end, const char* marker) noexcept
{
    const auto length = std::strlen (marker);

    for (; (size_t) (end - p) >= length; ++p)
        if (std::memcmp (p, marker, length) == 0)
            return p + length;

    return nullptr;
}

bool isDigit (char c) noexcept    { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) noexcept { return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c) >= 0; }

// Length of the entity reference at p (which points at '&'), or 0 when it is not one of the
// forms JUCE both writes and parses without looking anything up. Anything else could make
// JUCE's parser consume text differently from the depth scan below.
size_t entityLength (const char* p, const char* end) noexcept
{
    for (auto* name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        if (startsWithIgnoringCase (p, end, name))
            return std::strlen (name);

    if (! startsWith (p, end, "&#"))
        return 0;

    const bool hex = end - p > 2 && (p[2] == 'x' || p[2] == 'X');
    const auto* digits = p + (hex ? 3 : 2);
    const size_t maxDigits = hex ? 8 : 12; // the most JUCE reads before it gives up
    uint64_t value = 0;
    size_t count = 0;

    for (auto* q = digits; q < end; ++q)
    {
        if (*q == ';')
        {
            if (count == 0 || value > 0x10ffff)
                return 0;

            return (size_t) (q - p) + 1;
        }

        if (++count > maxDigits || ! (hex ? isHexDigit (*q) : isDigit (*q)))
            return 0;

        value = hex ? value * 16 + (uint64_t) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *q)
                    : value * 10 + (uint64_t) (*q - '0');
    }

    return 0;
}

// Follows the element structure the way JUCE's XmlDocument does and reports whether the
// nesting stays within maxDepth. The scan may over-count (it never under-counts), and it
// refuses constructs that JUCE would treat differently: DTDs, other '<!' forms, unusual entities.
bool isShallowAndPlain (const char* p, const char* end) noexcept
{
    int depth = 0;

    while (p < end)
    {
        const auto c = *p;

        if (c == '&')
        {
            const auto length = entityLength (p, end);

            if (length == 0)
                return false;

            p += length;
            continue;
        }

        if (c != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            if ((p = skipPast (p + 4, end, "-->")) == nullptr)
                return true; // unterminated: JUCE stops here too
            continue;
        }

        if (startsWith (p, end, "<![CDATA["))
        {
            if ((p = skipPast (p + 9, end, "]]>")) == nullptr)
                return true;
            continue;
        }

        if (startsWith (p, end, "<?"))
        {
            if ((p = skipPast (p + 2, end, "?>")) == nullptr)
                return true;
            continue;
        }

        if (startsWith (p, end, "<!"))
            return false; // DOCTYPE, ENTITY and the like

        if (startsWith (p, end, "</"))
        {
            --depth;
            if ((p = skipPast (p + 2, end, ">")) == nullptr)
                return true;
            continue;
        }

        // An opening tag: walk its attributes up to '>' or '/>'.
        if (++depth > maxDepth)
            return false;

        ++p;

        for (;;)
        {
            if (p >= end)
                return true;

            const auto t = *p;

            if (t == '"' || t == '\'')
            {
                ++p;

                while (p < end && *p != t)
                {
                    if (*p == '&')
                    {
                        const auto length = entityLength (p, end);

                        if (length == 0)
                            return false;

                        p += length;
                    }
                    else
                    {
                        ++p;
                    }
                }

                if (p >= end)
                    return true;

                ++p;
                continue;
            }

            if (t == '/' && end - p > 1 && p[1] == '>')
            {
                --depth;
                p += 2;
                break;
            }

            if (t == '>')
            {
                ++p;
                break;
            }

            if (t == '<')
            {
                if (startsWith (p, end, "<!--"))
                {
                    if ((p = skipPast (p + 4, end, "-->")) == nullptr)
                        return true;
                    continue;
                }

                if (startsWith (p, end, "<?"))
                {
                    if ((p = skipPast (p + 2, end, "?>")) == nullptr)
                        return true;
                    continue;
                }

                return false;
            }

            if (t == '&')
                return false;

            ++p;
        }
    }

    return true;
}

size_t textLength (const char* data, size_t numBytes) noexcept
{
    if (const auto* zero = std::memchr (data, 0, numBytes))
        return (size_t) (static_cast<const char*> (zero) - data);

    return numBytes;
}

constexpr unsigned char byteOrderMark[] { 0xef, 0xbb, 0xbf };

bool loadText (const juce::File& file, juce::MemoryBlock& block)
{
    const auto size = file.getSize();

    // A byte-order mark and a terminator may come on top of the text itself.
    if (! file.existsAsFile() || size <= 0 || (juce::uint64) size > maxTextBytes + sizeof (byteOrderMark) + 1)
        return false;

    return file.loadFileAsData (block);
}

void textWithoutByteOrderMark (const juce::MemoryBlock& block, const char*& text, size_t& length)
{
    text = static_cast<const char*> (block.getData());
    length = block.getSize();

    if (length >= sizeof (byteOrderMark) && std::memcmp (text, byteOrderMark, sizeof (byteOrderMark)) == 0)
    {
        text += sizeof (byteOrderMark);
        length -= sizeof (byteOrderMark);
    }
}
} // namespace

bool isSafeToParse (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes > maxTextBytes)
        return false;

    return isValidUtf8 (reinterpret_cast<const unsigned char*> (text), numBytes)
        && isShallowAndPlain (text, text + numBytes);
}

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    const auto* text = static_cast<const char*> (data);
    const auto length = textLength (text, numBytes);

    if (length == 0 || ! isSafeToParse (text, length))
        return {};

    // Validated above, so the explicit-length constructor cannot read past the end.
    return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    juce::MemoryBlock block;

    if (! loadText (file, block))
        return {};

    const char* text = nullptr;
    size_t length = 0;
    textWithoutByteOrderMark (block, text, length);
    return parse (text, length);
}

bool isFileSafeToParse (const juce::File& file)
{
    juce::MemoryBlock block;

    if (! loadText (file, block))
        return false;

    const char* text = nullptr;
    size_t length = 0;
    textWithoutByteOrderMark (block, text, length);
    return isSafeToParse (text, textLength (text, length));
}
} // namespace StateXml
