// Reassembly of the printer's answer frames from a byte stream.
#include "portlinq/answer_frames.h"
#include "tests/support/printer_peer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace portlinq;
using namespace std::string_literals;
using pellanor::testing::BinaryFrame;
using pellanor::testing::Bytes;
using pellanor::testing::DecimalFrame;
using pellanor::testing::Join;
using pellanor::testing::ToBytes;

namespace {

// The parts of an AnswerFrame that the tests compare. headerLength counts the bytes between '{'
// and '|': 2 for "{12|", 4 for a binary header.
struct Seen {
    uint16_t code;
    std::string payload;
    size_t headerLength;
    bool operator==(const Seen&) const = default;
};

// Prints the payload's size and not its bytes, so a failure with a 65535-byte payload stays
// readable. "{12|twelve bytes" shows as 132:12:2.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << seen.code << ":" << seen.payload.size() << ":" << seen.headerLength;
}

// Feeds one assembler throughout, so a frame cut between two pieces has to be completed from what
// it buffered. A frame still incomplete at the end does not appear in the result. pieceSize must
// not be 0, or the loop would never advance.
std::vector<Seen> FeedInPieces(const Bytes& stream, size_t pieceSize)
{
    FrameAssembler assembler;
    std::vector<AnswerFrame> frames;
    for (size_t at = 0; at < stream.size(); at += pieceSize)
        assembler.Feed(stream.data() + at, std::min(pieceSize, stream.size() - at), frames);
    std::vector<Seen> seen;
    for (const AnswerFrame& frame : frames)
        seen.push_back({ frame.code, std::string(frame.payload.begin(), frame.payload.end()), frame.headerLength });
    return seen;
}

std::vector<Seen> FeedWhole(const Bytes& stream)
{
    // The extra 1 keeps the piece size above zero for an empty stream; FeedInPieces cuts it back
    // to the bytes there are.
    return FeedInPieces(stream, stream.size() + 1);
}

} // namespace

TEST(AnswerFrames, BinaryAndDecimalHeaders)
{
    const std::string twelve = "twelve bytes";
    // A binary header is a code and a length, two bytes each with the high byte first: 00 80 00 04
    // means code 128 and 4 payload bytes. A decimal header gives just the length, and its frame is
    // reported with code 132.
    const struct {
        Bytes stream;
        Seen expected;
    } cases[] = {
        { Join({ ToBytes("{"), Bytes { 0x00, 0x80, 0x00, 0x04 }, ToBytes("|abcd") }), { 128, "abcd", 4 } },
        { ToBytes("{12|" + twelve), { 132, twelve, 2 } },
        { ToBytes("{4|NEXT"), { 132, "NEXT", 1 } },
        { ToBytes("{0|"), { 132, "", 1 } },
        { BinaryFrame(0xFFFE, ""), { 0xFFFE, "", 4 } },
        // A length whose bytes hold '|' (124 = 0x7C) and a payload full of '|'.
        { BinaryFrame(128, std::string(124, '|')), { 128, std::string(124, '|'), 4 } },
        { BinaryFrame(0x017C, std::string(0x7C, 'x')), { 0x017C, std::string(0x7C, 'x'), 4 } },
        // Four digits are still a decimal header.
        { DecimalFrame(std::string(1000, 'd')), { 132, std::string(1000, 'd'), 4 } },
        { DecimalFrame(std::string(65535, 'm')), { 132, std::string(65535, 'm'), 5 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedWhole(c.stream), std::vector<Seen> { c.expected }) << c.expected;
}

TEST(AnswerFrames, SplitAnywhereAndCoalescedGiveTheSameFrames)
{
    // A firmware report longer than one small read, its empty terminator, a
    // status frame and a download answer, back to back.
    const std::string report(100, 'F');
    // The s suffix keeps the zero bytes of the status payload; a plain literal would end at the
    // first one.
    const Bytes stream = Join(
        { BinaryFrame(128, report), BinaryFrame(128, ""), BinaryFrame(0xFFFF, "\0\0\0\x80"s), DecimalFrame("NEXT") });
    const std::vector<Seen> expected
        = { { 128, report, 4 }, { 128, "", 4 }, { 0xFFFF, std::string("\0\0\0\x80", 4), 4 }, { 132, "NEXT", 1 } };
    // Size 1 cuts between any two bytes, and the last size delivers all four frames in one read.
    for (size_t piece = 1; piece <= stream.size(); ++piece)
        EXPECT_EQ(FeedInPieces(stream, piece), expected) << "pieces of " << piece;
}

TEST(AnswerFrames, GarbageIsSkippedUpToTheNextFrame)
{
    const struct {
        const char* what;
        Bytes stream;
    } cases[] = {
        { "text before", Join({ ToBytes("noise\r\n\0\xFF"s), DecimalFrame("OK") }) },
        { "binary header without '|'", Join({ ToBytes("{\x00\x03\x00\x01X"s), DecimalFrame("OK") }) },
        { "letters in a decimal header", Join({ ToBytes("{12x|"), DecimalFrame("OK") }) },
        { "six digits", Join({ ToBytes("{123456|"), DecimalFrame("OK") }) },
        { "length over 65535", Join({ ToBytes("{99999|"), DecimalFrame("OK") }) },
        { "'{' alone", Join({ ToBytes("{{{"), DecimalFrame("OK") }) },
        { "binary header with a code no printer sends", Join({ ToBytes("{\x12\x34\x00\x01|"s), DecimalFrame("OK") }) },
    };
    // The same garbage is also fed in pieces of 1 and 3 bytes, since the choice to skip a '{' must
    // not depend on how much of the header has arrived.
    for (const auto& c : cases) {
        for (size_t piece : { size_t { 1 }, size_t { 3 }, c.stream.size() })
            EXPECT_EQ(FeedInPieces(c.stream, piece), (std::vector<Seen> { { 132, "OK", 1 } })) << c.what;
    }
}

TEST(AnswerFrames, StalledFrameIsDroppedAndWhatFollowedItIsRead)
{
    // A stray '{' and a binary header that promises 65535 bytes would swallow
    // every frame after it; dropping the stalled frame recovers them.
    FrameAssembler assembler;
    std::vector<AnswerFrame> frames;
    // The header is well formed, so the assembler waits for 65535 payload bytes, while just 12
    // follow: 5 for the "OK" frame and 7 for the binary one.
    const Bytes stream = Join({ ToBytes("{\xFF\xFF\xFF\xFF|"s), DecimalFrame("OK"), BinaryFrame(3, "v") });
    assembler.Feed(stream.data(), stream.size(), frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(assembler.HasPartial());
    // Gives up the waiting header, reads the bytes behind it again and appends the frames found
    // there to the same vector.
    assembler.DiscardPartial(frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].code, 132);
    EXPECT_EQ(frames[1].code, 3);
    EXPECT_FALSE(assembler.HasPartial());
}

TEST(AnswerFrames, RandomInputNeverGrowsTheBuffer)
{
    // The fixed seed makes a failure repeatable. The rounds feed 2 MiB in total, about 32 times
    // the largest binary frame, so a buffer that kept growing would pass the bound.
    std::mt19937 random(12);
    FrameAssembler assembler;
    std::vector<AnswerFrame> frames;
    Bytes chunk(1024);
    for (int round = 0; round < 2048; ++round) {
        for (uint8_t& byte : chunk) {
            // Many '{' and '|' so that headers, also huge ones, do form.
            const uint32_t pick = random() % 8;
            byte = pick == 0 ? '{' : pick == 1 ? '|' : static_cast<uint8_t>(random());
        }
        assembler.Feed(chunk.data(), chunk.size(), frames);
        // The largest binary frame: '{', four header bytes, '|' and 65535 payload bytes, 65541 in
        // all.
        ASSERT_LE(assembler.BufferedBytes(), 1u + 4 + 1 + 0xFFFF);
        frames.clear();
    }
}

TEST(AnswerFrames, UnmatchedFrameKeepsItsBytes)
{
    FrameAssembler assembler;
    std::vector<AnswerFrame> frames;
    const Bytes frame = BinaryFrame(7, "abc");
    const Bytes stream = Join({ ToBytes("xx"), frame });
    assembler.Feed(stream.data(), stream.size(), frames);
    ASSERT_EQ(frames.size(), 1u);
    // bytes holds the frame as it came, from '{' to the end of the payload, without the skipped
    // "xx" before it.
    EXPECT_EQ(frames[0].bytes, frame);
}
