#include "printing/job/mono_image_avx2.h"

#if defined(PELLANOR_AVX2_READER)

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include <immintrin.h>

namespace pellanor::avx2 {

namespace {

// Four grey bins as 0.114 B + 0.587 G + 0.299 R in double precision, cut to
// an integer: the same products and sums in the same order as for one
// pixel, so every colour lands in the same bin. The sum stays within 0 to
// 255, so nothing needs clamping.
PELLANOR_WITH_AVX2 inline __m128i FourBins(__m128i blue, __m128i green, __m128i red)
{
    const __m256d grey = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0.114), _mm256_cvtepi32_pd(blue)),
                                           _mm256_mul_pd(_mm256_set1_pd(0.587), _mm256_cvtepi32_pd(green))),
        _mm256_mul_pd(_mm256_set1_pd(0.299), _mm256_cvtepi32_pd(red)));
    return _mm256_cvttpd_epi32(grey);
}

// The bins of eight colours (alpha cleared) in the low eight bytes.
PELLANOR_WITH_AVX2 inline __m128i EightBins(__m256i colours)
{
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i blue = _mm256_and_si256(colours, low);
    const __m256i green = _mm256_and_si256(_mm256_srli_epi32(colours, 8), low);
    const __m256i red = _mm256_srli_epi32(colours, 16);
    const __m128i first
        = FourBins(_mm256_castsi256_si128(blue), _mm256_castsi256_si128(green), _mm256_castsi256_si128(red));
    const __m128i second = FourBins(
        _mm256_extracti128_si256(blue, 1), _mm256_extracti128_si256(green, 1), _mm256_extracti128_si256(red, 1));
    return _mm_packus_epi16(_mm_packs_epi32(first, second), _mm_setzero_si128());
}

// A line being read; all inlined into ReadDotsLine, so that the counts and
// the places of the next pending entry and grey bytes stay in registers.
struct LineReading {
    std::uint8_t* dots;
    std::uint32_t lineStart;
    PendingThirtyTwo* next;
    std::uint8_t* bins;
    std::uint8_t* levels;
    std::uint32_t white;
    std::uint32_t black;
    // Where the line below differs from this one so far.
    __m256i differBelow;
};

// Whether thirty-two colours are all neutral (red, green and blue alike;
// alpha is not looked at).
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline bool AllNeutral(__m256i c0, __m256i c1, __m256i c2, __m256i c3)
{
    // Blue against green and green against red, in the low 16 bits.
    const __m256i d0 = _mm256_xor_si256(c0, _mm256_srli_epi32(c0, 8));
    const __m256i d1 = _mm256_xor_si256(c1, _mm256_srli_epi32(c1, 8));
    const __m256i d2 = _mm256_xor_si256(c2, _mm256_srli_epi32(c2, 8));
    const __m256i d3 = _mm256_xor_si256(c3, _mm256_srli_epi32(c3, 8));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(d0, d1), _mm256_or_si256(d2, d3));
    return _mm256_testz_si256(any, _mm256_set1_epi32(0xFFFF));
}

// The levels of thirty-two neutral colours, the first lowest.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline __m256i ThirtyTwoLevels(
    __m256i c0, __m256i c1, __m256i c2, __m256i c3)
{
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i words01 = _mm256_packus_epi32(_mm256_and_si256(c0, low), _mm256_and_si256(c1, low));
    const __m256i words23 = _mm256_packus_epi32(_mm256_and_si256(c2, low), _mm256_and_si256(c3, low));
    // Four pixels to a 32-bit lane, in the order 0, 8, 16, 24, 4, 12, 20, 28.
    const __m256i bytes = _mm256_packus_epi16(words01, words23);
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The bins of thirty-two colours (alpha cleared), the first lowest.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline __m256i ThirtyTwoBins(
    __m256i c0, __m256i c1, __m256i c2, __m256i c3)
{
    return _mm256_setr_m128i(
        _mm_unpacklo_epi64(EightBins(c0), EightBins(c1)), _mm_unpacklo_epi64(EightBins(c2), EightBins(c3)));
}

// As kSetLanesFirst, for the upper eight bytes of sixteen.
constexpr std::array<std::uint64_t, 256> kUpperSetLanesFirst = [] {
    std::array<std::uint64_t, 256> table {};
    for (std::size_t lanes = 0; lanes < 256; ++lanes)
        table[lanes] = kSetLanesFirst[lanes] + 0x0808080808080808ULL;
    return table;
}();

// Of 32 bytes, those of the set lanes of `lanes` (byte i in bit i) written
// to `to` one after the other, eight bytes at a time; returns the end.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline std::uint8_t* WriteSetLanes(
    __m256i bytes, std::uint32_t lanes, std::uint8_t* to)
{
    const __m128i halves[2] = { _mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1) };
#pragma GCC unroll 4
    for (int eight = 0; eight < 4; ++eight) {
        const unsigned set = lanes >> (8 * eight) & 0xFF;
        const std::uint64_t* shuffles = eight % 2 == 0 ? kSetLanesFirst.data() : kUpperSetLanesFirst.data();
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to),
            _mm_shuffle_epi8(halves[eight / 2], _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shuffles + set))));
        to += std::popcount(set);
    }
    return to;
}

// Thirty-two bytes with each eight in the other order: pixel order into
// sending order, the last pixel of each eight first.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline __m256i LastFirst(__m256i bytes)
{
    return _mm256_shuffle_epi8(bytes,
        _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
            11, 10, 9, 8));
}

// Thirty-two pixels from dot x on whose dots wait for the threshold: their
// bins (or levels) in sending order.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline void KeepPending(
    __m256i sentBins, int x, bool levels, LineReading& line)
{
    PendingThirtyTwo& pending = *line.next++;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pending.bins.data()), sentBins);
    pending.byte = line.lineStart + static_cast<std::uint32_t>(x / 8);
    pending.levels = levels;
}

// Thirty-two neutral pixels from dot x on (alpha not looked at), not all
// white: their levels
// tell black (0) and white (255) as well, all in one vector. The dots of
// the black ones are written and the pixels counted; where there are
// greys, they are kept for the threshold and their levels written for the
// histogram, without a branch on which of them are grey.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline void ReadNeutral(
    __m256i c0, __m256i c1, __m256i c2, __m256i c3, int x, LineReading& line)
{
    const __m256i sent = LastFirst(ThirtyTwoLevels(c0, c1, c2, c3));
    const auto dots = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(sent, _mm256_setzero_si256())));
    const auto whites = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(sent, _mm256_set1_epi8(-1))));
    // The four bytes in memory order.
    std::memcpy(line.dots + x / 8, &dots, 4);
    line.black += static_cast<std::uint32_t>(std::popcount(dots));
    line.white += static_cast<std::uint32_t>(std::popcount(whites));
    const std::uint32_t greys = ~(dots | whites);
    if (greys == 0)
        return;
    line.levels = WriteSetLanes(sent, greys, line.levels);
    KeepPending(sent, x, true, line);
}

// Of eight colours, the black ones as a byte in sending order (pixel 0 in
// bit 7); and in `plain`, the black and white ones, pixel i in bit i.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline unsigned BlackDots(__m256i colours, unsigned& plain)
{
    const __m256i black = _mm256_cmpeq_epi32(colours, _mm256_setzero_si256());
    const __m256i white = _mm256_cmpeq_epi32(colours, _mm256_set1_epi32(0xFFFFFF));
    plain = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(black, white))));
    const __m256i lastFirst = _mm256_permutevar8x32_epi32(black, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lastFirst)));
}

// Thirty-two pixels from dot x on (a multiple of 32); all white in one
// test, as most of a label is, and the neutral ones (black, white and the
// greys of text edges) all in one vector.
PELLANOR_WITH_AVX2 __attribute__((always_inline)) inline void ReadThirtyTwo(
    const QRgb* pixels, const QRgb* below, int x, LineReading& line)
{
    const __m256i rgb = _mm256_set1_epi32(0xFFFFFF);
    const auto* at = reinterpret_cast<const __m256i*>(pixels);
    // With alpha: the tests and the levels below do not look at it.
    const __m256i a0 = _mm256_loadu_si256(at);
    const __m256i a1 = _mm256_loadu_si256(at + 1);
    const __m256i a2 = _mm256_loadu_si256(at + 2);
    const __m256i a3 = _mm256_loadu_si256(at + 3);
    const auto* under = reinterpret_cast<const __m256i*>(below);
    line.differBelow = _mm256_or_si256(line.differBelow,
        _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(a0, _mm256_loadu_si256(under)),
                            _mm256_xor_si256(a1, _mm256_loadu_si256(under + 1))),
            _mm256_or_si256(_mm256_xor_si256(a2, _mm256_loadu_si256(under + 2)),
                _mm256_xor_si256(a3, _mm256_loadu_si256(under + 3)))));
    if (_mm256_testc_si256(_mm256_and_si256(_mm256_and_si256(a0, a1), _mm256_and_si256(a2, a3)), rgb)) {
        line.white += 32;
        return;
    }
    if (AllNeutral(a0, a1, a2, a3)) {
        ReadNeutral(a0, a1, a2, a3, x, line);
        return;
    }
    const __m256i c0 = _mm256_and_si256(a0, rgb);
    const __m256i c1 = _mm256_and_si256(a1, rgb);
    const __m256i c2 = _mm256_and_si256(a2, rgb);
    const __m256i c3 = _mm256_and_si256(a3, rgb);
    unsigned p0, p1, p2, p3;
    const std::uint32_t dots
        = BlackDots(c0, p0) | BlackDots(c1, p1) << 8 | BlackDots(c2, p2) << 16 | BlackDots(c3, p3) << 24;
    std::memcpy(line.dots + x / 8, &dots, 4);
    const unsigned plain = p0 | p1 << 8 | p2 << 16 | p3 << 24;
    const auto blacks = static_cast<std::uint32_t>(std::popcount(dots));
    line.black += blacks;
    line.white += static_cast<std::uint32_t>(std::popcount(plain)) - blacks;
    if (plain == 0xFFFFFFFF)
        return;
    const __m256i bins = ThirtyTwoBins(c0, c1, c2, c3);
    line.bins = WriteSetLanes(bins, ~plain, line.bins);
    KeepPending(LastFirst(bins), x, false, line);
}

} // namespace

bool Available()
{
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return available;
}

PELLANOR_WITH_AVX2 LineTally ReadDotsLine(const QRgb* pixels, const QRgb* below, int width, std::uint32_t lineStart,
    std::uint8_t* dotsLine, PendingThirtyTwo* pending, std::uint8_t* greyBins, std::uint8_t* greyLevels)
{
    LineReading line { dotsLine, lineStart, pending, greyBins, greyLevels, 0, 0, _mm256_setzero_si256() };
    int x = 0;
    for (; x + 32 <= width; x += 32)
        ReadThirtyTwo(pixels + x, below + x, x, line);
    QRgb differLast = 0;
    if (x < width) {
        // The last short group filled up with white, then taken off the count.
        QRgb filled[32];
        std::fill(std::begin(filled), std::end(filled), 0xFFFFFFFF);
        std::copy(pixels + x, pixels + width, filled);
        ReadThirtyTwo(filled, filled, x, line);
        line.white -= static_cast<std::uint32_t>(32 - (width - x));
        for (; x < width; ++x)
            differLast |= pixels[x] ^ below[x];
    }
    return { line.white, line.black, static_cast<std::size_t>(line.next - pending),
        static_cast<std::size_t>(line.bins - greyBins), static_cast<std::size_t>(line.levels - greyLevels),
        differLast == 0 && _mm256_testz_si256(line.differBelow, line.differBelow) };
}

PELLANOR_WITH_AVX2 void SettleThirtyTwo(const std::vector<PendingThirtyTwo>& pending, std::uint8_t lastBlackGrey,
    std::uint8_t lastBlackLevel, std::uint8_t* dots)
{
    // Picked by index, not by a branch: the two kinds may come mixed.
    const __m256i limits[2]
        = { _mm256_set1_epi8(static_cast<char>(lastBlackGrey)), _mm256_set1_epi8(static_cast<char>(lastBlackLevel)) };
    for (const PendingThirtyTwo& entry : pending) {
        const __m256i bins = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entry.bins.data()));
        const __m256i black = _mm256_cmpeq_epi8(_mm256_min_epu8(bins, limits[entry.levels ? 1 : 0]), bins);
        const auto dotBytes = static_cast<std::uint32_t>(_mm256_movemask_epi8(black));
        std::memcpy(dots + entry.byte, &dotBytes, 4);
    }
}

PELLANOR_WITH_AVX2 bool SameLine(const QRgb* line, const QRgb* other, int width)
{
    const auto* a = reinterpret_cast<const __m256i*>(line);
    const auto* b = reinterpret_cast<const __m256i*>(other);
    __m256i differ = _mm256_setzero_si256();
    int x = 0;
    for (; x + 32 <= width; x += 32, a += 4, b += 4) {
        const __m256i d0 = _mm256_xor_si256(_mm256_loadu_si256(a), _mm256_loadu_si256(b));
        const __m256i d1 = _mm256_xor_si256(_mm256_loadu_si256(a + 1), _mm256_loadu_si256(b + 1));
        const __m256i d2 = _mm256_xor_si256(_mm256_loadu_si256(a + 2), _mm256_loadu_si256(b + 2));
        const __m256i d3 = _mm256_xor_si256(_mm256_loadu_si256(a + 3), _mm256_loadu_si256(b + 3));
        differ = _mm256_or_si256(differ, _mm256_or_si256(_mm256_or_si256(d0, d1), _mm256_or_si256(d2, d3)));
    }
    QRgb rest = 0;
    for (; x < width; ++x)
        rest |= line[x] ^ other[x];
    return rest == 0 && _mm256_testz_si256(differ, differ);
}

PELLANOR_WITH_AVX2 void GreyBinsOfLine(const QRgb* pixels, int count, std::uint8_t* bins, GreyHistogram& histogram)
{
    const __m256i rgb = _mm256_set1_epi32(0xFFFFFF);
    for (int x = 0; x < count; x += 8) {
        QRgb eight[8];
        std::fill(std::begin(eight), std::end(eight), 0xFFFFFFFF);
        std::copy(pixels + x, pixels + std::min(count, x + 8), eight);
        std::uint8_t found[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(found),
            EightBins(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight)), rgb)));
        for (int i = 0; i < std::min(8, count - x); ++i) {
            bins[x + i] = found[i];
            ++histogram[found[i]];
        }
    }
}

} // namespace pellanor::avx2

#endif
