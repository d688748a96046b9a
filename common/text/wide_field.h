#pragma once
// Fixed-size UTF-16 text fields inside byte-exact records: char16_t arrays
// that hold a NUL-terminated text, or fill the whole field without one when a
// file was written that way.
#include <QString>

#include <cstddef>
#include <string>

namespace pellanor {

// The text of a field, up to its first NUL or its end, whichever comes first.
// Never reads past the field.
QString ReadWideField(const char16_t* field, std::size_t capacity);
std::u16string ReadWideFieldU16(const char16_t* field, std::size_t capacity);

// Stores text in a field, cut so that a terminating NUL always fits, and
// clears the rest of the field (records are compared and written byte for
// byte). A surrogate pair is never split by the cut. Returns false when the
// text was cut.
bool WriteWideField(char16_t* field, std::size_t capacity, const QString& text);
bool WriteWideField(char16_t* field, std::size_t capacity, std::u16string_view text);
// The same for a field known to hold only NULs from unit `clearFrom` on (its
// capacity when that is not known): the units from there on are not cleared
// again. Leaves clearFrom at the number of units stored.
bool WriteWideField(char16_t* field, std::size_t capacity, std::u16string_view text, std::size_t& clearFrom);

template <std::size_t N>
QString ReadWideField(const char16_t (&field)[N])
{
    return ReadWideField(field, N);
}

template <std::size_t N>
bool WriteWideField(char16_t (&field)[N], const QString& text)
{
    return WriteWideField(field, N, text);
}

} // namespace pellanor
