#pragma once
// The arithmetic of page setup, kept apart from the widgets: the cell layout
// of a sheet, the paper presets and the resolution list.
#include "common/records/page_attrib_block.h"

#include <QString>
#include <QStringList>

namespace pellanor {

// What made the layout change: only rows and columns change what
// RecalculateLayout does (they reset the gaps).
enum LayoutChange {
    LAYOUT_LOAD = 1,
    LAYOUT_ROWS = 2,
    LAYOUT_COLS = 3,
    LAYOUT_LEFT = 4,
    LAYOUT_RIGHT = 5,
    LAYOUT_TOP = 6,
    LAYOUT_BOTTOM = 7,
    LAYOUT_CELL_WIDTH = 8, // also a new sheet size
    LAYOUT_CELL_HEIGHT = 9,
    LAYOUT_ROWS_SPACE = 10,
    LAYOUT_COLS_SPACE = 11,
    LAYOUT_GAP_CHECK = 13,
};

// Makes margins, cells and gaps fill the sheet again:
//   LeftDis + Cols x PageSizeWidth + (Cols - 1) x ColsSpace + RightDis = LabelSizeWidth
// and the same down the sheet. autoSize: the cell size is calculated;
// otherwise autoGap: the gaps are calculated, else the right and bottom
// margins are.
void RecalculateLayout(PageAttribBlock& page, bool autoSize, bool autoGap, int change);

// Rows and columns as the layout takes them: 1 to 200.
inline constexpr int kMinCells = 1;
inline constexpr int kMaxCells = 200;
int ClampCellCount(int count);

// A cell 0 mm or smaller (margins or gaps as wide as the sheet): such a page
// cannot be printed.
bool HasEmptyCell(const PageAttribBlock& page);

// The paper presets, "W×H" in millimetres.
const QStringList& PaperPresets();
// The preset for a sheet of whole millimetres w x h, or -1.
int PaperPresetIndex(int width, int height);
// The two numbers of a "W×H" text; false without "×".
bool SplitPaperPreset(const QString& text, QString& width, QString& height);

// The entry of the resolution list ("200DPI", "300DPI", "600DPI") for a DPI,
// and the DPI of an entry.
int DpiIndex(int dpi);
int DpiOfIndex(int index);

// The printer's widest print line and the width a sheet is cut to when its
// long side runs across the head.
inline constexpr float kWidestPaper = 115.0f;
inline constexpr float kWidestPrintedLabel = 108.0f;
// The width warning of OK: the paper runs wider than the head prints.
bool PaperWiderThanHead(const PageAttribBlock& page);

} // namespace pellanor
