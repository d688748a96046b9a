#pragma once
// Bounded reading of little-endian data from a block of bytes (a label file,
// a record stream, a printer frame). Every read checks what remains first; a
// read that does not fit puts the reader into its failed state, and from then
// on every read fails. A failed read leaves its output and the position as
// they were. Nothing is ever read outside the block.
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace pellanor {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : m_data(data) { }
    ByteReader(const void* data, std::size_t size) : m_data(static_cast<const std::uint8_t*>(data), data ? size : 0) { }

    std::size_t Size() const { return m_data.size(); }
    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_data.size() - m_position; }
    bool AtEnd() const { return Remaining() == 0; }
    bool Failed() const { return m_failed; }

    // Whether count bytes, or count items of itemSize bytes, remain (false
    // once the reader has failed). Use it to check a length or count read
    // from the data before acting on it.
    bool CanRead(std::size_t count) const { return !m_failed && count <= Remaining(); }
    bool CanReadItems(std::uint64_t count, std::size_t itemSize) const;

    [[nodiscard]] bool ReadU32(std::uint32_t& value);
    [[nodiscard]] bool ReadI32(std::int32_t& value);
    [[nodiscard]] bool ReadU16(std::uint16_t& value);
    [[nodiscard]] bool ReadF32(float& value);

    // The next 32-bit word without moving on; a word that is not there fails
    // only the peek, not the reader.
    [[nodiscard]] bool PeekU32(std::uint32_t& value) const;

    // A 32-bit count followed by count items of itemSize bytes: fails, and
    // leaves the count unread, when that many items cannot follow.
    [[nodiscard]] bool ReadCount(std::uint32_t& count, std::size_t itemSize);

    [[nodiscard]] bool ReadBytes(void* out, std::size_t count);
    // Allocates only once the bytes are known to be there.
    [[nodiscard]] bool ReadBytes(std::vector<std::uint8_t>& out, std::size_t count);
    [[nodiscard]] bool Skip(std::size_t count);
    // Moves to an absolute position from 0 up to Size().
    [[nodiscard]] bool Seek(std::size_t position);

    // A fixed-size record, byte for byte as it is stored.
    template <class Record>
    [[nodiscard]] bool ReadRecord(Record& record)
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        return ReadBytes(&record, sizeof(Record));
    }

private:
    const std::uint8_t* Take(std::size_t count);

    std::span<const std::uint8_t> m_data;
    std::size_t m_position = 0;
    bool m_failed = false;
};

} // namespace pellanor
