#include "platform/dotglyf/dotglyf.h"

#include <array>

namespace pellanor {

namespace {

struct FontRow {
    const char* displayName;
    const char* engineName;
    int height;
};

// The printer's fonts, by the number its text command names them with; the
// display names carry the cell size (width × height in dots) so that they
// never clash with an installed face.
constexpr std::array<FontRow, 9> kPrinterFonts { {
    { "Printer font 1 (8x12)", "1", 12 },
    { "Printer font 2 (12x20)", "2", 20 },
    { "Printer font 3 (16x24)", "3", 24 },
    { "Printer font 4 (24x32)", "4", 32 },
    { "Printer font 5 (32x48)", "5", 48 },
    { "Printer font 6 (14x19)", "6", 19 },
    { "Printer font 7 (21x27)", "7", 27 },
    { "Printer font 8 (14x25)", "8", 25 },
    { "Printer font Chinese (24x24)", "TSS24.BF2", 24 },
} };

} // namespace

void BmpFont_Initialize() { }

void BmpFont_GetSupportFontList(std::vector<BitmapFontInfo>& fonts)
{
    for (const FontRow& row : kPrinterFonts)
        fonts.push_back({ QString::fromUtf8(row.displayName), QString::fromUtf8(row.engineName), row.height });
}

} // namespace pellanor
