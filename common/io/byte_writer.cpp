/*
 * Appends values low byte first to one growing buffer, where a word already written can be patched
 * once its value is known.
 */
#include "common/io/byte_writer.h"

#include <bit>

namespace pellanor {

void ByteWriter::WriteU32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void ByteWriter::WriteU16(std::uint16_t value)
{
    m_bytes.push_back(static_cast<std::uint8_t>(value));
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::WriteF32(float value)
{
    // Stores the float's bit pattern, not a converted number.
    WriteU32(std::bit_cast<std::uint32_t>(value));
}

void ByteWriter::WriteBytes(const void* data, std::size_t count)
{
    if (count == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}

bool ByteWriter::PatchU32(std::size_t position, std::uint32_t value)
{
    // Comparing by subtraction avoids overflow in position + 4; with 10 bytes written, 6 is the
    // last position accepted.
    if (position > m_bytes.size() || m_bytes.size() - position < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        m_bytes[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
}

} // namespace pellanor
