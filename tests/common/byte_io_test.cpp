/*
 * Checks the little-endian writer and the bounds-checked reader against fixed bytes and against
 * each other. The writer appends to a buffer and can patch words already in it; the reader moves a
 * position through a block. A refused read or seek marks the reader as failed, and reads after a
 * refused one are refused too, so calls can be chained and tested once. Peeking stands apart: it
 * neither moves the position nor fails the reader.
 */
#include "common/io/byte_reader.h"
#include "common/io/byte_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

namespace {

using pellanor::ByteReader;
using pellanor::ByteWriter;

TEST(ByteIo, WriterAndReaderAgreeOnLittleEndianValues)
{
    ByteWriter writer;
    writer.WriteU32(0x04030201u);
    writer.WriteI32(-2);
    writer.WriteU16(0xBEEF);
    writer.WriteF32(1.0f);
    writer.WriteBytes("xyz", 3);
    writer.WriteZeros(2);
    // Fixed bytes are needed because a writer and reader sharing the same wrong byte order would
    // still agree. Here -2 becomes FE FF FF FF, and 1.0f, which is 0x3F800000, becomes 00 00 80
    // 3F.
    const std::vector<std::uint8_t> expected
        = { 0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0x00, 0x00, 0x80, 0x3F, 'x', 'y', 'z', 0, 0 };
    ASSERT_EQ(writer.Bytes(), expected);

    ByteReader reader(writer.Bytes());
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    std::uint16_t u16 = 0;
    float f32 = 0;
    char text[3];
    EXPECT_TRUE(reader.PeekU32(u32));
    EXPECT_EQ(u32, 0x04030201u);
    EXPECT_EQ(reader.Position(), 0u);
    ASSERT_TRUE(reader.ReadU32(u32) && reader.ReadI32(i32) && reader.ReadU16(u16) && reader.ReadF32(f32));
    EXPECT_EQ(u32, 0x04030201u);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(f32, 1.0f);
    ASSERT_TRUE(reader.ReadBytes(text, 3));
    EXPECT_EQ(std::string(text, 3), "xyz");
    // The values take 4 + 4 + 2 + 4 + 3 + 2 = 19 bytes, so this skip has to land exactly on the
    // end.
    ASSERT_TRUE(reader.Skip(2));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.Failed());
}

TEST(ByteIo, EveryReadPastTheEndIsRefused)
{
    // Each kind of read, from each position of a short block: a read that
    // does not fit fails, moves nothing, changes no output and fails the
    // reader for good.
    struct Outputs {
        // The start values differ from what the data would give, so a stray write is noticed. The
        // vector starts with two items, so resizing it to three before the check would count as a
        // change.
        std::uint32_t u32 = 0xAAAAAAAA;
        std::int32_t i32 = 77;
        std::uint16_t u16 = 77;
        float f32 = 7.5f;
        std::array<char, 5> bytes = { 'k', 'k', 'k', 'k', 'k' };
        std::vector<std::uint8_t> vector = std::vector<std::uint8_t>(2, 9);
        std::uint64_t record = 5;
        bool operator==(const Outputs&) const = default;
    };
    // The size must equal what the lambda asks for, since it alone decides whether the read is
    // expected to fit.
    struct Read {
        const char* name;
        std::size_t size;
        std::function<bool(ByteReader&, Outputs&)> run;
    };
    const Read reads[] = {
        { "u32", 4, [](ByteReader& r, Outputs& o) { return r.ReadU32(o.u32); } },
        { "i32", 4, [](ByteReader& r, Outputs& o) { return r.ReadI32(o.i32); } },
        { "u16", 2, [](ByteReader& r, Outputs& o) { return r.ReadU16(o.u16); } },
        { "f32", 4, [](ByteReader& r, Outputs& o) { return r.ReadF32(o.f32); } },
        { "bytes", 5, [](ByteReader& r, Outputs& o) { return r.ReadBytes(o.bytes.data(), 5); } },
        { "vector", 3, [](ByteReader& r, Outputs& o) { return r.ReadBytes(o.vector, 3); } },
        { "record", 8, [](ByteReader& r, Outputs& o) { return r.ReadRecord(o.record); } },
        { "skip", 6, [](ByteReader& r, Outputs&) { return r.Skip(6); } },
    };
    const std::uint8_t data[6] = { 1, 2, 3, 4, 5, 6 };
    for (const Read& read : reads) {
        // The last start equals the data size and gives an empty block. A 4-byte read fits from
        // starts 0 to 2 and is refused from 3 to 6, while the 6-byte skip fits only from 0.
        for (std::size_t start = 0; start <= sizeof data; ++start) {
            // The block is exactly the bytes after start, so AddressSanitizer
            // would see any read beyond it.
            const std::vector<std::uint8_t> block(data + start, data + sizeof data);
            ByteReader reader(block);
            Outputs outputs;
            const bool fits = read.size <= block.size();
            EXPECT_EQ(read.run(reader, outputs), fits) << read.name << " from " << start;
            EXPECT_EQ(reader.Failed(), !fits) << read.name << " from " << start;
            if (fits)
                continue;
            EXPECT_TRUE(outputs == Outputs {}) << read.name << " changed its output";
            EXPECT_EQ(reader.Position(), 0u) << read.name << " from " << start;
            // Failed for good: even a read that would fit is refused.
            std::uint8_t byte = 0;
            // One byte never fits an empty block, so there the test asks for none. The refusal
            // then has to come from the earlier failure, not from a lack of bytes.
            EXPECT_FALSE(reader.ReadBytes(&byte, block.empty() ? 0 : 1)) << read.name;
            EXPECT_FALSE(reader.CanRead(0));
        }
    }
}

TEST(ByteIo, LengthsAndCountsAreCheckedAgainstWhatRemains)
{
    struct Case {
        std::uint32_t count;
        std::size_t itemSize;
        std::size_t following;
        bool accepted;
    };
    // Three items of 4 bytes need 12, so 11 are refused. In the wrapping row, 0x40000001 x 4 is
    // 0x100000004, which 32 bits would cut to 4, just what follows. Items of size 0 are accepted,
    // so a check that divides by the item size must handle zero first.
    const Case cases[] = {
        { 0, 16, 0, true },
        { 3, 4, 12, true },
        { 3, 4, 11, false },
        { 0xFFFFFFFFu, 1, 100, false },
        { 0x40000001u, 4, 4, false }, // count x size wraps around in 32 bits
        { 0xFFFFFFFFu, std::numeric_limits<std::size_t>::max(), 8, false },
        { 5, 0, 0, true },
    };
    for (const Case& c : cases) {
        ByteWriter writer;
        writer.WriteU32(c.count);
        writer.WriteZeros(c.following);
        ByteReader reader(writer.Bytes());
        std::uint32_t count = 12345;
        EXPECT_EQ(reader.ReadCount(count, c.itemSize), c.accepted) << c.count << " x " << c.itemSize;
        EXPECT_EQ(count, c.accepted ? c.count : 12345u);
        // A refused count is not consumed: the position goes back before its 4 bytes and the
        // output keeps 12345.
        EXPECT_EQ(reader.Position(), c.accepted ? 4u : 0u);
        EXPECT_EQ(reader.Failed(), !c.accepted);
    }

    const std::vector<std::uint8_t> eight(8);
    ByteReader reader(eight);
    EXPECT_TRUE(reader.CanReadItems(2, 4));
    EXPECT_FALSE(reader.CanReadItems(3, 4));
    EXPECT_FALSE(reader.CanReadItems(std::numeric_limits<std::uint64_t>::max(), 2));
    // A hostile length never reaches the allocator.
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(reader.ReadBytes(out, std::numeric_limits<std::size_t>::max()));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(reader.Failed());
}

TEST(ByteIo, SeekStaysInsideTheBlock)
{
    const std::vector<std::uint8_t> bytes = { 1, 0, 0, 0, 2, 0, 0, 0 };
    ByteReader reader(bytes);
    std::uint32_t value = 0;
    ASSERT_TRUE(reader.Seek(4) && reader.ReadU32(value));
    EXPECT_EQ(value, 2u);
    // Back over a word just read, as a reader does after a tag it did not expect.
    ASSERT_TRUE(reader.Seek(reader.Position() - 4) && reader.ReadU32(value));
    EXPECT_EQ(value, 2u);
    // The end itself is a valid position, so 8 is accepted for 8 bytes and 9 is not.
    EXPECT_TRUE(reader.Seek(8));
    EXPECT_FALSE(reader.PeekU32(value));
    EXPECT_FALSE(reader.Failed()) << "a peek that finds nothing does not fail the reader";
    EXPECT_FALSE(reader.Seek(9));
    EXPECT_TRUE(reader.Failed());

    // A null block counts as empty whatever size is claimed, so the read is refused without
    // touching the pointer.
    ByteReader empty(nullptr, 16);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(empty.ReadU32(value));
}

TEST(ByteIo, PatchOnlyWhatWasWritten)
{
    ByteWriter writer;
    writer.WriteU32(0);
    writer.WriteBytes("ab", 2);
    EXPECT_TRUE(writer.PatchU32(0, 0x11223344u));
    // Six bytes are written, so 2 is the last offset where a word fits. It overwrites the upper
    // half of the first patch as well as "ab", which leaves 44 33 from the first.
    EXPECT_TRUE(writer.PatchU32(2, 0x55667788u));
    EXPECT_FALSE(writer.PatchU32(3, 1));
    // Adding 4 to this offset wraps around to 2, which would pass a plain comparison with the
    // size.
    EXPECT_FALSE(writer.PatchU32(std::numeric_limits<std::size_t>::max() - 1, 1));
    const std::vector<std::uint8_t> expected = { 0x44, 0x33, 0x88, 0x77, 0x66, 0x55 };
    EXPECT_EQ(writer.Bytes(), expected);
}

} // namespace
