#include "common/text/code_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pellanor::CodePageToWide;
using pellanor::WideToCodePage;

constexpr char16_t kReplacement = pellanor::kWideReplacementChar;

// Converts from a buffer of exactly the input's size, with nothing after it,
// so that AddressSanitizer sees any read past the end.
pellanor::WideText DecodeExactly(std::string_view bytes)
{
    const std::vector<char> exact(bytes.begin(), bytes.end());
    return CodePageToWide(std::string_view(exact.data(), exact.size()));
}

pellanor::NarrowText EncodeExact(std::u16string_view text)
{
    const std::vector<char16_t> exact(text.begin(), text.end());
    return WideToCodePage(std::u16string_view(exact.data(), exact.size()));
}

TEST(CodePage, RoundTripsWithTheCodePagesBytes)
{
    const std::pair<std::u16string, std::string> cases[] = {
        { u"", "" },
        { u"Label 1", "Label 1" },
        { u"中", "\xD6\xD0" },
        { u"标签", "\xB1\xEA\xC7\xA9" },
        { u"€", "\xA2\xE3" },
        { u"\U0001D11E", std::string("\x94\x32\xBE\x34", 4) },
        { std::u16string(u"a\0b", 3), std::string("a\0b", 3) },
        { u"\x7F~ z\t", "\x7F~ z\t" },
        { u"ASCII then 中", "ASCII then \xD6\xD0" },
    };
    for (const auto& [text, bytes] : cases) {
        const pellanor::NarrowText narrow = EncodeExact(text);
        EXPECT_EQ(narrow.bytes, bytes);
        EXPECT_TRUE(narrow.exact);
        const pellanor::WideText wide = DecodeExactly(bytes);
        EXPECT_EQ(wide.text, text);
        EXPECT_TRUE(wide.exact);
    }
}

TEST(CodePage, UnpairedSurrogatesBecomeTheReplacementByte)
{
    const std::pair<std::u16string, std::string> cases[] = {
        { u"a\xD800"
          u"b",
            "a?b" },
        { u"\xDC00"
          u"中",
            "?\xD6\xD0" },
        { u"ab\xD834", "ab?" },
        { u"\xDD1E\xD834", "??" },
    };
    for (const auto& [text, bytes] : cases) {
        const pellanor::NarrowText narrow = EncodeExact(text);
        EXPECT_EQ(narrow.bytes, bytes);
        EXPECT_FALSE(narrow.exact);
    }
}

TEST(CodePage, InvalidAndTruncatedBytesBecomeTheReplacementCharacter)
{
    const std::pair<std::string, std::u16string> cases[] = {
        { "\xFF", { kReplacement } },
        { "a\xFF"
          "b",
            { u'a', kReplacement, u'b' } },
        // A lead byte followed by a byte that cannot continue it: the lead
        // byte is replaced and decoding goes on with the next byte.
        { "\x81\x20x", { kReplacement, u' ', u'x' } },
        // Cut off by the end of the input.
        { "ok\xD6", { u'o', u'k', kReplacement } },
        { "\x94\x32\xBE", { kReplacement } },
        { "\x94\x32", { kReplacement } },
    };
    for (const auto& [bytes, text] : cases) {
        const pellanor::WideText wide = DecodeExactly(bytes);
        EXPECT_EQ(wide.text, text) << bytes;
        EXPECT_FALSE(wide.exact) << bytes;
    }
}

TEST(CodePage, TheWindowsEuroByteReadsAsTheEuroSign)
{
    // Texts written on Windows hold the euro sign as the single byte 0x80;
    // it is not a lead byte in either code page.
    const std::pair<std::string, std::u16string> cases[] = {
        { "\x80", u"€" },
        { "5\x80 \xD6\xD0", u"5€ 中" },
        { "\xA2\xE3\x80", u"€€" },
    };
    for (const auto& [bytes, text] : cases) {
        const pellanor::WideText wide = DecodeExactly(bytes);
        EXPECT_EQ(wide.text, text) << bytes;
        EXPECT_TRUE(wide.exact) << bytes;
    }
}

TEST(CodePage, ZeroTerminatedFormsStopAtTheFirstNul)
{
    EXPECT_EQ(pellanor::WideToOemDup(std::u16string(u"标签\0tail", 7)), "\xB1\xEA\xC7\xA9");
    EXPECT_EQ(pellanor::WideToAnsiDup(u"C:/labels"), "C:/labels");
    EXPECT_EQ(pellanor::OemToWideDup(std::string("\xD6\xD0\0\xFF", 4)), u"中");
    EXPECT_EQ(pellanor::OemToWideDup("no nul"), u"no nul");
}

TEST(CodePage, LongTextsConvertWhole)
{
    // Longer than the converter's working buffer in both directions.
    std::u16string text;
    std::size_t chinese = 0;
    for (int i = 0; i < 5000; ++i) {
        text += (i % 3 == 0) ? u"中" : u"a";
        chinese += i % 3 == 0;
    }
    const pellanor::NarrowText narrow = WideToCodePage(text);
    ASSERT_TRUE(narrow.exact);
    EXPECT_EQ(narrow.bytes.size(), chinese * 2 + (text.size() - chinese));
    EXPECT_EQ(CodePageToWide(narrow.bytes).text, text);
}

} // namespace
