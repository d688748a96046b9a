/*
 * Packs and unpacks byte buffers through both the container calls and the raw pointer calls of
 * squeezra, and checks the results against liblzma. Helpers build a repeatable sample and pack it
 * with the code under test or with liblzma, then read or patch the 13-byte .lzma header: a
 * property byte, four bytes of dictionary size and eight of unpacked size, both little-endian. The
 * tests go from round trips and buffer sizing to headers of other writers, then to damaged, cut
 * and overstated input. There the output must come back empty as well as the call fail.
 */
#include "platform/squeezra/squeezra.h"
#include "tests/support/lzma_alone.h"

#include <lzma.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Text-like data that compresses, from a fixed seed.
Bytes SampleData(std::size_t size)
{
    static const char* words[] = { "label ", "barcode ", "<Speed>", "&lt;203&gt;", "QVZ ", "\r\n", "12345678 " };
    // The standard fixes the sequence of mt19937 for a seed, so each run packs the same bytes.
    std::mt19937 random(42);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        const std::string word = words[random() % 7];
        data.insert(data.end(), word.begin(), word.end());
        // One random byte after each word keeps the data from shrinking to almost nothing.
        data.push_back(static_cast<std::uint8_t>(random()));
    }
    // The last word may overshoot the size, so the excess is cut off.
    data.resize(size);
    return data;
}

Bytes Compressed(const Bytes& data)
{
    Bytes packed;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one.
    EXPECT_EQ(LzmaCompress(data, &packed), LZMA_RESULT_OK);
    return packed;
}

// The .lzma form with unknown size and an end marker, as other tools write it.
Bytes CompressedWithEndMarker(const Bytes& data, std::uint32_t preset = 1)
{
    return pellanor::test::PackedAsLzmaTools(data.data(), data.size(), preset);
}

// What liblzma's own .lzma reader makes of packed; empty when it fails.
Bytes UnpackedByStandardReader(const Bytes& packed, std::size_t size)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_decoder(&stream, UINT64_MAX), LZMA_OK);
    // The spare byte lets a stream that unpacks to more than expected show up as a longer result
    // instead of looking equal.
    Bytes unpacked(size + 1);
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = unpacked.data();
    stream.avail_out = unpacked.size();
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    unpacked.resize(stream.total_out);
    lzma_end(&stream);
    return ret == LZMA_STREAM_END ? unpacked : Bytes {};
}

// Reads header bytes 5 to 12 from the highest down, so packed must hold at least 13 bytes. For
// 1000 (0x3E8), byte 6 gives 0x03 and byte 5 then makes it 0x3E8.
std::uint64_t AnnouncedSize(const Bytes& packed)
{
    std::uint64_t size = 0;
    for (int i = 12; i >= 5; --i)
        size = (size << 8) | packed[static_cast<std::size_t>(i)];
    return size;
}

// The inverse of AnnouncedSize: it overwrites the size in place and leaves the stream alone, so a
// test can make the header disagree with the data.
void SetAnnouncedSize(Bytes* packed, std::uint64_t size)
{
    for (int i = 5; i <= 12; ++i)
        (*packed)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * (i - 5)));
}

TEST(Squeezra, RoundTripsWithTheStandardHeader)
{
    const Bytes zeros(std::size_t { 1 } << 20, 0);
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        { "empty", {} },
        { "one byte", { 0x7F } },
        { "1 MiB of text", SampleData(std::size_t { 1 } << 20) },
        { "1 MiB of zeros", zeros },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = Compressed(c.data);
        // Stops here if there is no more than a header, as the checks below index into it.
        ASSERT_GT(packed.size(), 13u);
        // The property byte is (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 = 93 = 0x5D.
        EXPECT_EQ(packed[0], 0x5D) << "lc 3, lp 0, pb 2";
        EXPECT_EQ(AnnouncedSize(packed), c.data.size());
        // Old content in the output shows that the call replaces it rather than appending, even
        // when the result is empty.
        Bytes unpacked { 1, 2, 3 };
        ASSERT_EQ(LzmaUncompress(packed, &unpacked), LZMA_RESULT_OK);
        EXPECT_TRUE(unpacked == c.data);
        std::string text = "old";
        ASSERT_EQ(LzmaUncompress(packed, &text), LZMA_RESULT_OK);
        // The four-iterator form also compares the lengths. The cast matters where char is signed:
        // byte 0xFF would otherwise compare as -1 against 255.
        EXPECT_TRUE(std::equal(text.begin(), text.end(), c.data.begin(), c.data.end(),
            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
        // Any reader of the form reads it, whatever search settings packed it.
        EXPECT_TRUE(UnpackedByStandardReader(packed, c.data.size()) == c.data);
    }
}

TEST(Squeezra, BufferCallsSizeTheirOutput)
{
    const Bytes text = SampleData(5000);
    // The caller's customary buffer of three times the input.
    Bytes buffer(3 * text.size());
    // The length goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t length = buffer.size();
    ASSERT_EQ(Lzma_Compress(buffer.data(), &length, text.data(), text.size()), LZMA_RESULT_OK);
    ASSERT_LT(length, buffer.size());

    unsigned char* unpacked = nullptr;
    std::size_t unpackedLength = 0;
    // The call allocates the array and the caller owns it, to be released with delete[].
    ASSERT_EQ(Lzma_Uncompress(&unpacked, &unpackedLength, buffer.data(), length), LZMA_RESULT_OK);
    ASSERT_EQ(unpackedLength, text.size());
    EXPECT_EQ(std::memcmp(unpacked, text.data(), text.size()), 0);
    delete[] unpacked;

    // Three times nothing is no room at all: the call says so and how much it needs.
    std::size_t noRoom = 0;
    EXPECT_EQ(Lzma_Compress(buffer.data(), &noRoom, text.data(), 0), LZMA_RESULT_OUTPUT_TOO_SMALL);
    EXPECT_GT(noRoom, 13u);
    const unsigned char oneByte = 'x';
    std::size_t tooSmall = 3;
    EXPECT_EQ(Lzma_Compress(buffer.data(), &tooSmall, &oneByte, 1), LZMA_RESULT_OUTPUT_TOO_SMALL);
    // The failed call has raised tooSmall from 3 to the size it needs. The retry passes that as
    // its room, so it must not exceed the 15000 bytes the buffer really has.
    ASSERT_LE(tooSmall, buffer.size());
    EXPECT_EQ(Lzma_Compress(buffer.data(), &tooSmall, &oneByte, 1), LZMA_RESULT_OK);

    // Unpacking to nothing gives an array that can be released.
    std::size_t emptyLength = buffer.size();
    ASSERT_EQ(Lzma_Compress(buffer.data(), &emptyLength, nullptr, 0), LZMA_RESULT_OK);
    ASSERT_EQ(Lzma_Uncompress(&unpacked, &unpackedLength, buffer.data(), emptyLength), LZMA_RESULT_OK);
    EXPECT_NE(unpacked, nullptr);
    EXPECT_EQ(unpackedLength, 0u);
    delete[] unpacked;
}

// The known size and no end marker, in the normal mode with its large
// dictionary: what this program wrote before it took the fast mode.
Bytes CompressedInNormalMode(const Bytes& data)
{
    // The raw encoder writes no header, so the 13 bytes are put together by hand from the same
    // options.
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
    Bytes packed { 0x5D };
    // Lowest byte first: the 8 MiB of preset 6 (0x800000) become 00 00 80 00.
    for (int i = 0; i < 4; ++i)
        packed.push_back(static_cast<std::uint8_t>(options.dict_size >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        packed.push_back(static_cast<std::uint8_t>(std::uint64_t { data.size() } >> (8 * i)));
    const std::size_t headerSize = packed.size();
    // Half as much again plus 1024 bytes leaves room for data that does not shrink, so that one
    // lzma_code call can reach the end of the stream.
    packed.resize(headerSize + data.size() + data.size() / 2 + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = packed.data() + headerSize;
    stream.avail_out = packed.size() - headerSize;
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    // total_out counts only what the encoder wrote, hence the header size is added back.
    packed.resize(headerSize + stream.total_out);
    lzma_end(&stream);
    return packed;
}

TEST(Squeezra, ReadsTheFormsOtherWritersUse)
{
    const Bytes text = SampleData(20000);
    Bytes unpacked;
    for (const std::uint32_t preset : { 0u, 3u, 6u, 6u | LZMA_PRESET_EXTREME }) {
        SCOPED_TRACE(preset);
        const Bytes packed = CompressedWithEndMarker(text, preset);
        // A size field with all bits set is how the header says that the size is unknown.
        ASSERT_EQ(AnnouncedSize(packed), UINT64_MAX);
        ASSERT_EQ(LzmaUncompress(packed, &unpacked), LZMA_RESULT_OK);
        EXPECT_TRUE(unpacked == text);
    }
    ASSERT_EQ(LzmaUncompress(CompressedInNormalMode(text), &unpacked), LZMA_RESULT_OK);
    EXPECT_TRUE(unpacked == text);

    const Bytes withMarker = CompressedWithEndMarker(text);

    // The known size together with an end marker.
    Bytes sizedWithMarker = withMarker;
    SetAnnouncedSize(&sizedWithMarker, text.size());
    ASSERT_EQ(LzmaUncompress(sizedWithMarker, &unpacked), LZMA_RESULT_OK);
    EXPECT_TRUE(unpacked == text);

    // Raw: only the five property bytes before the stream.
    Bytes raw(withMarker.begin(), withMarker.begin() + 5);
    // Skips the eight size bytes, 5 to 12, so the stream follows the properties directly at byte
    // 5.
    raw.insert(raw.end(), withMarker.begin() + 13, withMarker.end());
    ASSERT_EQ(LzmaUncompress(raw, &unpacked), LZMA_RESULT_OK);
    EXPECT_TRUE(unpacked == text);
}

TEST(Squeezra, DamagedInputFailsCleanly)
{
    const Bytes text = SampleData(std::size_t { 1 } << 20);
    const Bytes packed = Compressed(text);
    Bytes badProperties = packed;
    // The largest valid property byte is (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first invalid
    // one.
    badProperties[0] = 225;
    Bytes notAStream = packed;
    // An LZMA stream begins with a zero byte. Both places where one could start are spoiled: byte
    // 13 after a full header, and byte 5 if the input were taken for the raw form. Byte 5 is
    // otherwise zero here, being the low byte of a 1 MiB size.
    notAStream[13] = 0x80;
    notAStream[5] = 0x80;
    Bytes noise(packed.begin(), packed.begin() + 13);
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i)
        noise.push_back(static_cast<std::uint8_t>(random()));
    // With a valid first byte, the damage lies in the random bytes after it.
    noise[13] = 0;
    Bytes shortened = packed; // announces more than the stream holds
    SetAnnouncedSize(&shortened, text.size() + 100);

    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        { "nothing", {} },
        { "four bytes", { 0x5D, 0, 0, 1 } },
        { "header only", Bytes(packed.begin(), packed.begin() + 13) },
        { "bad properties", badProperties },
        { "no stream start", notAStream },
        { "noise after the header", noise },
        { "size larger than the stream", shortened },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes unpacked { 9 };
        EXPECT_NE(LzmaUncompress(c.input, &unpacked), LZMA_RESULT_OK);
        EXPECT_TRUE(unpacked.empty());
        std::string text = "old";
        EXPECT_NE(LzmaUncompress(c.input, &text), LZMA_RESULT_OK);
        EXPECT_TRUE(text.empty());
        // A non-null start value proves that the failing call itself sets the pointer to null. It
        // is never dereferenced or released.
        unsigned char* array = reinterpret_cast<unsigned char*>(1);
        std::size_t length = 1;
        EXPECT_NE(Lzma_Uncompress(&array, &length, c.input.data(), c.input.size()), LZMA_RESULT_OK);
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST(Squeezra, TruncatedInputFailsAtEveryCut)
{
    const Bytes text = SampleData(std::size_t { 1 } << 20);
    const Bytes packed = Compressed(text);
    // The cuts run from the header plus one stream byte to a loss of just the last byte. Each must
    // be reported as truncation, not as some other failure.
    for (const std::size_t keep : { std::size_t { 14 }, std::size_t { 100 }, packed.size() / 2, packed.size() - 1 }) {
        SCOPED_TRACE(keep);
        Bytes unpacked;
        EXPECT_EQ(LzmaUncompress(Bytes(packed.begin(), packed.begin() + static_cast<long>(keep)), &unpacked),
            LZMA_RESULT_TRUNCATED);
        EXPECT_TRUE(unpacked.empty());
    }
}

TEST(Squeezra, OversizedAnnouncementsAreRefused)
{
    const Bytes packed = Compressed(SampleData(1000));
    Bytes hostile = packed;
    SetAnnouncedSize(&hostile, std::uint64_t { 1 } << 40);
    Bytes unpacked;
    EXPECT_EQ(LzmaUncompress(hostile, &unpacked), LZMA_RESULT_TOO_LARGE);
    EXPECT_TRUE(unpacked.empty());

    // Just above a caller's limit, and data of unknown size that unpacks beyond it.
    EXPECT_EQ(LzmaUncompress(packed, &unpacked, 999), LZMA_RESULT_TOO_LARGE);
    // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999. This success also leaves
    // unpacked filled, so the emptiness checked next has to come from the failing call.
    EXPECT_EQ(LzmaUncompress(packed, &unpacked, 1000), LZMA_RESULT_OK);
    // The header of this input gives no size, so the limit can only be noticed while unpacking.
    const Bytes zeros(std::size_t { 2 } << 20, 0);
    EXPECT_EQ(
        LzmaUncompress(CompressedWithEndMarker(zeros), &unpacked, std::size_t { 1 } << 20), LZMA_RESULT_TOO_LARGE);
    EXPECT_TRUE(unpacked.empty());

    // A size within the limit that the stream does not reach: refused, with
    // the output taken at no more than the packed bytes could give.
    Bytes overstated = packed;
    SetAnnouncedSize(&overstated, std::uint64_t { 64 } << 20);
    EXPECT_NE(LzmaUncompress(overstated, &unpacked), LZMA_RESULT_OK);
    EXPECT_TRUE(unpacked.empty());
    // Clearing a vector keeps its capacity, so this would reveal an output that had been sized to
    // the announced 64 MiB.
    EXPECT_LT(unpacked.capacity(), std::size_t { 16 } << 20);

    // A huge dictionary in the header is not taken at its word.
    Bytes hugeDictionary = packed;
    // Bytes 1 to 4 then claim a dictionary of nearly 4 GiB. The stream still unpacks, as no match
    // can reach back further than the 1000 bytes of output.
    for (int i = 1; i <= 4; ++i)
        hugeDictionary[static_cast<std::size_t>(i)] = 0xFF;
    ASSERT_EQ(LzmaUncompress(hugeDictionary, &unpacked), LZMA_RESULT_OK);
    EXPECT_EQ(unpacked.size(), 1000u);
}

} // namespace
