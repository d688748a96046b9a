#include "printing/job/mono_image.h"

#include "printing/job/dot_turns.h"
#include "printing/job/mono_image_avx2.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellanor {

namespace {

// The grey as the threshold has always counted it, in double precision.
int DoubleGreyBin(QRgb pixel)
{
    const double grey = 0.114 * qBlue(pixel) + 0.587 * qGreen(pixel) + 0.299 * qRed(pixel);
    return static_cast<int>(std::clamp(grey, 0.0, 255.0));
}

// In whole numbers the grey is k / 1000 with k = 114 B + 587 G + 299 R, and
// that cut to an integer is the double's bin, except where k is a multiple
// of 1000: there the double may land just below and give one less. For a
// given B and G only one R makes k such a multiple (299 is prime to 1000),
// so one bit per (B, G) says whether that colour's bin is one less.
struct LowerBinTable {
    std::array<std::uint8_t, 256 * 256 / 8> bits {};

    bool Lower(QRgb pixel) const
    {
        const unsigned index = (pixel & 0xFF) << 8 | (pixel >> 8 & 0xFF);
        return (bits[index >> 3] >> (index & 7)) & 1;
    }
};

LowerBinTable MakeLowerBinTable()
{
    int inverse299 = 1;
    while (299 * inverse299 % 1000 != 1)
        ++inverse299;
    LowerBinTable table;
    for (int blue = 0; blue < 256; ++blue) {
        for (int green = 0; green < 256; ++green) {
            const int rest = (1000 - (114 * blue + 587 * green) % 1000) % 1000;
            const int red = rest * inverse299 % 1000;
            if (red > 255)
                continue;
            const int k = 114 * blue + 587 * green + 299 * red;
            if (DoubleGreyBin(qRgb(red, green, blue)) < k / 1000) {
                const int index = blue << 8 | green;
                table.bits[static_cast<std::size_t>(index >> 3)] |= static_cast<std::uint8_t>(1 << (index & 7));
            }
        }
    }
    return table;
}

const LowerBinTable& LowerBins()
{
    static const LowerBinTable table = MakeLowerBinTable();
    return table;
}

int GreyBinWith(const LowerBinTable& lower, QRgb pixel)
{
    const int k = 114 * static_cast<int>(pixel & 0xFF) + 587 * static_cast<int>(pixel >> 8 & 0xFF)
        + 299 * static_cast<int>(pixel >> 16 & 0xFF);
    const int whole = k / 1000;
    return whole * 1000 == k && lower.Lower(pixel) ? whole - 1 : whole;
}

constexpr QRgb kRgbBits = 0x00FFFFFF;

// Sixteen dots, dot i in bit i of `lanes`, as two bytes in sending order.
void WriteSixteenDots(unsigned lanes, std::uint8_t* out)
{
    out[0] = kReversedBits[lanes & 0xFF];
    out[1] = kReversedBits[lanes >> 8 & 0xFF];
}

enum class GroupKind { AllWhite, AllBlack, BlackAndWhite, Greys };

// Which of sixteen pixels (pixel i in bit i) are black, and which are
// neither black nor white.
struct GroupLanes {
    unsigned black = 0;
    unsigned grey = 0;
};

// What a group of sixteen pixels holds. Bins and grey lanes are written only
// for Greys; black lanes for BlackAndWhite and Greys. The pixels of bins
// 0 and 255 are counted in black and white, the bins of the others written
// one a byte from greyBins on, for the histogram.
struct GroupCounts {
    std::uint8_t* greyBins;
    std::uint32_t white = 0;
    std::uint32_t black = 0;
#if defined(__SSE2__)
    // Lane by lane, for the groups of both.
    __m128i whiteLanes = _mm_setzero_si128();
    __m128i blackLanes = _mm_setzero_si128();
#endif

    // The white and the black pixels counted so far.
    std::pair<std::uint32_t, std::uint32_t> Totals() const
    {
#if defined(__SSE2__)
        alignas(16) std::uint32_t w[4], b[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(w), whiteLanes);
        _mm_store_si128(reinterpret_cast<__m128i*>(b), blackLanes);
        return { white + w[0] + w[1] + w[2] + w[3], black + b[0] + b[1] + b[2] + b[3] };
#else
        return { white, black };
#endif
    }
};

#if defined(__SSE2__)

// Four lanes of 0 or -1 each, sixteen in all, as a 16-bit mask.
unsigned LaneMask(__m128i a, __m128i b, __m128i c, __m128i d)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))));
}

// The bin before the one-less correction: k / 1000 with k = 114 B + 587 G +
// 299 R, taken in single precision from k + 0.5 (never within 0.0005 of the
// next whole number); and whether k is a multiple of 1000.
__m128i WholeGreys(__m128i pixels, __m128i& multiple)
{
    const __m128i k = _mm_add_epi32(
        _mm_madd_epi16(_mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF)), _mm_set1_epi32(114 | 299 << 16)),
        _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(pixels, 8), _mm_set1_epi32(0xFF)), _mm_set1_epi32(587)));
    const __m128i whole
        = _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(k), _mm_set1_ps(0.5f)), _mm_set1_ps(0.001f)));
    multiple = _mm_cmpeq_epi32(k, _mm_madd_epi16(whole, _mm_set1_epi32(1000)));
    return whole;
}

Q_ALWAYS_INLINE GroupKind ReadGroup(
    const LowerBinTable& lower, const QRgb* pixels, std::uint8_t* bins, GroupLanes& lanes, GroupCounts& counts)
{
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(kRgbBits));
    const __m128i zero = _mm_setzero_si128();
    const auto* at = reinterpret_cast<const __m128i*>(pixels);
    const __m128i r0 = _mm_loadu_si128(at);
    const __m128i r1 = _mm_loadu_si128(at + 1);
    const __m128i r2 = _mm_loadu_si128(at + 2);
    const __m128i r3 = _mm_loadu_si128(at + 3);
    const __m128i all = _mm_and_si128(_mm_and_si128(_mm_and_si128(r0, r1), _mm_and_si128(r2, r3)), rgb);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, rgb)) == 0xFFFF) {
        counts.white += 16;
        return GroupKind::AllWhite;
    }
    const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(r0, r1), _mm_or_si128(r2, r3)), rgb);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF) {
        counts.black += 16;
        return GroupKind::AllBlack;
    }
    const __m128i p0 = _mm_and_si128(r0, rgb);
    const __m128i p1 = _mm_and_si128(r1, rgb);
    const __m128i p2 = _mm_and_si128(r2, rgb);
    const __m128i p3 = _mm_and_si128(r3, rgb);
    const __m128i w0 = _mm_cmpeq_epi32(p0, rgb), w1 = _mm_cmpeq_epi32(p1, rgb);
    const __m128i w2 = _mm_cmpeq_epi32(p2, rgb), w3 = _mm_cmpeq_epi32(p3, rgb);
    const __m128i b0 = _mm_cmpeq_epi32(p0, zero), b1 = _mm_cmpeq_epi32(p1, zero);
    const __m128i b2 = _mm_cmpeq_epi32(p2, zero), b3 = _mm_cmpeq_epi32(p3, zero);
    // Lanes hold 0 or -1: subtracting counts them.
    counts.whiteLanes = _mm_sub_epi32(counts.whiteLanes, _mm_add_epi32(_mm_add_epi32(w0, w1), _mm_add_epi32(w2, w3)));
    counts.blackLanes = _mm_sub_epi32(counts.blackLanes, _mm_add_epi32(_mm_add_epi32(b0, b1), _mm_add_epi32(b2, b3)));
    lanes.black = LaneMask(b0, b1, b2, b3);
    const unsigned plainLanes
        = LaneMask(_mm_or_si128(w0, b0), _mm_or_si128(w1, b1), _mm_or_si128(w2, b2), _mm_or_si128(w3, b3));
    if (plainLanes == 0xFFFF)
        return GroupKind::BlackAndWhite;
    lanes.grey = ~plainLanes & 0xFFFF;

    __m128i m0, m1, m2, m3;
    const __m128i g0 = WholeGreys(p0, m0);
    const __m128i g1 = WholeGreys(p1, m1);
    const __m128i g2 = WholeGreys(p2, m2);
    const __m128i g3 = WholeGreys(p3, m3);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(bins), _mm_packus_epi16(_mm_packs_epi32(g0, g1), _mm_packs_epi32(g2, g3)));
    const unsigned multipleLanes = LaneMask(m0, m1, m2, m3);
    for (unsigned other = lanes.grey; other != 0; other &= other - 1) {
        const int lane = std::countr_zero(other);
        if ((multipleLanes >> lane & 1) && lower.Lower(pixels[lane]))
            --bins[lane];
        *counts.greyBins++ = bins[lane];
    }
    return GroupKind::Greys;
}

#else

Q_ALWAYS_INLINE GroupKind ReadGroup(
    const LowerBinTable& lower, const QRgb* pixels, std::uint8_t* bins, GroupLanes& lanes, GroupCounts& counts)
{
    unsigned whiteLanes = 0;
    lanes.black = 0;
    for (int i = 0; i < 16; ++i) {
        const QRgb colour = pixels[i] & kRgbBits;
        whiteLanes |= static_cast<unsigned>(colour == kRgbBits) << i;
        lanes.black |= static_cast<unsigned>(colour == 0) << i;
    }
    counts.white += static_cast<std::uint32_t>(std::popcount(whiteLanes));
    counts.black += static_cast<std::uint32_t>(std::popcount(lanes.black));
    if (whiteLanes == 0xFFFF)
        return GroupKind::AllWhite;
    if (lanes.black == 0xFFFF)
        return GroupKind::AllBlack;
    if ((whiteLanes | lanes.black) == 0xFFFF)
        return GroupKind::BlackAndWhite;
    lanes.grey = ~(whiteLanes | lanes.black) & 0xFFFF;
    for (int i = 0; i < 16; ++i) {
        const bool known = (i > 0 && !((pixels[i] ^ pixels[i - 1]) & kRgbBits));
        bins[i] = known ? bins[i - 1] : static_cast<std::uint8_t>(GreyBinWith(lower, pixels[i]));
        if (lanes.grey >> i & 1)
            *counts.greyBins++ = bins[i];
    }
    return GroupKind::Greys;
}

#endif

// Calls group(kind, x, bins, lanes) for each sixteen pixels of
// the line; a last short group is filled up with white, which is then taken
// off the count.
template <typename Group>
Q_ALWAYS_INLINE void ReadLine(
    const LowerBinTable& lower, const QRgb* line, int width, GroupCounts& counts, Group&& group)
{
    std::uint8_t bins[16];
    GroupLanes lanes;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const GroupKind kind = ReadGroup(lower, line + x, bins, lanes, counts);
        group(kind, x, bins, lanes);
    }
    if (x < width) {
        QRgb filled[16];
        std::fill(std::begin(filled), std::end(filled), 0xFFFFFFFF);
        std::copy(line + x, line + width, filled);
        const GroupKind kind = ReadGroup(lower, filled, bins, lanes, counts);
        group(kind, x, bins, lanes);
        counts.white -= static_cast<std::uint32_t>(16 - (width - x));
    }
}

} // namespace

PixelReader FastestPixelReader()
{
#if defined(PELLANOR_AVX2_READER)
    if (avx2::Available())
        return PixelReader::Avx2;
#endif
    return PixelReader::Portable;
}

namespace {

bool UsesAvx2(PixelReader reader)
{
#if defined(PELLANOR_AVX2_READER)
    return reader == PixelReader::Avx2 && avx2::Available();
#else
    (void)reader;
    return false;
#endif
}

} // namespace

namespace {

const std::array<std::uint8_t, 256>& NeutralGreyBins()
{
    static const std::array<std::uint8_t, 256> bins = [] {
        std::array<std::uint8_t, 256> table {};
        for (int grey = 0; grey < 256; ++grey)
            table[static_cast<std::size_t>(grey)] = static_cast<std::uint8_t>(DoubleGreyBin(qRgb(grey, grey, grey)));
        return table;
    }();
    return bins;
}

} // namespace

int GreyBinOfPixel(QRgb pixel)
{
    return GreyBinWith(LowerBins(), pixel);
}

void GreyBinsOfLine(
    const QRgb* pixels, int count, std::uint8_t* bins, GreyHistogram& histogram, [[maybe_unused]] PixelReader reader)
{
#if defined(PELLANOR_AVX2_READER)
    if (UsesAvx2(reader)) {
        avx2::GreyBinsOfLine(pixels, count, bins, histogram);
        return;
    }
#endif
    // The grey bins are written here too, and counted from `bins` below.
    std::vector<std::uint8_t> greyBins(static_cast<std::size_t>(std::max(count, 0)) + 16);
    GroupCounts counts { greyBins.data() };
    ReadLine(LowerBins(), pixels, count, counts,
        [&](GroupKind kind, int x, const std::uint8_t* groupBins, GroupLanes lanes) {
            const int size = std::min(16, count - x);
            for (int i = 0; i < size; ++i) {
                switch (kind) {
                case GroupKind::AllWhite: bins[x + i] = 255; break;
                case GroupKind::AllBlack: bins[x + i] = 0; break;
                case GroupKind::BlackAndWhite: bins[x + i] = (lanes.black >> i & 1) ? 0 : 255; break;
                case GroupKind::Greys: bins[x + i] = groupBins[i]; break;
                }
            }
        });
    for (int i = 0; i < count; ++i)
        ++histogram[bins[i]];
}

namespace {

// One line's groups into the dots (bin 0 set) or the pending greys, eight
// pixels to a pending entry, the bins of the greys written from greyBins on.
avx2::LineTally ReadDotsLine(
    const LowerBinTable& lower, const QRgb* pixels, std::uint32_t lineStart, GreyDots& greys, std::uint8_t* greyBins)
{
    GroupCounts counts { greyBins };
    std::uint8_t* line = greys.dots.data() + lineStart;
    const std::size_t firstPending = greys.pending.size();
    ReadLine(
        lower, pixels, greys.width, counts, [&](GroupKind kind, int x, const std::uint8_t* bins, GroupLanes lanes) {
            if (kind == GroupKind::BlackAndWhite || kind == GroupKind::AllBlack) {
                WriteSixteenDots(kind == GroupKind::AllBlack ? 0xFFFF : lanes.black, line + x / 8);
            } else if (kind == GroupKind::Greys) {
                for (int half = 0; half < 2; ++half) {
                    const unsigned greyLanes = lanes.grey >> (8 * half) & 0xFF;
                    const std::uint32_t byte = lineStart + static_cast<std::uint32_t>(x / 8 + half);
                    if (greyLanes == 0) {
                        greys.dots[byte] = kReversedBits[lanes.black >> (8 * half) & 0xFF];
                        continue;
                    }
                    PendingGreys& pending = greys.pending.emplace_back();
                    pending.byte = byte;
                    std::memcpy(pending.bins.data(), bins + 8 * half, 8);
                }
            }
        });
    const auto [white, black] = counts.Totals();
    return { white, black, greys.pending.size() - firstPending, static_cast<std::size_t>(counts.greyBins - greyBins),
        0 };
}

// A histogram counted in four parts, byte i into part i % 4: neighbouring
// greys are often the same, and adding to one count again and again waits
// for each addition to be stored.
struct SplitHistogram {
    std::array<GreyHistogram, 4> parts {};

    // Adds `times` to the count of each of `count` bins.
    void Add(const std::uint8_t* bins, std::size_t count, std::uint32_t times)
    {
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            parts[0][bins[i]] += times;
            parts[1][bins[i + 1]] += times;
            parts[2][bins[i + 2]] += times;
            parts[3][bins[i + 3]] += times;
        }
        for (; i < count; ++i)
            parts[0][bins[i]] += times;
    }

    std::uint32_t operator[](std::size_t bin) const
    {
        return parts[0][bin] + parts[1][bin] + parts[2][bin] + parts[3][bin];
    }
};

// The greys of the lines read, each line's written after those held: a
// line that is not repeated leaves them held, to be counted with those of
// many lines in one loop (a loop per line, of a length that varies, ends
// mispredicted); one that is, has them counted once for each of its lines.
struct LineGreys {
    // Room for the greys of one line.
    std::size_t lineRoom = 0;
    // Not cleared first: only what the readers write is counted.
    std::size_t room = 0;
    std::unique_ptr<std::uint8_t[]> bins;
    std::unique_ptr<std::uint8_t[]> levels;
    std::size_t heldBins = 0;
    std::size_t heldLevels = 0;
    // Of the line last read.
    avx2::LineTally tally;
    std::uint32_t lines = 0;
    // Whether it has pending greys: its repeats then take its dots once
    // they are settled.
    bool pending = false;

    explicit LineGreys(std::size_t forLine)
        : lineRoom(forLine),
          room(forLine + 16384),
          bins(std::make_unique_for_overwrite<std::uint8_t[]>(room)),
          levels(std::make_unique_for_overwrite<std::uint8_t[]>(room))
    {
    }

    std::uint8_t* NextBins() { return bins.get() + heldBins; }
    std::uint8_t* NextLevels() { return levels.get() + heldLevels; }

    // The line last read (if any) and its repeats; the held greys too where
    // another line might not find room.
    void CountInto(SplitHistogram& histogram, SplitHistogram& neutralLevels)
    {
        if (lines == 1) {
            heldBins += tally.bins;
            heldLevels += tally.levels;
        } else if (lines > 1) {
            histogram.Add(NextBins(), tally.bins, lines);
            neutralLevels.Add(NextLevels(), tally.levels, lines);
        }
        lines = 0;
        if (room - heldBins < lineRoom || room - heldLevels < lineRoom)
            CountHeld(histogram, neutralLevels);
    }

    void CountHeld(SplitHistogram& histogram, SplitHistogram& neutralLevels)
    {
        histogram.Add(bins.get(), heldBins, 1);
        neutralLevels.Add(levels.get(), heldLevels, 1);
        heldBins = 0;
        heldLevels = 0;
    }
};

// Whether a line of `width` pixels (`bytes` bytes) is the same as the other.
bool SameLine(const QRgb* line, const QRgb* other, int width, std::size_t bytes, [[maybe_unused]] bool avx2)
{
#if defined(PELLANOR_AVX2_READER)
    if (avx2)
        return avx2::SameLine(line, other, width);
#endif
    (void)width;
    return std::memcmp(line, other, bytes) == 0;
}

// A line that is not the same as the one above, its dots from byte
// lineStart of greys.dots on: by the vector reader where lower is null,
// else by the portable one.
avx2::LineTally ReadNewLine(const QRgb* pixels, [[maybe_unused]] const QRgb* below, std::uint32_t lineStart,
    const LowerBinTable* lower, GreyDots& greys, LineGreys& last)
{
#if defined(PELLANOR_AVX2_READER)
    if (!lower) {
        // Room for one entry per 32 dots, written in place (the entries are
        // not cleared first) and cut to those written.
        std::vector<PendingThirtyTwo>& pending = greys.pendingThirtyTwo;
        const std::size_t first = pending.size();
        pending.resize(first + greys.stride / 4);
        const avx2::LineTally tally = avx2::ReadDotsLine(pixels, below, greys.width, lineStart,
            greys.dots.data() + lineStart, pending.data() + first, last.NextBins(), last.NextLevels());
        pending.resize(first + tally.pending);
        return tally;
    }
#endif
    return ReadDotsLine(*lower, pixels, lineStart, greys, last.NextBins());
}

} // namespace

GreyDots ReadGreyDots(const QImage& image, PixelReader reader)
{
    GreyDots greys;
    greys.width = image.width();
    greys.height = image.height();
    // Whole words of 32 dots: the last group of a line is read whole.
    greys.stride = static_cast<std::size_t>((greys.width + 31) / 32 * 4);
    // And room for a quarter turn to read sixteen bytes from any byte of a line.
    greys.dots.resize(greys.stride * static_cast<std::size_t>(greys.height) + 16);
    greys.sameAsAbove.resize(static_cast<std::size_t>(greys.height));
    const bool avx2 = UsesAvx2(reader);
    // Room for the greys of a label with text, grown for more.
    if (avx2)
        greys.pendingThirtyTwo.reserve(static_cast<std::size_t>(greys.height) * greys.stride / 16);
    else
        greys.pending.reserve(static_cast<std::size_t>(greys.height) * greys.stride / 4);
    // The vector reader needs no table of bins.
    const LowerBinTable* lower = avx2 ? nullptr : &LowerBins();
    // Every pixel of a line and a group of sixteen more.
    LineGreys last(8 * greys.stride + 16);
    std::uint64_t white = 0;
    std::uint64_t black = 0;
    SplitHistogram greyBins;
    SplitHistogram neutralLevels;
    const std::size_t lineBytes = static_cast<std::size_t>(greys.width) * sizeof(QRgb);
    const auto* firstLine = image.constBits();
    const auto bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    const QRgb* previous = nullptr;
    // Whether this line is the same as the one above, when the vector
    // reader has found it out while reading that one.
    enum class Above { Unknown, Same, Different } above = Above::Unknown;
    for (int y = 0; y < greys.height; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(firstLine + static_cast<std::size_t>(y) * bytesPerLine);
        const std::size_t lineStart = static_cast<std::size_t>(y) * greys.stride;
        // Labels repeat lines: bars, frames, white space.
        const bool same = previous
            && (above == Above::Unknown ? SameLine(pixels, previous, greys.width, lineBytes, avx2)
                                        : above == Above::Same);
        above = Above::Unknown;
        if (same) {
            greys.sameAsAbove[static_cast<std::size_t>(y)] = 1;
            if (last.pending)
                greys.repeatedLines.push_back(static_cast<std::uint32_t>(y));
            else
                std::memcpy(greys.dots.data() + lineStart, greys.dots.data() + lineStart - greys.stride, greys.stride);
        } else {
            last.CountInto(greyBins, neutralLevels);
            const QRgb* below = y + 1 < greys.height
                ? reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(pixels) + bytesPerLine)
                : pixels;
            last.tally = ReadNewLine(pixels, below, static_cast<std::uint32_t>(lineStart), lower, greys, last);
            last.pending = last.tally.pending != 0;
            if (avx2)
                above = last.tally.sameBelow ? Above::Same : Above::Different;
        }
        ++last.lines;
        white += last.tally.white;
        black += last.tally.black;
        previous = pixels;
    }
    last.CountInto(greyBins, neutralLevels);
    last.CountHeld(greyBins, neutralLevels);
    greys.histogram[255] += static_cast<std::uint32_t>(white);
    greys.histogram[0] += static_cast<std::uint32_t>(black);
    const std::array<std::uint8_t, 256>& levelBins = NeutralGreyBins();
    for (std::size_t level = 0; level < 256; ++level) {
        greys.histogram[level] += greyBins[level];
        greys.histogram[levelBins[level]] += neutralLevels[level];
    }
    return greys;
}

namespace {

// The dots of the pending groups, now that the threshold is known.
void SettlePending(GreyDots& greys, std::uint8_t lastBlackGrey)
{
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(static_cast<char>(lastBlackGrey));
#endif
    for (const PendingGreys& pending : greys.pending) {
#if defined(__SSE2__)
        const __m128i bins = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pending.bins.data()));
        const auto lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bins, limit), bins)));
#else
        unsigned lanes = 0;
        for (int i = 0; i < 8; ++i)
            lanes |= static_cast<unsigned>(pending.bins[static_cast<std::size_t>(i)] <= lastBlackGrey) << i;
#endif
        greys.dots[pending.byte] = kReversedBits[lanes & 0xFF];
    }
}

} // namespace

void SettleDots(GreyDots& greys, int lastBlackGrey)
{
    const auto lastBlack = static_cast<std::uint8_t>(std::clamp(lastBlackGrey, 0, 254));
    SettlePending(greys, lastBlack);
#if defined(PELLANOR_AVX2_READER)
    if (!greys.pendingThirtyTwo.empty()) {
        // A neutral grey's bin grows with its level: it is black up to the
        // last level whose bin is black.
        const std::array<std::uint8_t, 256>& levelBins = NeutralGreyBins();
        std::size_t lastBlackLevel = 0;
        while (lastBlackLevel < 255 && levelBins[lastBlackLevel + 1] <= lastBlack)
            ++lastBlackLevel;
        avx2::SettleThirtyTwo(
            greys.pendingThirtyTwo, lastBlack, static_cast<std::uint8_t>(lastBlackLevel), greys.dots.data());
    }
#endif
    // From the top down, so that a run of repeats copies its first line.
    for (const std::uint32_t y : greys.repeatedLines) {
        std::uint8_t* line = greys.dots.data() + std::size_t { y } * greys.stride;
        std::memcpy(line, line - greys.stride, greys.stride);
    }
}

MonoRows PackDots(GreyDots& greys, int lastBlackGrey, OrientationType type, std::uint8_t flip)
{
    const bool quarter = type == ORIENT_QUARTER_CLOCKWISE || type == ORIENT_QUARTER_ANTICLOCKWISE;
    MonoRows rows;
    rows.widthDots = quarter ? greys.height : greys.width;
    rows.rowCount = quarter ? greys.width : greys.height;
    rows.bytesPerRow = rows.widthDots / 8;
    rows.bytes.resize(static_cast<std::size_t>(rows.bytesPerRow) * static_cast<std::size_t>(rows.rowCount));
    if (rows.bytes.empty())
        return rows;
    SettleDots(greys, lastBlackGrey);

    switch (type) {
    case ORIENT_QUARTER_CLOCKWISE: TurnQuarter(greys, true, flip, rows); break;
    case ORIENT_QUARTER_ANTICLOCKWISE: TurnQuarter(greys, false, flip, rows); break;
    case ORIENT_HALF_TURN: TurnHalf(greys, flip, rows); break;
    case ORIENT_AS_DRAWN:
    default: CopyAsDrawn(greys, flip, rows); break;
    }
    return rows;
}

} // namespace pellanor
