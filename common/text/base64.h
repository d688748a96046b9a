#pragma once
// Base64 as the settings file and the label XML document hold binary values:
// the standard alphabet with "=" padding, and "\r\n" after every 76
// characters of output.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pellanor {

// Four characters per three bytes; after each complete group, once 76
// characters stand on the current line, "\r\n" follows. A final one or two
// bytes give two or three characters and "==" or "=", with no line break
// after them. No bytes give an empty text.
std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

// Decodes the whole text. CR and LF are skipped; every other four characters
// make one group: the first two always give a byte, the third a second byte
// unless it is "=", the fourth a third byte unless it or the third is "=".
// Characters outside the alphabet count as 0. A final group of two or three
// characters decodes as if padded with "="; a single final character holds
// less than a byte and gives none.
//
// wellFormed (when given) tells whether the text was plain Base64: only the
// alphabet, CR and LF, complete groups, "=" only at the very end. Callers that
// must refuse damaged input test it; the bytes are returned either way.
std::string Base64Decode(std::string_view text, bool* wellFormed = nullptr);

} // namespace pellanor
