#pragma once
// What FreeXL leaves out of an .xls workbook: the results its formulas had
// when it was last saved, booleans (which FreeXL reads as 1 and 0), and the
// time of day in dates whose format shows none (FreeXL cuts it).
#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <utility>

namespace rowvane {

// The texts of one sheet's formula results and booleans, by (row, column)
// from 0.
using XlsCellTexts = QHash<std::pair<unsigned, unsigned>, QString>;

// For each worksheet of a BIFF8 workbook (an .xls file's bytes), by its name:
// the cached results of its formulas (numbers, texts, TRUE/FALSE), its
// booleans and its dates (as .xlsx dates read), at most maxCells in all.
// Empty for anything it cannot read; it never reads outside the bytes.
QHash<QString, XlsCellTexts> XlsCachedCells(const QByteArray& file, std::size_t maxCells);

// Whether a compound file (an .xls file's bytes) holds what FreeXL takes on
// trust: header counts of allocation table sectors that fit in the file
// (FreeXL allocates by them), a directory that can be found, and entries
// that keep their names within their 64 bytes (FreeXL reads as many bytes as
// a name's length says).
bool XlsCompoundFileSound(const QByteArray& file);

} // namespace rowvane
