#include "presets/StateXml.h"

// Debian's expat is built with DTD support, but its header declares the billion-laughs limits
// only to includers that say so.
#ifndef XML_DTD
    #define XML_DTD 1
#endif
#include <expat.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace StateXml
{
namespace
{
struct ParserDeleter
{
    void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
};

using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// Turns expat's events into the tree juce::XmlDocument builds from the same text: whitespace-only
// text between elements dropped, text joined across comments, each CDATA section a text element
// of its own, attributes in document order. With building off it only checks the limits.
class TreeReader
{
public:
    TreeReader (XML_Parser p, bool shouldBuild) : parser (p), building (shouldBuild)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);

        // No DTD is ever read: the first sign of one ends the parse, so no entity can be declared
        // and nothing outside the text is loaded.
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetExternalEntityRefHandler (parser, externalEntity);
        XML_SetSkippedEntityHandler (parser, skippedEntity);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
        XML_SetBillionLaughsAttackProtectionMaximumAmplification (parser, 100.0f);
        XML_SetBillionLaughsAttackProtectionActivationThreshold (parser, maxTextBytes);
#endif
    }

    // True when expat read the text up to the end of its document element and no limit was hit.
    bool read (const char* text, size_t numBytes)
    {
        const auto status = XML_Parse (parser, text, (int) numBytes, XML_TRUE);

        if (refused || open.size() > 0 || ! rootClosed)
            return false;

        // Closing the document element stops the parser, so what follows is never read.
        return status == XML_STATUS_OK || XML_GetErrorCode (parser) == XML_ERROR_ABORTED;
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return std::move (root); }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    XML_Parser parser;
    const bool building;
    bool refused = false;
    bool rootClosed = false;
    std::vector<OpenElement> open;
    std::string pendingText;
    std::unique_ptr<juce::XmlElement> root;

    static TreeReader& of (void* userData) { return *static_cast<TreeReader*> (userData); }

    void refuse() noexcept
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    // Exceptions must not unwind through expat's C frames.
    template <typename Handler>
    static void guarded (void* userData, Handler&& handler) noexcept
    {
        auto& reader = of (userData);

        if (reader.refused)
            return;

        try
        {
            handler (reader);
        }
        catch (...)
        {
            reader.refuse();
        }
    }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        if (building && ! open.empty())
            open.back().children.push_back (std::move (child));
    }

    // JUCE keeps a run of text only when it holds more than whitespace.
    void flushText()
    {
        if (pendingText.empty())
            return;

        if (building)
        {
            const auto content = juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size());

            if (content.containsNonWhitespaceChars())
                addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
        }

        pendingText.clear();
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        guarded (userData, [name, attributes] (TreeReader& reader) {
            reader.flushText();

            if ((int) reader.open.size() >= maxDepth)
                return reader.refuse();

            int count = 0;

            while (attributes[2 * count] != nullptr)
                if (++count > maxAttributes)
                    return reader.refuse();

            std::unique_ptr<juce::XmlElement> element;

            if (reader.building)
            {
                element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

                for (int i = 0; i < count; ++i)
                    element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[2 * i])),
                                           juce::String::fromUTF8 (attributes[2 * i + 1]));
            }

            reader.open.push_back ({ std::move (element), {} });
        });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        guarded (userData, [] (TreeReader& reader) {
            reader.flushText();

            auto closed = std::move (reader.open.back());
            reader.open.pop_back();

            // Adding a child walks the ones before it; prepending in reverse does not.
            if (reader.building)
                for (auto it = closed.children.rbegin(); it != closed.children.rend(); ++it)
                    closed.element->prependChildElement (it->release());

            if (! reader.open.empty())
            {
                reader.addChild (std::move (closed.element));
                return;
            }

            reader.root = std::move (closed.element);
            reader.rootClosed = true;
            XML_StopParser (reader.parser, XML_FALSE);
        });
    }

    static void XMLCALL characters (void* userData, const XML_Char* s, int length)
    {
        guarded (userData, [s, length] (TreeReader& reader) {
            if (! reader.open.empty())
                reader.pendingText.append (s, (size_t) length);
        });
    }

    static void XMLCALL startCdata (void* userData)
    {
        guarded (userData, [] (TreeReader& reader) {
            reader.flushText();
        });
    }

    // Kept even when empty or blank, as JUCE does.
    static void XMLCALL endCdata (void* userData)
    {
        guarded (userData, [] (TreeReader& reader) {
            if (reader.building)
                reader.addChild (std::unique_ptr<juce::XmlElement> (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (reader.pendingText.data(), (int) reader.pendingText.size()))));

            reader.pendingText.clear();
        });
    }

    // Before the document element JUCE skips them; inside it, its parser loops forever on one
    // followed by text, and the settings file still goes through that parser.
    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        guarded (userData, [] (TreeReader& reader) {
            if (! reader.open.empty())
                reader.refuse();
        });
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                           const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }

    static int XMLCALL externalEntity (XML_Parser p, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        // Called with the parser itself as its argument, not the user data.
        of (XML_GetUserData (p)).refuse();
        return XML_STATUS_ERROR;
    }

    static void XMLCALL skippedEntity (void* userData, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    JUCE_DECLARE_NON_COPYABLE (TreeReader)
};

// Reads exactly numBytes; the tree only when asked for.
bool read (const char* text, size_t numBytes, std::unique_ptr<juce::XmlElement>* tree)
{
    if (text == nullptr || numBytes == 0 || numBytes > maxTextBytes)
        return false;

    // JUCE's parser lets blank lines come before the XML declaration; expat does not.
    while (numBytes > 0 && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n'))
    {
        ++text;
        --numBytes;
    }

    // The encoding is fixed to UTF-8 whatever the declaration says, as JUCE reads it.
    Parser parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return false;

    TreeReader reader (parser.get(), tree != nullptr);

    if (! reader.read (text, numBytes))
        return false;

    if (tree != nullptr)
        *tree = reader.takeRoot();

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
    return read (text, numBytes, nullptr);
}

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    const auto* text = static_cast<const char*> (data);
    std::unique_ptr<juce::XmlElement> tree;

    if (! read (text, textLength (text, numBytes), &tree))
        return {};

    return tree;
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
