/*
 * Checks how argument bytes are made valid UTF-8: each byte string in a table goes through both
 * CommandLineJuce::validUtf8 and fromUtf8, and the two have to agree on the result. Valid letters
 * pass unchanged, while malformed bytes turn into replacement characters.
 */
#include "CommandLineJuce.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string replacement = "\xef\xbf\xbd";

TEST (CommandLineJuce, malformed_utf8_in_an_argument_becomes_replacement_characters)
{
    const struct
    {
        const char* what;
        // Two literals are split after \xba and \xc3 because a hex escape takes in every hex digit
        // that follows it: unsplit, \xba0 would be read as a single escape.
        std::string bytes;
        // One replacement stands for each bad byte, not for each bad sequence: the cut-off e2 82
        // gives two, the overlong e0 80 af three.
        std::string expected;
    } cases[] = {
        { "plain text", "regen=0.8", "regen=0.8" },
        { "two, three and four byte letters", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5" },
        { "a stray continuation byte", "regen:1\xba"
                                       "0.8",
          "regen:1" + replacement + "0.8" },
        { "bytes that never start a letter", "\xff\xfe", replacement + replacement },
        { "a cut-off sequence at the end", "a\xe2\x82", "a" + replacement + replacement },
        { "a lead byte followed by ASCII", "\xc3"
                                           "a",
          replacement + "a" },
        { "an overlong slash", "\xc0\xaf", replacement + replacement },
        { "an overlong three-byte form", "\xe0\x80\xaf", replacement + replacement + replacement },
        { "a surrogate", "\xed\xa0\x80", replacement + replacement + replacement },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
        { "the last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (CommandLineJuce::validUtf8 (c.bytes), c.expected);
        const auto converted = CommandLineJuce::fromUtf8 (c.bytes);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (converted.toRawUTF8(), (int) converted.getNumBytesAsUTF8()));
        EXPECT_EQ (converted.toStdString(), c.expected);
    }
}
} // namespace
