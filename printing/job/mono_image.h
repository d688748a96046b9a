#pragma once
// The two passes that reduce a 32-bit image to printer dots. Labels are
// mostly white and black, and those are dots or not whatever the threshold
// (white's grey, 255, is always above it; black's, 0, never), so the first
// pass packs them at once while it counts the grey histogram, and keeps the
// grey bins of only the pixels in between. Once the threshold is known, the
// second pass settles those and turns the rows. Every pixel gets the same
// bin as 0.114 B + 0.587 G + 0.299 R in double precision, cut to an integer.
#include "printing/job/print_image.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace pellanor {

using GreyHistogram = std::array<std::uint32_t, 256>;

// Each byte with its bits in the other order: dots read into bit i for
// pixel i become a byte in sending order, the first dot in bit 7.
inline constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> table {};
    for (int value = 0; value < 256; ++value) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((value >> bit) & 1) << (7 - bit);
        table[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}();

// The grey bin of one pixel (alpha is not looked at).
int GreyBinOfPixel(QRgb pixel);

// How the pixels are read: eight at a time with AVX2 where the processor has
// it, else with the instructions every processor of its kind has. Both give
// the same bins and dots.
enum class PixelReader { Portable, Avx2 };

// AVX2 where the processor has it (and the build can use it), else Portable.
PixelReader FastestPixelReader();

// The grey bins of `count` pixels into bins, each also counted into the
// histogram.
void GreyBinsOfLine(const QRgb* pixels, int count, std::uint8_t* bins, GreyHistogram& histogram,
    PixelReader reader = FastestPixelReader());

// Eight pixels whose dots wait for the threshold, as the portable reader
// keeps them.
struct PendingGreys {
    std::uint32_t byte; // where their byte of dots goes in GreyDots::dots
    std::array<std::uint8_t, 8> bins;
};

// Thirty-two pixels whose dots wait for the threshold, as the vector
// reader keeps them: their bins (or their levels, when all are neutral),
// each eight in the order their dots are sent, the last pixel first, so
// that a byte mask of the black ones is their dots.
struct PendingThirtyTwo {
    // Left unset: the reader makes room for a line's entries and writes them.
    PendingThirtyTwo() { }

    std::array<std::uint8_t, 32> bins;
    std::uint32_t byte; // where their four bytes of dots go in GreyDots::dots
    bool levels;
};

// The first pass over an image: the dots as drawn, each line `stride`
// bytes (a whole number of 32-dot words) and sixteen spare bytes after the
// last, with the pixels of bin 0 set; the eight (from the vector reader,
// thirty-two) pixels at a time that hold other greys than 0 and 255; the
// lines that repeat the line above one with such greys, top to bottom
// (their dots are copied once those are settled); the histogram.
struct GreyDots {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> dots;
    std::vector<PendingGreys> pending;
    std::vector<PendingThirtyTwo> pendingThirtyTwo;
    std::vector<std::uint32_t> repeatedLines;
    // For each line, 1 where its pixels are those of the line above (so are
    // its dots), else 0.
    std::vector<std::uint8_t> sameAsAbove;
    GreyHistogram histogram {};
};

// From a 32-bit image (RGB32 or ARGB32).
GreyDots ReadGreyDots(const QImage& image, PixelReader reader = FastestPixelReader());

// The pixels whose bin is at most lastBlackGrey (below 255) become dots in
// greys.dots, which then holds the rows as drawn.
void SettleDots(GreyDots& greys, int lastBlackGrey);

// SettleDots, then the rows of the oriented image packed eight dots a byte,
// the first in bit 7, every byte exclusive-or'ed with flip.
MonoRows PackDots(GreyDots& greys, int lastBlackGrey, OrientationType type, std::uint8_t flip);

} // namespace pellanor
