/*
 * Converts bytes to line-broken Base64 and back. Encoding works on groups of three bytes and
 * finishes with a padded group if bytes remain. Decoding collects four characters at a time, turns
 * each group into one to three bytes and carries on past damage, which it only records for the
 * caller. Both directions rest on one alphabet, from which the decode table is computed at compile
 * time.
 */
#include "common/text/base64.h"

#include <array>

namespace pellanor {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;
constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> MakeDecodeTable()
{
    std::array<int, 256> table {};
    table.fill(kNotInAlphabet);
    // Stopping at 64 leaves out the string's terminating NUL, so a NUL byte in the input still
    // counts as outside the alphabet.
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> kDecodeTable = MakeDecodeTable();

} // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    const std::size_t groups = (bytes.size() + 2) / 3;
    // The second term covers the line breaks: 57 bytes make 19 groups, 76 characters and one
    // "\r\n", 78 in all.
    text.reserve(groups * 4 + groups * 4 / kLineLength * 2);

    std::size_t onLine = 0;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t triple = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(triple >> 18) & 63];
        text += kAlphabet[(triple >> 12) & 63];
        text += kAlphabet[(triple >> 6) & 63];
        text += kAlphabet[triple & 63];
        onLine += 4;
        // Groups are four characters and 76 is a multiple of four, so a line fills exactly and no
        // group is split. The break is written even when no more data follows.
        if (onLine >= kLineLength) {
            text += "\r\n";
            onLine = 0;
        }
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left. The missing low bits are filled with zeros, so a single byte
        // 'M' (77) gives "TQ==".
        const std::uint32_t first = bytes[i];
        const std::uint32_t second = rest == 2 ? bytes[i + 1] : 0;
        text += kAlphabet[first >> 2];
        text += kAlphabet[((first & 3) << 4) | (second >> 4)];
        text += rest == 2 ? kAlphabet[(second & 15) << 2] : '=';
        text += '=';
    }
    return text;
}

std::string Base64Encode(std::string_view bytes)
{
    return Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Base64Decode(std::string_view text, bool* wellFormed)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    bool clean = true;
    bool paddingSeen = false;

    std::array<char, 4> group {};
    std::size_t filled = 0;
    auto sextet = [&](char c) {
        // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
        const int value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet) {
            clean = false;
            return 0;
        }
        return value;
    };
    auto flush = [&] {
        // Tested before this group can set the flag itself, so a padded last group passes and only
        // a later one is reported.
        if (paddingSeen)
            clean = false; // data after a padded group
        if (group[2] == '=' && group[3] != '=')
            clean = false;
        // "=" in the first two places is outside the alphabet: it counts 0.
        const int a = sextet(group[0]);
        const int b = sextet(group[1]);
        // For "TWE=" the values are 19, 22 and 4: this byte is 19 * 4 + 1 = 77 'M', the next is 6
        // * 16 + 1 = 97 'a', and the padding ends the group.
        bytes += static_cast<char>((a << 2) | (b >> 4));
        if (group[2] == '=') {
            paddingSeen = true;
            return;
        }
        const int c = sextet(group[2]);
        bytes += static_cast<char>(((b & 15) << 4) | (c >> 2));
        if (group[3] == '=') {
            paddingSeen = true;
            return;
        }
        bytes += static_cast<char>(((c & 3) << 6) | sextet(group[3]));
    };

    for (char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        group[filled++] = c;
        if (filled == 4) {
            flush();
            filled = 0;
        }
    }
    if (filled > 0) {
        // A short final group: the missing characters count as padding.
        clean = false;
        if (filled >= 2) {
            // Overwrites characters left in the array by the previous group. "TWE" thus decodes as
            // "TWE=" to "Ma", but is still reported as not well formed.
            for (std::size_t k = filled; k < 4; ++k)
                group[k] = '=';
            flush();
        }
    }
    if (wellFormed)
        *wellFormed = clean;
    return bytes;
}

} // namespace pellanor
