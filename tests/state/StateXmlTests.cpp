/*
 * Checks StateXml from two sides: valid documents must give the tree JUCE's own parser builds from
 * the same bytes, and a table of limits, broken markup and DTDs must get a fixed verdict. Trees
 * are compared as text made by describe, so a mismatch is readable in the failure message. In both
 * of these tests each document goes through the in-memory calls and then, written to disk, through
 * the file calls. A test that builds a processor or writes files declares its ScopedPresetDir
 * first, so that the folder is in place by then.
 */
#include "presets/AppSettings.h"
#include "presets/StateXml.h"
#include "state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace StateTest;

namespace
{
std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

std::string bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

std::string quoted (const juce::String& text)
{
    // JSON quoting escapes quotes, line ends and control characters, so text can't be mistaken for
    // describe's own brackets and a carriage return stays visible in a failure message.
    return juce::JSON::toString (juce::var (text)).toStdString();
}

// Everything that tells two trees apart, text elements included: ["x"]["y"] is not ["xy"].
std::string describe (const juce::XmlElement* element)
{
    // A refused document gets a description no element can produce, since those start with an
    // angle or square bracket.
    if (element == nullptr)
        return "(nothing)";

    if (element->isTextElement())
        return "[" + quoted (element->getText()) + "]";

    auto result = "<" + element->getTagName().toStdString();

    // Attributes are listed in stored order, so the same attributes in another order count as a
    // difference.
    for (int i = 0; i < element->getNumAttributes(); ++i)
        result += " " + element->getAttributeName (i).toStdString() + "=" + quoted (element->getAttributeValue (i));

    result += ">";

    for (auto* child : element->getChildIterator())
        result += describe (child);

    return result + "</" + element->getTagName().toStdString() + ">";
}

// Every level opens before the first one closes: depth 3 gives three start tags, then three end
// tags.
std::string nested (int depth)
{
    return repeated ("<d>", depth) + repeated ("</d>", depth);
}

// Numbered names keep the attributes distinct: a count of 2 gives a0 and a1. Repeated names would
// be refused as duplicates, whatever the limit.
std::string withAttributes (int count)
{
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return text + "/>";
}

// A document of exactly the given size.
std::string ofSize (size_t bytes)
{
    // The two tags take 3 + 4 = 7 bytes and the filler takes the rest, so 10 bytes hold three x's.
    // The size must be at least 7, because the unsigned subtraction wraps below that.
    return "<a>" + std::string (bytes - 7, 'x') + "</a>";
}

std::string savedState()
{
    QuorvelAudioProcessor p;
    // The fixed seed gives the same parameter and step values on each run, so a failure can be
    // repeated.
    juce::Random random (7);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (random.nextFloat());
    setSlot (p, "size_lfo1_enabled", true);
    setSlot (p, "size_lfo1_depth", 0.8);
    // nextDouble lies between 0 and just under 1, which is stretched here to -1 to just under 1:
    // 0.75 becomes 0.5.
    for (int step = 0; step < 16; ++step)
        setStep (p, 2, step, random.nextDouble() * 2.0 - 1.0);
    p.apvts.state.setProperty ("uiScalePercent", 125.0, nullptr);
    p.apvts.state.setProperty ("currentPreset", "Init", nullptr);

    // The blob is a header, the text and a terminator.
    const auto blob = stateOf (p);
    // The header is two 4-byte integers and the terminator one byte, so the text starts at 8 and
    // is 9 bytes shorter than the blob: 109 bytes yield 100.
    const auto* bytes = static_cast<const char*> (blob.getData());
    return { bytes + 8, blob.getSize() - 9 };
}

// What JUCE's writer makes of strings holding every character it escapes.
std::string writtenStrings()
{
    // fromUTF8 is needed because juce::String's plain char constructor is meant for ASCII. The
    // last three symbols take two, three and four bytes, so each multi-byte length is covered.
    const juce::String awkward = juce::String::fromUTF8 ("quote\" apostrophe' <less> & amp\ttab\nnewline\r\nreturn "
                                                         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
    juce::XmlElement root ("PARAMETERS");
    root.setAttribute ("currentPreset", awkward);
    root.setAttribute ("empty", juce::String());
    root.setAttribute ("blank", "   ");
    auto* child = root.createNewChildElement ("NOTE");
    child->addTextElement (awkward);
    root.createNewChildElement ("PARAM")->setAttribute ("id", "drive");
    return bytesOf (root.toString());
}

struct Document
{
    const char* name;
    std::string text;
};
} // namespace

TEST (StateXml, reads_every_valid_document_into_the_tree_juce_builds_from_it)
{
    // Declared first so that savedState, called while the list is built, already makes its
    // processor in this folder, and so that the folder outlives the processor further down.
    ScopedPresetDir dir;
    std::vector<Document> documents {
        { "a saved state", savedState() },
        { "JUCE's writing of awkward strings", writtenStrings() },
        { "the five entities", "<a t=\"&lt;&gt;&amp;&quot;&apos;\">&lt;b/&gt; &amp; &quot;c&quot; &apos;</a>" },
        { "character references", "<a t=\"&#65;&#x42;&#233;&#x20AC;&#128512;&#10;&#13;&#9;\">&#65;&#x1F600;&#13;&#10;x&#9;</a>" },
        { "text of character references to whitespace only", "<a>&#32;&#10;&#9;<b/>&#13; </a>" },
        { "CDATA sections, empty and blank ones kept", "<a>x<![CDATA[<b/> & &amp;]]>y<![CDATA[]]><![CDATA[  ]]> <![CDATA[z]]></a>" },
        { "comments", "<!-- first --><a><!-- c -->x<!-- c2 -->y <b/> <!-- only --> <c>1</c>z <!---->w</a><!-- last -->" },
        { "processing instructions outside the document element",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<?style href=\"x\"?>\n<a/>\n<?after?>" },
        { "indentation", "<a>\n  <b>  text  </b>\n\t<c/>\n  <d>\n    <e x=\"1\"/>\n  </d>\n</a>\n" },
        { "line ends of all kinds", "<a>\r\n<b>x\r\ny\rz\n</b>\r\n</a>\r\n" },
        { "spacing inside tags", "<a\n  x = \"1\"\n  y\t=\t'2' ><b\n/></a >" },
        { "quotes inside attributes", "<a x=\"it's\" y='say \"hi\"' z='&apos;&quot;'/>" },
        { "text around elements", "<a>one<b/>two<c>three</c>four <d/> </a>" },
        { "raw UTF-8", "<a t=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\">\xc3\xbcn\xc3\xaf"
                       "c\xc3\xb8"
                       "d\xc3\xa9</a>" },
        { "names with punctuation and namespaces", "<n:a xmlns:n=\"urn:x\" n:b=\"1\" c.d-e_f=\"2\"><_x.y-z/></n:a>" },
        { "empty element written out", "<a></a>" },
        { "blank lines before the XML declaration", "\n\n<?xml version=\"1.0\"?><a/>" },
        { "nesting of exactly maxDepth", nested (StateXml::maxDepth) },
        { "exactly maxAttributes", withAttributes (StateXml::maxAttributes) },
        { "many children, in order", "<a>" + repeated ("<b x=\"1\"/>text", 5000) + "</a>" },
        // Not a sound document, but JUCE never reads past the document element either.
        { "content after the document element", "<a>x</a><b/>junk" },
    };

    // The last two documents are files the program writes itself, so the parser is held to real
    // output as well as to handwritten text.
    QuorvelAudioProcessor p;
    ASSERT_TRUE (p.presetManager.saveAs ("Mine"));
    documents.push_back ({ "a preset file", bytesOf (dir.file ("Mine.quorvel")) });

    ASSERT_TRUE (AppSettings::save (120.0, false));
    documents.push_back ({ "the settings file", bytesOf (AppSettings::settingsFile()) });

    const auto file = dir.file ("document.xml");

    for (const auto& [name, text] : documents)
    {
        SCOPED_TRACE (name);

        // JUCE's parser is given only what this file wrote itself.
        const auto expected = describe (juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())).get());
        // If JUCE refused the text, a refusal by StateXml would match it and the comparison below
        // would pass without proving anything.
        ASSERT_NE (expected, describe (nullptr));

        EXPECT_EQ (describe (StateXml::parse (text.data(), text.size()).get()), expected);
        EXPECT_TRUE (StateXml::isSafeToParse (text.data(), text.size()));

        // Files, with and without a byte-order mark.
        for (const auto* prefix : { "", "\xef\xbb\xbf" })
        {
            // The expected tree comes from the text alone, so parseFile has to drop the three mark
            // bytes.
            const auto contents = prefix + text;
            ASSERT_TRUE (file.replaceWithData (contents.data(), contents.size()));
            EXPECT_EQ (describe (StateXml::parseFile (file).get()), expected);
            EXPECT_TRUE (StateXml::isFileSafeToParse (file));
        }
    }
}

TEST (StateXml, accepts_and_refuses_at_the_limits_and_never_reads_a_dtd)
{
    // Each entity from l1 to l9 refers ten times to the one before it, so expanding l9 would give
    // 10^9 copies of "ha", 2 billion bytes, from less than a kilobyte of source.
    const std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"ha\">"
                             + [] {
                                   std::string s;
                                   for (int i = 1; i < 10; ++i)
                                       s += "<!ENTITY l" + std::to_string (i) + " \"" + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
                                   return s;
                               }()
                             + "]><a>&l9;</a>";

    // root carries the verdict as well as the expected tag: null means all four calls must refuse
    // the text, anything else is the name the root element must have.
    struct Case
    {
        const char* name;
        // A std::string built with an explicit length can hold zero bytes, which two of the cases
        // need; built from the literal alone it would end at the first one.
        std::string text;
        const char* root; // nullptr: refused
    };

    // Each limit appears as a pair, the last accepted value and the first refused one, so a shift
    // by one in either direction fails.
    const Case cases[] {
        // Limits.
        { "nesting of exactly maxDepth", nested (StateXml::maxDepth), "d" },
        { "nesting one level past maxDepth", nested (StateXml::maxDepth + 1), nullptr },
        { "exactly maxAttributes", withAttributes (StateXml::maxAttributes), "a" },
        { "one attribute past maxAttributes", withAttributes (StateXml::maxAttributes + 1), nullptr },
        { "exactly maxTextBytes", ofSize (StateXml::maxTextBytes), "a" },
        { "one byte past maxTextBytes", ofSize (StateXml::maxTextBytes + 1), nullptr },

        // Anything of a DTD.
        { "bare DOCTYPE", "<!DOCTYPE a><a/>", nullptr },
        { "DOCTYPE with an internal subset", "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", nullptr },
        { "internal entity declared, unused", "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", nullptr },
        { "internal entity declared and used", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", nullptr },
        { "external DTD", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>", nullptr },
        { "external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>", nullptr },
        { "parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"/etc/passwd\"> %p;]><a/>", nullptr },
        { "billion laughs", laughs, nullptr },

        // Entities and character references beyond the standard ones.
        { "undeclared entity", "<a>&e;</a>", nullptr },
        { "standard entity in capitals", "<a>&AMP;</a>", nullptr },
        { "character reference with a capital X", "<a>&#X41;</a>", nullptr },
        { "character reference to a control character", "<a t=\"&#1;\"/>", nullptr },
        { "character reference to zero", "<a>&#0;</a>", nullptr },
        { "character reference to a surrogate", "<a>&#xD800;</a>", nullptr },
        { "character reference beyond U+10FFFF", "<a>&#x110000;</a>", nullptr },
        { "reference without a semicolon", "<a>&amp</a>", nullptr },

        // UTF-8.
        { "invalid lead byte", "<a t=\"\xff\"/>", nullptr },
        { "overlong form", "<a>\xc0\xaf</a>", nullptr },
        { "encoded surrogate", "<a>\xed\xa0\x80</a>", nullptr },
        { "beyond U+10FFFF", "<a>\xf4\x90\x80\x80</a>", nullptr },
        { "multi-byte sequence cut by the end of the text", "<a>\xe2\x82", nullptr },
        { "multi-byte sequence cut inside an attribute at the end", "<a t=\"\xf0\x9f\x98", nullptr },
        { "raw control character", "<a>\x01</a>", nullptr },

        // Where the text ends.
        { "empty", "", nullptr },
        { "blank", " \n\t", nullptr },
        { "only a comment", "<!-- a -->", nullptr },
        { "text ends at the first zero byte", std::string ("<a/>\0<<<", 8), "a" },
        { "zero byte inside the document element", std::string ("<a>\0</a>", 8), nullptr },
        { "a second document element is not read", "<a/><b/>", "a" },
        { "invalid UTF-8 after the document element is not read", "<a/>\xe2\x82", "a" },

        // Markup JUCE's parser took but XML does not allow.
        { "mismatched end tag", "<a><b></a></b>", nullptr },
        { "duplicate attribute", "<a x=\"1\" x=\"2\"/>", nullptr },
        { "'<' inside an attribute", "<a t=\"<\"/>", nullptr },
        { "unquoted attribute", "<a t=1/>", nullptr },
        { "name starting with a digit", "<1a/>", nullptr },
        { "text before the document element", "x<a/>", nullptr },
        { "unterminated comment inside the element", "<a><!-- </a>", nullptr },

        // JUCE's parser loops forever on a processing instruction followed by text.
        { "processing instruction followed by text", "<a>x<?p?>y</a>", nullptr },
        { "processing instruction inside the document element", "<a><?p?><b/></a>", nullptr },
    };

    ScopedPresetDir dir;
    const auto file = dir.file ("case.xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& text = c.text;
        const auto accepted = c.root != nullptr;

        const auto tree = StateXml::parse (text.data(), text.size());
        EXPECT_EQ (tree != nullptr, accepted);

        // Both conditions are needed: a document accepted against expectation has a tree but a
        // null root, which can't be compared as a name.
        if (tree != nullptr && accepted)
        {
            EXPECT_EQ (tree->getTagName(), c.root);
        }

        // isSafeToParse takes the text without its zero-byte end.
        const auto length = std::min (text.size(), std::strlen (text.c_str()));
        // With a zero byte after the document element, parse gets all 8 bytes but this call only
        // the first 4. Without one, strlen stops at the string's own terminator and gives the full
        // size.
        EXPECT_EQ (StateXml::isSafeToParse (text.data(), length), accepted);

        // The file holds every byte, those after a zero included, so the file calls must find the
        // end of the text themselves. Given no bytes, replaceWithData deletes the file, so the
        // empty case reaches them as a missing file.
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        EXPECT_EQ (StateXml::parseFile (file) != nullptr, accepted);
        EXPECT_EQ (StateXml::isFileSafeToParse (file), accepted);
        file.deleteFile();
    }
}

TEST (StateXml, text_is_read_as_utf8_whatever_encoding_the_declaration_names)
{
    // The attribute's two bytes are one character in UTF-8 but would be two in ISO-8859-1, so the
    // comparison shows which decoding was used.
    const std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xc3\xa9\"/>";
    const auto tree = StateXml::parse (text.data(), text.size());
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getStringAttribute ("t"), juce::String::fromUTF8 ("\xc3\xa9"));
}

TEST (StateXml, a_missing_file_reads_as_nothing_and_a_byte_order_mark_does_not_count_towards_the_size_limit)
{
    ScopedPresetDir dir;
    const auto missing = dir.file ("missing.xml");
    EXPECT_EQ (StateXml::parseFile (missing), nullptr);
    EXPECT_FALSE (StateXml::isFileSafeToParse (missing));

    // A byte-order mark does not count towards the limit; anything else does.
    const auto exact = "\xef\xbb\xbf" + ofSize (StateXml::maxTextBytes);
    const auto file = dir.file ("big.xml");
    // The file is maxTextBytes + 3 bytes long, so a check on the raw file size would refuse it.
    ASSERT_TRUE (file.replaceWithData (exact.data(), exact.size()));
    EXPECT_NE (StateXml::parseFile (file), nullptr);

    // Here the text itself is one byte too long, which makes the file maxTextBytes + 4 bytes, and
    // only the mark's 3 are forgiven.
    const auto over = "\xef\xbb\xbf" + ofSize (StateXml::maxTextBytes + 1);
    ASSERT_TRUE (file.replaceWithData (over.data(), over.size()));
    EXPECT_EQ (StateXml::parseFile (file), nullptr);
    EXPECT_FALSE (StateXml::isFileSafeToParse (file));
}
