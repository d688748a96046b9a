#pragma once
// One label's share of a print job in the printer's command language, built
// as bytes: the job header, the label image, printer-drawn barcodes, the
// barcode contents for the printer's check, the print line, and sheets that
// hold several copies of the label. Nothing here sends: the print thread
// hands the items to the connection or the print file in order.
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"
#include "printing/job/print_image.h"
#include "printing/job/print_label.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellanor {

struct JobItem {
    enum class Route {
        Piece, // raw bytes for the connection or the print file
        BarcodeContent, // one barcode's content for the printer's check; connection only, as command 404
        Clear, // "CLS" after a composed sheet; connection only
    };
    Route route = Route::Piece;
    QByteArray bytes;
};
using JobItems = std::vector<JobItem>;

inline constexpr char kClearCommand[] = "CLS\r\n";

// The raw bytes the items put on the way: every piece, and the clears unless
// the job goes to a file. Barcode contents are not raw bytes: the connection
// sends them as commands of their own.
QByteArray JobRawBytes(const JobItems& items, bool toFile);

// The job header: SIZE, the gap or black-mark line, REFERENCE, SPEED,
// DENSITY, the fixed direction, tear, peel and cutter lines, OFFSET, status
// reports, code page, ribbon line, cutter line and CLS, each ending in CR LF.
// cutterFieldText is what the label's database connections hold in their
// cutter field (the last connection's value), read by the caller; it is used
// only with CutterMode 3, where "0" turns the cutter off.
QByteArray BuildJobHeader(const PageAttribBlock& page, int dotsPerMm, const QString& cutterFieldText = {});

// "PRINT <sets>,<copies>\r\n".
QByteArray FormatPrintCommand(int copies, int sets);

// A barcode content as the printer's check gets it: code page text; empty
// when it cannot travel as one command line (it holds CR, LF or NUL, or is
// longer than kMaxBarcodeContentBytes).
inline constexpr int kMaxBarcodeContentBytes = 990;
std::optional<QByteArray> BarcodeContentBytes(const QString& content);

// Pages larger than this many dots a side are refused (a damaged page record).
inline constexpr int kMaxImageDots = 32000;

// The label drawn at printer resolution on white: one cell of
// trunc(PageSizeWidth) * dpm by trunc(PageSizeHeight) * dpm dots, or the
// whole sheet when the page has several cells designed as one
// (MultiLabel 1). In label mode (printMode not 1) printer-drawn barcodes are
// left out. A null image when the size is not usable.
QImage RenderPrintImage(
    PrintJobLabel& label, const PrintSettingsBlock& settings, const PageAttribBlock& page, int dotsPerMm);

// The fixed part of the label (background layers and every component that is
// not a template variable) at the given resolution; null when the size is
// not usable.
QImage RenderFixedImage(PrintJobLabel& label, const PageAttribBlock& page, int dotsPerMm);

struct LabelJobOptions {
    int dotsPerMm = 8;
    bool toFile = false; // a print-to-file job: no barcode contents
    QString cutterFieldText {}; // see BuildJobHeader
};

// This label's share of one page. sheetCursor is the print thread's running
// index of the next copy of the current record to place on a sheet (0 at the
// start of a job); cellsOnSheet the cells to fill on this sheet (several
// cells only). Stores the orientation type into page.PrintDir. On a composed
// sheet it advances the label's records itself. Empty when the page size is
// not usable (nothing is then built or advanced) or when the label refuses
// its record (PrintRefusal). On a composed sheet a record refused after
// others were placed ends the sheet early: the placed cells print and the
// next call, starting at the refused record, comes back empty. In label mode a printer-drawn barcode the engine makes
// no command for is drawn into the image.
std::optional<JobItems> BuildLabelJob(PrintJobLabel& label, const PrintSettingsBlock& settings, PageAttribBlock& page,
    const LabelJobOptions& options, int& sheetCursor, int cellsOnSheet);

// The cells to fill on composed sheet number sheetIndex (from 0) of a job of
// totalLabels labels on sheets of cellsPerSheet cells, and the number of
// sheets.
int ComposedCellsOnSheet(int sheetIndex, int cellsPerSheet, std::int64_t totalLabels);
std::int64_t ComposedSheetCount(std::int64_t totalLabels, int cellsPerSheet);

// A millimetre or dot value truncated toward zero; NaN counts as 0 and
// values beyond the int range stop at its ends (a damaged page record).
int TruncToInt(double value);

// The rows and columns of a page, each kept within 1..200.
int PageRows(const PageAttribBlock& page);
int PageCols(const PageAttribBlock& page);

} // namespace pellanor
