/*
 * Decodes numbers and byte runs from a block while moving one position forward. Most reads go
 * through Take, which checks the bounds and sets the lasting failure flag. ReadCount and Seek do
 * their own checks because they must judge a value before the position moves.
 */
#include "common/io/byte_reader.h"

#include <bit>
#include <cstring>

namespace pellanor {

namespace {

// The casts come before the shifts, since a byte of 0x80 or more shifted by 24 would overflow int.
// Bytes 78 56 34 12 give 0x12345678.
std::uint32_t LoadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

bool ByteReader::CanReadItems(std::uint64_t count, std::size_t itemSize) const
{
    if (m_failed)
        return false;
    if (itemSize == 0 || count == 0)
        return true;
    // Dividing avoids the overflow that count * itemSize could have; with 10 bytes left and items
    // of 4, two fit.
    return count <= Remaining() / itemSize;
}

const std::uint8_t* ByteReader::Take(std::size_t count)
{
    if (!CanRead(count)) {
        m_failed = true;
        return nullptr;
    }
    const std::uint8_t* start = m_data.data() + m_position;
    m_position += count;
    return start;
}

bool ByteReader::ReadU32(std::uint32_t& value)
{
    const std::uint8_t* p = Take(4);
    if (!p)
        return false;
    value = LoadU32(p);
    return true;
}

bool ByteReader::ReadI32(std::int32_t& value)
{
    std::uint32_t word;
    if (!ReadU32(word))
        return false;
    value = static_cast<std::int32_t>(word);
    return true;
}

bool ByteReader::ReadU16(std::uint16_t& value)
{
    const std::uint8_t* p = Take(2);
    if (!p)
        return false;
    value = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    return true;
}

bool ByteReader::ReadF32(float& value)
{
    std::uint32_t word;
    if (!ReadU32(word))
        return false;
    value = std::bit_cast<float>(word);
    return true;
}

bool ByteReader::PeekU32(std::uint32_t& value) const
{
    if (!CanRead(4))
        return false;
    value = LoadU32(m_data.data() + m_position);
    return true;
}

bool ByteReader::ReadCount(std::uint32_t& count, std::size_t itemSize)
{
    std::uint32_t word;
    // A successful peek proves four bytes remain, so the subtraction cannot wrap. With 14 bytes
    // left and items of 4, a count of 2 passes and 3 fails.
    if (!PeekU32(word) || (itemSize > 0 && word > (Remaining() - 4) / itemSize)) {
        m_failed = true;
        return false;
    }
    m_position += 4;
    count = word;
    return true;
}

bool ByteReader::ReadBytes(void* out, std::size_t count)
{
    const std::uint8_t* p = Take(count);
    if (!p)
        return false;
    if (count > 0)
        std::memcpy(out, p, count);
    return true;
}

bool ByteReader::ReadBytes(std::vector<std::uint8_t>& out, std::size_t count)
{
    const std::uint8_t* p = Take(count);
    if (!p)
        return false;
    out.assign(p, p + count);
    return true;
}

bool ByteReader::Skip(std::size_t count)
{
    return Take(count) != nullptr;
}

bool ByteReader::Seek(std::size_t position)
{
    // A failed reader stays failed; seeking back does not revive it.
    if (m_failed || position > m_data.size()) {
        m_failed = true;
        return false;
    }
    m_position = position;
    return true;
}

} // namespace pellanor
