#pragma once
// Values of an Access file as text, decoded from the bytes the file stores
// (plain C++: the reader program uses it without Qt).
#include <cstddef>
#include <string>
#include <string_view>

namespace rowvane::access {

// Numbers with the significant digits their type holds (Single 7, Double
// 15), "." before the decimals whatever the locale, an exponent only where
// %g would write one ("1e+20").
std::u16string SingleText(float value);
std::u16string DoubleText(double value);
// A stored date and time (days since 1899-12-30; the fraction's size is the
// time of that day, also before 1899-12-30) as "yyyy-MM-dd HH:mm:ss", years
// 100 to 9999; a value outside those years as the number it is.
std::u16string DateText(double value);
// A Jet 4 or later text as stored: UTF-16LE, or compressed (0xFF 0xFE, then
// runs of one byte per character (the low byte) and runs of UTF-16LE, each
// 0x00 switching from one to the other).
std::u16string StoredText(const unsigned char* bytes, std::size_t size);
// UTF-8 (what the library gives for Jet 3's code-page texts) as UTF-16; a
// malformed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace rowvane::access
