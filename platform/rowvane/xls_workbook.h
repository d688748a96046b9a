#pragma once
// Our reading of an .xls workbook: the compound file around it, then the BIFF
// records of its stream, Excel 5.0/95 (BIFF5) and Excel 97 and later (BIFF8),
// every worksheet cell as the workbook shows it (shared strings, texts,
// numbers by their format, dates in the workbook's date system, elapsed
// times, formulas' last results, booleans, errors).
//
// It runs in the file reader (file_reader/), bounded from outside, and is
// written to need work and memory linear in the file all the same: each
// sector is taken at most once a chain, the allocation table holds no more
// entries than the file has sectors, every count a header or record claims is
// checked against the bytes before anything is made by it, and the cells and
// text it holds are counted against the limits as it walks. Qt Core only.
#include "platform/rowvane/reader_frames.h"

#include <QByteArrayView>

#include <cstddef>
#include <functional>
#include <string>

namespace rowvane {

struct XlsLimits {
    std::size_t maxCells; // cells held, all sheets together (each shared string counts as one)
    std::size_t maxTextBytes; // text held as it is walked: shared strings and each sheet's own texts
};

// Takes one frame of the reading (reader_frames.h): a worksheet (kSheet), its
// rows (kSheetRow), or the fault that ends it (kFault).
using XlsFrameSink = std::function<void(char kind, const std::string& payload)>;

// Reads the workbook in the file's bytes and hands its frames to sink: for
// each worksheet in the workbook's order kSheet, then a kSheetRow for each
// row that holds a value, in order. A sheet with a value past the most
// fields a table may have is given as that wide, with no rows. False after a
// kFault frame: the bytes are no workbook this reads, it is protected by a
// password, an Excel 5.0/95 workbook's sheets cannot be found, or a limit was
// passed.
bool ReadXlsFrames(QByteArrayView file, const XlsLimits& limits, const XlsFrameSink& sink);

} // namespace rowvane
