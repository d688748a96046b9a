/*
 * Turns one label into the ordered byte items of a print job. BuildLabelJob either sends the label
 * as one image or fills a sheet cell by cell, and both ways go from page record to size, to
 * rendered image, to encoded command. The header comes first because it ends in CLS, and the PRINT
 * line follows all the drawing. The page record is shared and changes: EncodePrintImage writes the
 * orientation back into it. Between composed sheets, the caller's sheetCursor and the label's own
 * record position carry the progress, so the sheets have to be built in order.
 */
#include "printing/job/print_job.h"

#include "common/text/code_page.h"

#include <QPainter>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace pellanor {

namespace {

constexpr int kMaxCellsPerSide = 200;

void AppendLine(QByteArray& out, const std::string& line)
{
    out.append(line.data(), static_cast<qsizetype>(line.size()));
    out.append("\r\n");
}

std::string Decimal(int value)
{
    return std::to_string(value);
}

// "%.1f" in the C locale, whatever locale the program runs in.
std::string OneDecimal(float value)
{
    // The largest finite float has 39 digits before the point, so any finite value fits in 64
    // characters.
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 1);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.0");
}

std::string PaperLine(const PageAttribBlock& page)
{
    // Continuous paper announces no gap; an unknown paper type is sent as
    // continuous paper rather than as a line without a command word.
    switch (page.PageType) {
    case 1: return "GAP " + Decimal(page.GapSize) + " mm,0 mm";
    case 2: return "BLINE " + Decimal(page.GapSize) + " mm,0 mm";
    default: return "GAP 0 mm,0 mm";
    }
}

std::optional<std::string> CutterLine(const PageAttribBlock& page, const QString& cutterFieldText)
{
    // The header has already sent a fixed SET CUTTER OFF, so an unknown mode adds no line and
    // leaves that one standing. With mode 3 the text must be exactly "0" to turn the cutter off;
    // an empty text gives SET CUTTER 1.
    switch (page.CutterMode) {
    case 0: return "SET CUTTER OFF";
    case 1: return "SET CUTTER " + Decimal(page.CutterNum);
    case 2: return "SET CUTTER BATCH";
    case 3: return cutterFieldText == QLatin1String("0") ? "SET CUTTER OFF" : "SET CUTTER 1";
    default: return std::nullopt;
    }
}

bool UsableSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxImageDots && height <= kMaxImageDots;
}

QImage WhiteImage(int width, int height)
{
    if (!UsableSize(width, height))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    // QImage comes back null when its memory cannot be allocated. The callers test for that, so a
    // failed allocation ends like an unusable size.
    if (!image.isNull())
        image.fill(Qt::white);
    return image;
}

bool PageMode(const PrintSettingsBlock& settings)
{
    return settings.printMode == 1;
}

// Zero and negative counts become 1, which also keeps the range 0..copies - 1 valid where the
// sheet cursor is clamped.
int Copies(const PrintSettingsBlock& settings)
{
    return std::max(settings.copies, 1);
}

// The drawing of one label, cell or sheet, at dotsPerMm.
QImage DrawLabel(PrintJobLabel& label, int width, int height, const PrintDrawRequest& request)
{
    if (!UsableSize(width, height))
        return {};
    return label.RenderForPrint(QSize(width, height), request);
}

// A width of 0 marks an unusable size. The dots come from truncated millimetres while rectangleMm
// keeps the fractions: 40.9 mm at 8 dots per mm gives 320 dots and a rectangle 40.9 wide.
struct CellSize {
    int width = 0;
    int height = 0;
    QSizeF rectangleMm;
};

// trunc(millimetres) * dpm, the cell or the whole sheet designed as one.
CellSize PrintImageSize(const PageAttribBlock& page, int dotsPerMm)
{
    const bool wholeSheet = PageRows(page) * PageCols(page) >= 2 && page.MultiLabel == 1;
    const float widthMm = wholeSheet ? page.LabelSizeWidth : page.PageSizeWidth;
    const float heightMm = wholeSheet ? page.LabelSizeHeight : page.PageSizeHeight;
    // Multiplied in 64 bits because TruncToInt may return INT_MAX for a damaged record, which
    // would overflow an int before the limit below is tested.
    const std::int64_t width = static_cast<std::int64_t>(TruncToInt(widthMm)) * dotsPerMm;
    const std::int64_t height = static_cast<std::int64_t>(TruncToInt(heightMm)) * dotsPerMm;
    if (width <= 0 || height <= 0 || width > kMaxImageDots || height > kMaxImageDots)
        return {};
    return { static_cast<int>(width), static_cast<int>(height), QSizeF(widthMm, heightMm) };
}

// An unusable page size needs no test here: its 0 by 0 size makes DrawLabel return a null image.
// drawnIntoImage names the components to draw even though printer-drawn barcodes are left out.
QImage RenderCell(PrintJobLabel& label, const PageAttribBlock& page, int dotsPerMm, bool leaveOutPrinterDrawn,
    std::vector<int> drawnIntoImage = {})
{
    const CellSize size = PrintImageSize(page, dotsPerMm);
    PrintDrawRequest request;
    request.dotsPerMm = dotsPerMm;
    request.rectangleMm = size.rectangleMm;
    request.drawBackground = page.NotPrintBackgroundImage != 1;
    request.leaveOutPrinterDrawn = leaveOutPrinterDrawn;
    request.drawnIntoImage = std::move(drawnIntoImage);
    return DrawLabel(label, size.width, size.height, request);
}

void AppendBarcodeContents(JobItems& items, PrintJobLabel& label)
{
    for (const PrintBarcode& barcode : label.Barcodes()) {
        if (barcode.content.isEmpty())
            continue;
        // A content that cannot travel as one command line is dropped from the check without
        // stopping the job.
        if (std::optional<QByteArray> bytes = BarcodeContentBytes(barcode.content))
            items.push_back({ JobItem::Route::BarcodeContent, *bytes });
    }
}

struct PrinterDrawnBarcodes {
    JobItems commands;
    std::vector<int> withoutCommand; // drawn into the image instead
};

// The commands of the barcodes the printer draws itself, placed in the turned
// rows.
PrinterDrawnBarcodes MakePrinterDrawnBarcodes(PrintJobLabel& label, OrientationType type, QSizeF labelMm)
{
    PrinterDrawnBarcodes result;
    for (const PrintBarcode& barcode : label.Barcodes()) {
        if (!barcode.printAsInstruct)
            continue;
        const PrinterPlacement at = PlaceForPrinter(type,
            QRectF(barcode.leftMm, barcode.topMm, barcode.widthMm, barcode.heightMm), barcode.angleRadians, labelMm);
        std::optional<QByteArray> command
            = label.GeneratePrintInstruct(barcode.component, 0, barcode.content, at.xMm, at.yMm, at.degrees);
        if (command && !command->isEmpty())
            result.commands.push_back({ JobItem::Route::Piece, *command });
        else
            result.withoutCommand.push_back(barcode.component);
    }
    return result;
}

std::optional<JobItems> BuildSingleCellJob(
    PrintJobLabel& label, const PrintSettingsBlock& settings, PageAttribBlock& page, const LabelJobOptions& options)
{
    const bool pageMode = PageMode(settings);
    const CellSize size = PrintImageSize(page, options.dotsPerMm);
    if (size.width == 0)
        return std::nullopt;
    // In label mode the printer draws the barcodes it has commands for; the
    // others go into the image.
    PrinterDrawnBarcodes printerDrawn;
    // This has to run before the rendering, which needs to know which barcodes got no command. The
    // label size is worked back from the dots, so the placement turns about the same truncated
    // area as the image: a 50.8 mm label at 8 dots per mm counts as 50 mm.
    if (!pageMode) {
        printerDrawn = MakePrinterDrawnBarcodes(label, PrintOrientationType(page),
            QSizeF(size.width / double(options.dotsPerMm), size.height / double(options.dotsPerMm)));
    }
    const QImage image = RenderCell(label, page, options.dotsPerMm, !pageMode, std::move(printerDrawn.withoutCommand));
    if (image.isNull())
        return std::nullopt;
    JobItems items;
    items.push_back({ JobItem::Route::Piece, BuildJobHeader(page, options.dotsPerMm, options.cutterFieldText) });
    items.push_back({ JobItem::Route::Piece, EncodePrintImage(image, settings, page) });
    items.insert(items.end(), printerDrawn.commands.begin(), printerDrawn.commands.end());
    if (!options.toFile)
        AppendBarcodeContents(items, label);
    // Label mode leaves the repetition to the printer, so three copies give "PRINT 1,3". Page mode
    // sends "PRINT 1,1" whatever settings.copies holds.
    items.push_back(
        { JobItem::Route::Piece, pageMode ? FormatPrintCommand(1, 1) : FormatPrintCommand(Copies(settings), 1) });
    return items;
}

// Fills the grid row by row, repeating each record settings.copies times and carrying unfinished
// copies over. With 2 by 2 cells and 3 copies, the first sheet holds A A A B and leaves
// sheetCursor at 1; the next holds B B C C and leaves it at 2.
std::optional<JobItems> BuildComposedSheetJob(PrintJobLabel& label, const PrintSettingsBlock& settings,
    PageAttribBlock& page, const LabelJobOptions& options, int& sheetCursor, int cellsOnSheet)
{
    const int dpm = options.dotsPerMm;
    const int rows = PageRows(page);
    const int cols = PageCols(page);
    const int copies = Copies(settings);
    // The sheet multiplies before truncating; the cells truncate the millimetres first.
    QImage sheet = WhiteImage(TruncToInt(page.LabelSizeWidth * static_cast<float>(dpm)),
        TruncToInt(page.LabelSizeHeight * static_cast<float>(dpm)));
    // Both sizes are tested before the loop, so an unusable page returns with no record advanced
    // and sheetCursor unchanged.
    if (sheet.isNull() || PrintImageSize(page, dpm).width == 0)
        return std::nullopt;

    JobItems contents;
    {
        // The inner block destroys the painter before the finished sheet is encoded.
        QPainter painter(&sheet);
        int placed = 0;
        // A cursor outside the present copy count is pulled into range: 7 with 3 copies starts at
        // the last copy, index 2.
        int copy = std::clamp(sheetCursor, 0, copies - 1);
        int row = 0;
        int col = 0;
        bool sheetFull = false;
        while (placed < rows * cols && !sheetFull) {
            // A record the label refuses ends the sheet: the cells placed so
            // far print (their records have advanced), and the next sheet
            // starts at the refused record, which then stops the job.
            if (!label.PrintRefusal().isEmpty()) {
                if (placed == 0)
                    return std::nullopt;
                break;
            }
            // Printer-drawn barcodes are drawn into the cells: a composed sheet
            // carries no barcode commands.
            const QImage cell = RenderCell(label, page, dpm, false);
            // Collected before AdvanceRecords, while the label still stands on the record just
            // drawn, and then added once for each copy placed.
            JobItems recordContents;
            AppendBarcodeContents(recordContents, label);
            while (copy < copies) {
                const int left = TruncToInt(
                    (page.PageSizeWidth + page.ColsSpace) * static_cast<float>(col) * static_cast<float>(dpm));
                // Rows are measured up from the bottom edge, so spare height stays at the top.
                // With two rows of 30 mm cells, 2 mm apart, at 8 dots per mm on a 500-dot sheet,
                // the upper row starts at 500 - 256 - 240 = 4 and the lower at 500 - 0 - 240 =
                // 260.
                const int bottomOffset = TruncToInt((page.PageSizeHeight + page.RowsSpace)
                    * static_cast<float>(rows - row - 1) * static_cast<float>(dpm));
                painter.drawImage(QPoint(left, sheet.height() - bottomOffset - cell.height()), cell);
                contents.insert(contents.end(), recordContents.begin(), recordContents.end());
                ++copy;
                ++placed;
                if (++col == cols) {
                    col = 0;
                    ++row;
                }
                if (row == rows) {
                    sheetFull = true;
                    break;
                }
            }
            // The record is not advanced here, so the next sheet draws it again and goes on from
            // the stored copy.
            if (copy < copies) {
                sheetCursor = copy; // the rest of this record's copies go on the next sheet
                break;
            }
            sheetCursor = 0;
            copy = 0;
            // Also reached when the last copy fills the last cell, so the next sheet then begins
            // with a new record at copy 0.
            label.AdvanceRecords();
            // The cell target is compared between records, not between copies; it ends a last
            // sheet that has fewer labels than cells.
            if (placed >= cellsOnSheet)
                break;
        }
    }

    JobItems items;
    items.push_back({ JobItem::Route::Piece, BuildJobHeader(page, dpm, options.cutterFieldText) });
    items.push_back({ JobItem::Route::Piece, EncodePrintImage(sheet, settings, page) });
    if (!options.toFile)
        items.insert(items.end(), contents.begin(), contents.end());
    // The copies are already laid out as cells, so the sheet itself is printed once.
    items.push_back({ JobItem::Route::Piece, FormatPrintCommand(1, 1) });
    items.push_back({ JobItem::Route::Clear, QByteArray(kClearCommand) });
    return items;
}

} // namespace

QImage PrintJobLabel::RenderForPrint(QSize size, const PrintDrawRequest& request)
{
    QImage image = WhiteImage(size.width(), size.height());
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setBackgroundMode(Qt::TransparentMode);
    DrawForPrint(painter, request);
    return image;
}

int TruncToInt(double value)
{
    // NaN fails both comparisons below, and converting it or an out-of-range value to int is
    // undefined, so these cases are settled before the cast. In range, 2.7 gives 2 and -2.7 gives
    // -2.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

int PageRows(const PageAttribBlock& page)
{
    // The lower bound gives a page with 0 rows one cell; the upper keeps rows times columns at
    // 40000 or less, far inside an int.
    return std::clamp(page.Rows, 1, kMaxCellsPerSide);
}
int PageCols(const PageAttribBlock& page)
{
    return std::clamp(page.Cols, 1, kMaxCellsPerSide);
}

QByteArray JobRawBytes(const JobItems& items, bool toFile)
{
    QByteArray bytes;
    for (const JobItem& item : items) {
        if (item.route == JobItem::Route::Piece || (item.route == JobItem::Route::Clear && !toFile))
            bytes.append(item.bytes);
    }
    return bytes;
}

QByteArray BuildJobHeader(const PageAttribBlock& page, int dotsPerMm, const QString& cutterFieldText)
{
    // The label's sides are swapped unless PageDir is 1: a label 60 wide and 40 high gives "SIZE
    // 60 mm,40 mm" with PageDir 1 and "SIZE 40 mm,60 mm" otherwise.
    const bool landscape = page.PageDir == 1;
    const int width = TruncToInt(landscape ? page.LabelSizeWidth : page.LabelSizeHeight);
    const int height = TruncToInt(landscape ? page.LabelSizeHeight : page.LabelSizeWidth);
    QByteArray header;
    AppendLine(header, "SIZE " + Decimal(width) + " mm," + Decimal(height) + " mm");
    AppendLine(header, PaperLine(page));
    // The two distances are added in millimetres and truncated once as dots: 1.5 and 0.3 at 8 dots
    // per mm make 14.4, sent as 14.
    AppendLine(header,
        "REFERENCE " + Decimal(TruncToInt((page.ReferenceX + page.LeftDis) * static_cast<float>(dotsPerMm))) + ","
            + Decimal(TruncToInt((page.ReferenceY + page.TopDis) * static_cast<float>(dotsPerMm))));
    AppendLine(header, "SPEED " + Decimal(page.Speed));
    AppendLine(header, "DENSITY " + Decimal(page.Density));
    for (const char* fixed :
        { "DIRECTION 0,0", "SET TEAR ON", "SET PEEL OFF", "SET CUTTER OFF", "SET TEAR OFF", "DIRECTION 0,0" })
        AppendLine(header, fixed);
    AppendLine(header, "OFFSET " + OneDecimal(page.Offset) + " mm");
    AppendLine(header, "SET RETSTATUS 1");
    AppendLine(header, "CODEPAGE 936");
    // Any other PrintMode1 sends no ribbon line.
    if (page.PrintMode1 == 0)
        AppendLine(header, "SET RIBBON ON");
    else if (page.PrintMode1 == 1)
        AppendLine(header, "SET RIBBON OFF");
    // Placed after the fixed SET CUTTER OFF so that the page's own choice is the last one the
    // printer reads.
    if (std::optional<std::string> cutter = CutterLine(page, cutterFieldText))
        AppendLine(header, *cutter);
    // CLS empties the printer's image buffer, so image and barcode commands must come after the
    // header.
    AppendLine(header, "CLS");
    return header;
}

QByteArray FormatPrintCommand(int copies, int sets)
{
    // The command puts sets before copies, the reverse of the parameters: FormatPrintCommand(3, 1)
    // gives "PRINT 1,3".
    QByteArray line;
    AppendLine(line, "PRINT " + Decimal(sets) + "," + Decimal(copies));
    return line;
}

std::optional<QByteArray> BarcodeContentBytes(const QString& content)
{
    if (content.contains(QLatin1Char('\r')) || content.contains(QLatin1Char('\n')) || content.contains(QChar(0)))
        return std::nullopt;
    const NarrowText narrow = WideToCodePage(std::u16string_view(
        reinterpret_cast<const char16_t*>(content.utf16()), static_cast<std::size_t>(content.size())));
    // Measured after the conversion, since the limit counts bytes and one character may take more
    // than one.
    if (narrow.bytes.size() > static_cast<std::size_t>(kMaxBarcodeContentBytes))
        return std::nullopt;
    return QByteArray(narrow.bytes.data(), static_cast<qsizetype>(narrow.bytes.size()));
}

QImage RenderPrintImage(
    PrintJobLabel& label, const PrintSettingsBlock& settings, const PageAttribBlock& page, int dotsPerMm)
{
    // No printer commands are requested here, so the list of barcodes to draw regardless stays
    // empty, unlike in BuildSingleCellJob.
    return RenderCell(label, page, dotsPerMm, !PageMode(settings));
}

QImage RenderFixedImage(PrintJobLabel& label, const PageAttribBlock& page, int dotsPerMm)
{
    const CellSize size = PrintImageSize(page, dotsPerMm);
    PrintDrawRequest request;
    request.dotsPerMm = dotsPerMm;
    request.rectangleMm = size.rectangleMm;
    // Set whatever NotPrintBackgroundImage says, unlike in RenderCell.
    request.drawBackground = true;
    request.leaveOutVariables = true;
    return DrawLabel(label, size.width, size.height, request);
}

std::optional<JobItems> BuildLabelJob(PrintJobLabel& label, const PrintSettingsBlock& settings, PageAttribBlock& page,
    const LabelJobOptions& options, int& sheetCursor, int cellsOnSheet)
{
    if (options.dotsPerMm <= 0 || !label.PrintRefusal().isEmpty())
        return std::nullopt;
    // A sheet designed as one drawing takes the single-image path even with several cells;
    // sheetCursor and cellsOnSheet are then left unused.
    const bool oneImagePerSheet = PageRows(page) * PageCols(page) == 1 || page.MultiLabel == 1;
    if (oneImagePerSheet)
        return BuildSingleCellJob(label, settings, page, options);
    return BuildComposedSheetJob(label, settings, page, options, sheetCursor, cellsOnSheet);
}

int ComposedCellsOnSheet(int sheetIndex, int cellsPerSheet, std::int64_t totalLabels)
{
    // With 10 labels on sheets of 4, sheets 0 and 1 get 4 cells and sheet 2 gets the remaining 2.
    // With 8 labels the remainder is 0, which means a full last sheet, not an empty one.
    // cellsPerSheet must not be 0.
    if (static_cast<std::int64_t>(sheetIndex + 1) * cellsPerSheet < totalLabels)
        return cellsPerSheet;
    const std::int64_t rest = totalLabels % cellsPerSheet;
    return rest == 0 ? cellsPerSheet : static_cast<int>(rest);
}

std::int64_t ComposedSheetCount(std::int64_t totalLabels, int cellsPerSheet)
{
    // Adding cellsPerSheet - 1 rounds the division up: 10 labels on sheets of 4 give 13 / 4 = 3
    // sheets, and 0 labels give 0.
    return (totalLabels + cellsPerSheet - 1) / cellsPerSheet;
}

} // namespace pellanor
