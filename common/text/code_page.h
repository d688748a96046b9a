#pragma once
// Narrow text in the system's ANSI and OEM code page, which here is GB18030
// for both (the same bytes as code page 936 for every character that one
// has, and it can hold every other character as well). Used for texts in
// label XML values, printer commands and older settings.
#include <string>
#include <string_view>

namespace pellanor {

struct NarrowText {
    std::string bytes;
    bool exact = true; // false when a character had to be replaced
};

struct WideText {
    std::u16string text;
    bool exact = true; // false when a byte sequence had to be replaced
};

// The code page's byte for a character it cannot hold (an unpaired surrogate
// in the UTF-16 input), and the character for bytes that are not valid in it.
inline constexpr char kCodePageReplacementByte = '?';
inline constexpr char16_t kWideReplacementChar = u'\uFFFD';

// Converts the whole input, NULs included. An unpaired surrogate becomes
// kCodePageReplacementByte; the byte 0x80 reads as the euro sign, as Windows
// writes it; any other byte that starts no valid sequence becomes
// kWideReplacementChar and decoding goes on after it; a multibyte sequence cut
// off by the end of the input becomes one kWideReplacementChar. Never reads
// beyond the input.
NarrowText WideToCodePage(std::u16string_view text);
WideText CodePageToWide(std::string_view bytes);

// The conversions of zero-terminated texts: the input ends at its first NUL
// (or at the end of the view), replacements as above.
std::string WideToAnsiDup(std::u16string_view text);
std::string WideToOemDup(std::u16string_view text);
std::u16string OemToWideDup(std::string_view bytes);

} // namespace pellanor
