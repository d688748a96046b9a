#include "printing/job/dot_turns.h"

#include "printing/job/mono_image_avx2.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(PELLANOR_AVX2_READER)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellanor {

namespace {

// An 8 x 8 block of dots, row i in byte 7 - i of the word (dot 0 in its
// bit 7), swapped across its diagonal.
std::uint64_t Transpose8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    return x ^ t ^ (t << 28);
}

const std::uint8_t* LineOf(const GreyDots& dots, int y)
{
    return dots.dots.data() + static_cast<std::size_t>(y) * dots.stride;
}

std::uint64_t ByteSwap(std::uint64_t x)
{
    x = (x >> 8 & 0x00FF00FF00FF00FFULL) | (x & 0x00FF00FF00FF00FFULL) << 8;
    x = (x >> 16 & 0x0000FFFF0000FFFFULL) | (x & 0x0000FFFF0000FFFFULL) << 16;
    return x >> 32 | x << 32;
}

// Eight bytes in sending order as a word, the first in bits 63..56; and back.
std::uint64_t LoadInOrder(const std::uint8_t* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return std::endian::native == std::endian::little ? ByteSwap(word) : word;
}

void StoreInOrder(std::uint64_t word, std::uint8_t* at)
{
    if constexpr (std::endian::native == std::endian::little)
        word = ByteSwap(word);
    std::memcpy(at, &word, 8);
}

// Sixty-four dots of a line from dot `first` on, the first in bit 63.
std::uint64_t SixtyFourDots(const std::uint8_t* line, int first)
{
    const std::uint8_t* at = line + first / 8;
    const std::uint64_t word = LoadInOrder(at);
    const int shift = first % 8;
    return shift == 0 ? word : word << shift | at[8] >> (8 - shift);
}

std::uint64_t ReverseBits(std::uint64_t x)
{
    x = (x >> 1 & 0x5555555555555555ULL) | (x & 0x5555555555555555ULL) << 1;
    x = (x >> 2 & 0x3333333333333333ULL) | (x & 0x3333333333333333ULL) << 2;
    x = (x >> 4 & 0x0F0F0F0F0F0F0F0FULL) | (x & 0x0F0F0F0F0F0F0F0FULL) << 4;
    return ByteSwap(x);
}

// count bytes from `from` to `to`, each exclusive-or'ed with flip; eight at
// a time, as the compiler keeps byte loops over two arrays plain.
void CopyFlipped(const std::uint8_t* from, std::size_t count, std::uint8_t flip, std::uint8_t* to)
{
    const std::uint64_t flips = 0x0101010101010101ULL * flip;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + i, 8);
        word ^= flips;
        std::memcpy(to + i, &word, 8);
    }
    for (; i < count; ++i)
        to[i] = from[i] ^ flip;
}

} // namespace

void TurnHalf(const GreyDots& dots, std::uint8_t flip, MonoRows& rows)
{
    for (int row = 0; row < rows.rowCount; ++row) {
        const std::uint8_t* line = LineOf(dots, dots.height - 1 - row);
        std::uint8_t* out
            = rows.bytes.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(rows.bytesPerRow);
        int byte = 0;
        // Eight bytes at a time: the line's last 64 dots not yet sent, turned.
        for (; byte + 8 <= rows.bytesPerRow; byte += 8) {
            const std::uint64_t turned = ReverseBits(SixtyFourDots(line, dots.width - 64 - 8 * byte));
            StoreInOrder(turned ^ 0x0101010101010101ULL * flip, out + byte);
        }
        for (; byte < rows.bytesPerRow; ++byte) {
            // Dots first .. first + 7 of the drawn line, sent last to first.
            // The byte after is read only when the eight start within a byte.
            const int first = dots.width - 8 - 8 * byte;
            const unsigned after = first % 8 == 0 ? 0U : line[first / 8 + 1];
            const unsigned pair = static_cast<unsigned>(line[first / 8]) << 8 | after;
            out[byte] = kReversedBits[(pair << (first % 8)) >> 8 & 0xFF] ^ flip;
        }
    }
}

void TurnQuarterPlain(const GreyDots& dots, bool clockwise, std::uint8_t flip, MonoRows& rows)
{
    const auto bytesPerRow = static_cast<std::ptrdiff_t>(rows.bytesPerRow);
    const auto stride = static_cast<std::ptrdiff_t>(dots.stride);
    // Down the drawing from the dot sent first of a block's eight lines.
    const std::ptrdiff_t lineStep = clockwise ? -stride : stride;
    // From the row of one column of the drawing to the row of the next.
    const std::ptrdiff_t rowStep = clockwise ? bytesPerRow : -bytesPerRow;
    const int columnBytes = (dots.width + 7) / 8;
    for (int column = 0; column < columnBytes; ++column) {
        const int columnDots = std::min(8, dots.width - 8 * column);
        const int firstX = 8 * column;
        std::uint8_t* firstRow = rows.bytes.data() + (clockwise ? firstX : dots.width - 1 - firstX) * bytesPerRow;
        const std::uint8_t* firstLine = dots.dots.data() + (clockwise ? dots.height - 1 : 0) * stride + column;
        for (int byte = 0; byte < rows.bytesPerRow; ++byte) {
            const std::uint8_t* line = firstLine + 8 * byte * lineStep;
            const std::ptrdiff_t l = lineStep;
            // Written out: compilers keep loops of eight plain here.
            const std::uint64_t block = Transpose8(std::uint64_t { line[0] } << 56 | std::uint64_t { line[l] } << 48
                | std::uint64_t { line[2 * l] } << 40 | std::uint64_t { line[3 * l] } << 32
                | std::uint64_t { line[4 * l] } << 24 | std::uint64_t { line[5 * l] } << 16
                | std::uint64_t { line[6 * l] } << 8 | std::uint64_t { line[7 * l] });
            std::uint8_t* out = firstRow + byte;
            const std::ptrdiff_t r = rowStep;
            if (columnDots == 8) {
                out[0] = static_cast<std::uint8_t>(block >> 56) ^ flip;
                out[r] = static_cast<std::uint8_t>(block >> 48) ^ flip;
                out[2 * r] = static_cast<std::uint8_t>(block >> 40) ^ flip;
                out[3 * r] = static_cast<std::uint8_t>(block >> 32) ^ flip;
                out[4 * r] = static_cast<std::uint8_t>(block >> 24) ^ flip;
                out[5 * r] = static_cast<std::uint8_t>(block >> 16) ^ flip;
                out[6 * r] = static_cast<std::uint8_t>(block >> 8) ^ flip;
                out[7 * r] = static_cast<std::uint8_t>(block) ^ flip;
            } else {
                for (int m = 0; m < columnDots; ++m, out += r)
                    *out = static_cast<std::uint8_t>(block >> (56 - 8 * m)) ^ flip;
            }
        }
    }
}

#if defined(__SSE2__)

namespace {

// Sixteen lines' sixteen bytes each (a[k] from line k) turned so that b[j]
// holds byte j of every line, line k in byte k.
void TransposeBytes16(const __m128i (&a)[16], __m128i (&b)[16])
{
    __m128i s8[16], s16[16], s32[16];
    for (int i = 0; i < 8; ++i) {
        s8[2 * i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
        s8[2 * i + 1] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 2; ++j) {
            s16[4 * i + j] = _mm_unpacklo_epi16(s8[4 * i + j], s8[4 * i + j + 2]);
            s16[4 * i + j + 2] = _mm_unpackhi_epi16(s8[4 * i + j], s8[4 * i + j + 2]);
        }
    }
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 4; ++j) {
            s32[8 * i + j] = _mm_unpacklo_epi32(s16[8 * i + j], s16[8 * i + j + 4]);
            s32[8 * i + j + 4] = _mm_unpackhi_epi32(s16[8 * i + j], s16[8 * i + j + 4]);
        }
    }
    // s32[j] holds two bytes of lines 0 to 7, s32[j + 8] the same of lines 8
    // to 15: bytes 0 and 1, 8 and 9, 4 and 5, and so on.
    constexpr int kFirstByte[8] = { 0, 8, 4, 12, 2, 10, 6, 14 };
    for (int j = 0; j < 8; ++j) {
        b[kFirstByte[j]] = _mm_unpacklo_epi64(s32[j], s32[j + 8]);
        b[kFirstByte[j] + 1] = _mm_unpackhi_epi64(s32[j], s32[j + 8]);
    }
}

// The two bytes of eight rows from a byte of sixteen lines turned (their
// first dots in bit 7 of its bytes), the rows `rowStep` apart.
void WriteEightRows(__m128i bits, unsigned flips, std::uint8_t* out, std::ptrdiff_t rowStep)
{
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
    for (int dot = 0; dot < 8; ++dot, out += rowStep, bits = _mm_add_epi8(bits, bits)) {
        const auto mask = static_cast<std::uint16_t>(static_cast<unsigned>(_mm_movemask_epi8(bits)) ^ flips);
        std::memcpy(out, &mask, 2);
    }
}

// The same for the last dots of a line, or one byte of each row.
void WriteRows(__m128i bits, int dotCount, bool pair, unsigned flips, std::uint8_t* out, std::ptrdiff_t rowStep)
{
    for (int dot = 0; dot < dotCount; ++dot, out += rowStep, bits = _mm_add_epi8(bits, bits)) {
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bits)) ^ flips;
        out[0] = static_cast<std::uint8_t>(mask);
        if (pair)
            out[1] = static_cast<std::uint8_t>(mask >> 8);
    }
}

// A quarter turn sixteen lines by 128 dots at a time, from the rows' byte
// firstByte on: the bytes turned, then each byte's dots taken from bit 7 of
// all sixteen at once, giving two bytes of a row. The dots are read in whole
// blocks of sixteen bytes, past the last dot of a line (GreyDots leaves room
// for that at the end); rows past the last dot are not written.
void TurnQuarterBySixteen(const GreyDots& dots, bool clockwise, std::uint8_t flip, MonoRows& rows, int firstByte)
{
    const auto bytesPerRow = static_cast<std::ptrdiff_t>(rows.bytesPerRow);
    const int columnBytes = (dots.width + 7) / 8;
    const unsigned flips = flip * 0x0101U;
    // From the row of one column of the drawing to the row of the next.
    const std::ptrdiff_t rowStep = clockwise ? bytesPerRow : -bytesPerRow;
    for (int byte = firstByte; byte < rows.bytesPerRow; byte += 2) {
        const bool pair = byte + 1 < rows.bytesPerRow;
        // The line whose dot goes to bit 7 - i of the row's byte `byte`
        // (i < 8) or of the next (i - 8): placed so that the mask of
        // byte i of the turned bytes has the first of each eight in bit 7.
        const std::uint8_t* lines[16];
        for (int i = 0; i < 16; ++i) {
            const int sent = 8 * byte + (pair ? i : i % 8);
            const int y = clockwise ? dots.height - 1 - sent : sent;
            const int slot = i < 8 ? 7 - i : 23 - i;
            lines[slot] = dots.dots.data() + static_cast<std::size_t>(y) * dots.stride;
        }
        for (int column = 0; column < columnBytes; column += 16) {
            __m128i in[16], turned[16];
            for (int k = 0; k < 16; ++k)
                in[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[k] + column));
            TransposeBytes16(in, turned);
            const int byteCount = std::min(16, columnBytes - column);
            for (int j = 0; j < byteCount; ++j) {
                const int firstX = 8 * (column + j);
                std::uint8_t* out
                    = rows.bytes.data() + (clockwise ? firstX : dots.width - 1 - firstX) * bytesPerRow + byte;
                const int dotCount = std::min(8, dots.width - firstX);
                if (pair && dotCount == 8)
                    WriteEightRows(turned[j], flips, out, rowStep);
                else
                    WriteRows(turned[j], dotCount, pair, flips, out, rowStep);
            }
        }
    }
}

#if defined(PELLANOR_AVX2_READER)

// The four bytes of up to eight rows from a byte of thirty-two lines turned.
PELLANOR_WITH_AVX2 void WriteRowsOfFour(
    __m256i bits, int dotCount, std::uint32_t flips, std::uint8_t* out, std::ptrdiff_t rowStep)
{
#pragma GCC unroll 8
    for (int dot = 0; dot < dotCount; ++dot, out += rowStep, bits = _mm256_add_epi8(bits, bits)) {
        const std::uint32_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(bits)) ^ flips;
        std::memcpy(out, &mask, 4);
    }
}

// As TurnQuarterBySixteen, thirty-two lines at a time with AVX2: two blocks
// of sixteen turned side by side, each dot of all thirty-two taken at once,
// four bytes of a row. Returns the rows' first byte left to turn.
__attribute__((flatten)) PELLANOR_WITH_AVX2 int TurnQuarterByThirtyTwo(
    const GreyDots& dots, bool clockwise, std::uint8_t flip, MonoRows& rows)
{
    const auto bytesPerRow = static_cast<std::ptrdiff_t>(rows.bytesPerRow);
    const int columnBytes = (dots.width + 7) / 8;
    const std::uint32_t flips = flip * 0x01010101U;
    const std::ptrdiff_t rowStep = clockwise ? bytesPerRow : -bytesPerRow;
    int byte = 0;
    for (; byte + 4 <= rows.bytesPerRow; byte += 4) {
        // As for sixteen lines, the second sixteen in the upper half.
        const std::uint8_t* lines[32];
        for (int i = 0; i < 32; ++i) {
            const int sent = 8 * byte + i;
            const int y = clockwise ? dots.height - 1 - sent : sent;
            const int k = i % 16;
            lines[i - k + (k < 8 ? 7 - k : 23 - k)] = dots.dots.data() + static_cast<std::size_t>(y) * dots.stride;
        }
        for (int column = 0; column < columnBytes; column += 16) {
            __m128i in[2][16], turned[2][16];
            for (int half = 0; half < 2; ++half) {
                for (int k = 0; k < 16; ++k)
                    in[half][k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[16 * half + k] + column));
                TransposeBytes16(in[half], turned[half]);
            }
            const int byteCount = std::min(16, columnBytes - column);
            for (int j = 0; j < byteCount; ++j) {
                const int firstX = 8 * (column + j);
                std::uint8_t* out
                    = rows.bytes.data() + (clockwise ? firstX : dots.width - 1 - firstX) * bytesPerRow + byte;
                const __m256i bits = _mm256_setr_m128i(turned[0][j], turned[1][j]);
                // Eight dots but in a line's last byte: a loop of eight unrolled.
                if (dots.width - firstX >= 8)
                    WriteRowsOfFour(bits, 8, flips, out, rowStep);
                else
                    WriteRowsOfFour(bits, dots.width - firstX, flips, out, rowStep);
            }
        }
    }
    return byte;
}

#endif

} // namespace

#endif

// A quarter turn: each row of the result is a column of the drawing, read
// bottom to top (clockwise) or top to bottom.
void TurnQuarter(const GreyDots& dots, bool clockwise, std::uint8_t flip, MonoRows& rows)
{
#if defined(__SSE2__)
    int firstByte = 0;
#if defined(PELLANOR_AVX2_READER)
    if (avx2::Available())
        firstByte = TurnQuarterByThirtyTwo(dots, clockwise, flip, rows);
#endif
    TurnQuarterBySixteen(dots, clockwise, flip, rows, firstByte);
#else
    TurnQuarterPlain(dots, clockwise, flip, rows);
#endif
}

void CopyAsDrawn(const GreyDots& dots, std::uint8_t flip, MonoRows& rows)
{
    for (int row = 0; row < rows.rowCount; ++row)
        CopyFlipped(LineOf(dots, row), static_cast<std::size_t>(rows.bytesPerRow), flip,
            rows.bytes.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(rows.bytesPerRow));
}

} // namespace pellanor
