#include "common/text/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using pellanor::Base64Decode;
using pellanor::Base64Encode;

// Decodes from a buffer of exactly the text's size, with nothing after it,
// so that AddressSanitizer sees any read past the end.
std::string DecodeExact(std::string_view text, bool* wellFormed = nullptr)
{
    const std::vector<char> exact(text.begin(), text.end());
    return Base64Decode(std::string_view(exact.data(), exact.size()), wellFormed);
}

std::string Bytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(Base64, EncodesTheStandardVectors)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\xff\xfe\x00", 3), "//4A" },
    };
    for (const auto& [input, text] : cases) {
        EXPECT_EQ(Base64Encode(input), text);
        bool wellFormed = false;
        EXPECT_EQ(DecodeExact(text, &wellFormed), input);
        EXPECT_TRUE(wellFormed) << text;
    }
}

TEST(Base64, BreaksLinesAfterEvery76Characters)
{
    const std::string line(76, 'A');
    const std::pair<std::size_t, std::string> cases[] = {
        { 56, std::string(72, 'A') + "AAA=" },
        { 57, line + "\r\n" },
        { 58, line + "\r\nAA==" },
        { 59, line + "\r\nAAA=" },
        { 114, line + "\r\n" + line + "\r\n" },
        { 115, line + "\r\n" + line + "\r\nAA==" },
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(Base64Encode(std::string(count, '\0')), text) << count << " bytes";
}

TEST(Base64, RoundTripsEveryLengthWithAndWithoutLineBreaks)
{
    for (std::size_t count = 0; count <= 240; ++count) {
        const std::string bytes = Bytes(count, static_cast<unsigned>(count));
        const std::string text = Base64Encode(bytes);
        bool wellFormed = false;
        EXPECT_EQ(DecodeExact(text, &wellFormed), bytes) << count;
        EXPECT_TRUE(wellFormed) << count;

        std::string oneLine;
        for (char c : text) {
            if (c != '\r' && c != '\n')
                oneLine += c;
        }
        EXPECT_EQ(DecodeExact(oneLine), bytes) << count;
        // Line breaks anywhere, also inside a group, are skipped.
        std::string broken;
        for (std::size_t i = 0; i < oneLine.size(); ++i)
            broken += (i % 5 == 4 ? "\n" : "") + std::string(1, oneLine[i]) + (i % 7 == 0 ? "\r\n" : "");
        EXPECT_EQ(DecodeExact(broken), bytes) << count;
    }
}

TEST(Base64, DamagedTextDecodesSafelyAndIsReported)
{
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        // Short final groups count as padded; a lone character holds no byte.
        { "Zm9vYg", "foob" },
        { "Zm9vYmE", "fooba" },
        { "Zm9vY", "foo" },
        { "Z", "" },
        { "Zg=", "f" },
        { "\r\nZ\r\n", "" },
        // Characters outside the alphabet count as 0.
        { "Z!==", std::string(1, 'd') },
        { "!!!!", std::string(3, '\0') },
        { "=AAA", std::string(3, '\0') },
        // A third "=" ends the group even when the fourth is data.
        { "Zg=A", "f" },
        // Groups after padding still decode.
        { "Zg==Zg==", "ff" },
    };
    for (const Case& c : cases) {
        bool wellFormed = true;
        EXPECT_EQ(DecodeExact(c.text, &wellFormed), c.bytes) << c.text;
        EXPECT_FALSE(wellFormed) << c.text;
    }
}

} // namespace
