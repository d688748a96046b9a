#pragma once
// Our own reading of an .xls workbook's BIFF stream. Of an Excel 97 and later
// (BIFF8) workbook, what FreeXL leaves out: the results its formulas had when
// it was last saved (errors among them), booleans (which FreeXL reads as 1
// and 0), dates by their value in the workbook's date system (FreeXL cuts
// their time when the format shows none) and elapsed times. Of an Excel 5.0
// and 95 (BIFF5) workbook, which FreeXL cannot list, every cell.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

namespace rowvane {

// The texts of one sheet's cells, by (row, column) from 0.
using XlsCellTexts = QHash<std::pair<unsigned, unsigned>, QString>;

struct XlsSheet {
    QString name;
    bool isWorksheet = true; // false: a chart sheet, macro sheet or module, which holds no table
    XlsCellTexts cells;
};

struct XlsBook {
    // The BIFF version its stream's first record names (0x0500 for Excel
    // 5.0 and 95, 0x0600 for 97 and later); 0 when no stream was found.
    unsigned version = 0;
    bool cellsSpent = false; // it held more than maxCells cells, or more than 65535 sheets
    bool encrypted = false; // protected by a password: no cells read
    std::vector<XlsSheet> sheets; // in the workbook's order
};

inline constexpr unsigned kBiff5 = 0x0500;
inline constexpr unsigned kBiff8 = 0x0600;

// The sheets of an .xls file's bytes, their cells (BIFF5: all of them; BIFF8:
// those FreeXL leaves out), at most maxCells in all. No sheets for anything
// it cannot read; it never reads outside the bytes.
XlsBook ReadXlsBook(const QByteArray& file, std::size_t maxCells);

// Whether a compound file (an .xls file's bytes) holds what FreeXL takes on
// trust: header counts of allocation table sectors that fit in the file
// (FreeXL allocates by them), a directory that can be found, and entries
// that keep their names within their 64 bytes (FreeXL reads as many bytes as
// a name's length says).
bool XlsCompoundFileSound(const QByteArray& file);

} // namespace rowvane
