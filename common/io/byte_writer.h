#pragma once
// Assembles little-endian data in memory, for a file or a frame that is then
// written in one step.
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace pellanor {

class ByteWriter {
public:
    void WriteU32(std::uint32_t value);
    void WriteI32(std::int32_t value) { WriteU32(static_cast<std::uint32_t>(value)); }
    void WriteU16(std::uint16_t value);
    void WriteF32(float value);
    void WriteBytes(const void* data, std::size_t count);
    void WriteBytes(std::span<const std::uint8_t> data) { WriteBytes(data.data(), data.size()); }
    void WriteZeros(std::size_t count) { m_bytes.resize(m_bytes.size() + count, 0); }

    // A fixed-size record, byte for byte as it lies in memory.
    template <class Record>
    void WriteRecord(const Record& record)
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        WriteBytes(&record, sizeof(Record));
    }

    // Overwrites a 32-bit word written earlier (a length known only later);
    // false when the word does not lie wholly within what was written.
    [[nodiscard]] bool PatchU32(std::size_t position, std::uint32_t value);

    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace pellanor
