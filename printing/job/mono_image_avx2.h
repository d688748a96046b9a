#pragma once
// The first pass of the image reduction thirty-two pixels at a time with
// AVX2, chosen at run time (the row coding of GRAPH takes it too): the build
// runs on every x86-64 and elsewhere, and Available() says whether this
// processor (and this build) can take it. PELLANOR_NO_AVX2 leaves it out of
// an x86-64 build, as other processors have it left out.
#include "printing/job/mono_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(PELLANOR_NO_AVX2)
#define PELLANOR_AVX2_READER 1
// A function compiled for AVX2, to be called only where Available().
#define PELLANOR_WITH_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace pellanor::avx2 {

// The white and the black pixels of a line, its pending entries, how many
// grey bins and neutral levels it wrote for the histogram.
struct LineTally {
    std::uint32_t white = 0;
    std::uint32_t black = 0;
    std::size_t pending = 0;
    std::size_t bins = 0;
    std::size_t levels = 0;
    // Whether the line below is the same (from the vector reader only).
    bool sameBelow = false;
};

// For each set of lanes (bit i for byte i), the shuffle that moves those
// bytes to the front, in order.
inline constexpr std::array<std::uint64_t, 256> kSetLanesFirst = [] {
    std::array<std::uint64_t, 256> table {};
    for (unsigned lanes = 0; lanes < 256; ++lanes) {
        std::uint64_t shuffle = 0;
        int to = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (lanes >> lane & 1)
                shuffle |= std::uint64_t { lane } << (8 * to++);
        }
        table[lanes] = shuffle;
    }
    return table;
}();

#if defined(PELLANOR_AVX2_READER)

bool Available();

// One line of `width` pixels, compared with the line below on the way (a
// text's lines differ, and the line below is then read while this one is
// worked on; `below` may be the line itself where there is none): its
// black pixels set in dotsLine (all zero
// before, room for a whole number of 32-dot words), the thirty-two pixels
// at a time that hold other greys written from `pending` on (room for one
// entry per four bytes of dotsLine; their byte counted from lineStart), and
// the bins of those greys written one a byte to greyBins, or their levels
// to greyLevels where all thirty-two are neutral (each with room for the
// line's pixels and 8 more bytes).
LineTally ReadDotsLine(const QRgb* pixels, const QRgb* below, int width, std::uint32_t lineStart,
    std::uint8_t* dotsLine, PendingThirtyTwo* pending, std::uint8_t* greyBins, std::uint8_t* greyLevels);

// The dots of the pending pixels: those of bins up to lastBlackGrey, or of
// levels up to lastBlackLevel.
void SettleThirtyTwo(const std::vector<PendingThirtyTwo>& pending, std::uint8_t lastBlackGrey,
    std::uint8_t lastBlackLevel, std::uint8_t* dots);

// Whether two lines of `width` pixels are the same, alpha too. Read whole,
// without stopping at the first difference: a line that differs is read
// next anyway.
bool SameLine(const QRgb* line, const QRgb* other, int width);

// As GreyBinsOfLine.
void GreyBinsOfLine(const QRgb* pixels, int count, std::uint8_t* bins, GreyHistogram& histogram);

#endif

} // namespace pellanor::avx2
