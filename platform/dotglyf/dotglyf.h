#pragma once
// The label printer's resident bitmap fonts: what the font-name box offers
// besides the installed faces, and the name under which the printer's text
// command asks for each font.
#include <QString>

#include <vector>

namespace pellanor {

struct BitmapFontInfo {
    QString displayName; // shown in the font-name box
    QString engineFontName; // the printer's own name of the font
    int height = 0; // in printer dots
};

// Prepares the list; nothing to load for a table, kept for callers that
// call it first.
void BmpFont_Initialize();
// Appends the printer's bitmap fonts to fonts, always in the same order.
void BmpFont_GetSupportFontList(std::vector<BitmapFontInfo>& fonts);

} // namespace pellanor
