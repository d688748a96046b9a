/*
 * Reads and writes UTF-16 text in fixed-size arrays. The readers share FieldLength; the other
 * writers end in the one that takes clearFrom, which cuts the text, copies it and zeroes the units
 * that may still hold older text.
 */
#include "common/text/wide_field.h"

#include <algorithm>
#include <cstring>

namespace pellanor {

namespace {

std::size_t FieldLength(const char16_t* field, std::size_t capacity)
{
    std::size_t length = 0;
    while (length < capacity && field[length] != 0)
        ++length;
    return length;
}

} // namespace

QString ReadWideField(const char16_t* field, std::size_t capacity)
{
    if (!field)
        return {};
    return QString::fromUtf16(field, static_cast<qsizetype>(FieldLength(field, capacity)));
}

std::u16string ReadWideFieldU16(const char16_t* field, std::size_t capacity)
{
    if (!field)
        return {};
    return std::u16string(field, FieldLength(field, capacity));
}

bool WriteWideField(char16_t* field, std::size_t capacity, std::u16string_view text, std::size_t& clearFrom)
{
    // Without room for even a NUL, only an empty text counts as stored; this also keeps capacity -
    // 1 below from wrapping.
    if (!field || capacity == 0)
        return text.empty();
    std::size_t length = std::min(text.size(), capacity - 1);
    // Do not keep the first half of a surrogate pair without its second half.
    if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    std::copy_n(text.data(), length, field);
    // Only units that may be non-zero are cleared: with clearFrom 5 and a text of 3 units, units 3
    // and 4 are zeroed and clearFrom becomes 3.
    const std::size_t dirtyEnd = std::min(clearFrom, capacity);
    if (dirtyEnd > length)
        std::memset(field + length, 0, (dirtyEnd - length) * sizeof(char16_t));
    clearFrom = length;
    return length == text.size();
}

bool WriteWideField(char16_t* field, std::size_t capacity, std::u16string_view text)
{
    // Nothing is known about the old content, so everything after the text is cleared.
    std::size_t clearFrom = capacity;
    return WriteWideField(field, capacity, text, clearFrom);
}

bool WriteWideField(char16_t* field, std::size_t capacity, const QString& text)
{
    return WriteWideField(field, capacity,
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

} // namespace pellanor
