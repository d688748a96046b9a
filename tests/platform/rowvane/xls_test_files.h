#pragma once
// .xls workbooks the tests write: BIFF records (Excel 97 and later, and
// Excel 5.0/95) inside compound files of sectors of any size.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <variant>
#include <vector>

namespace rowvane_test {

void Put16(QByteArray& bytes, unsigned value);

void Put32(QByteArray& bytes, quint32 value);

QByteArray Record(unsigned type, const QByteArray& body);

inline constexpr unsigned kBiff5 = 0x0500, kBiff8 = 0x0600;

// A string with a length of 8 or 16 bits: BIFF8 UTF-16LE characters, or
// Excel 95's 8-bit ones (Windows-1252, the same bytes as Latin-1 for the
// letters used here).
QByteArray BiffString(const QString& text, bool shortLength, unsigned version = kBiff8);

QByteArray Bof(unsigned kind, unsigned version = kBiff8);

QByteArray Xf(unsigned format);

QByteArray CellHead(unsigned row, unsigned column, unsigned xf);

QByteArray LabelSst(unsigned row, unsigned column, quint32 index);

QByteArray Number(unsigned row, unsigned column, unsigned xf, double value);

// An error a formula gave, by its code (0x07 is #DIV/0!).
struct ErrorCode {
    char code;
};

// A formula (=1, the content does not matter) with the result it had when
// the workbook was saved: a number, or a text (in a STRING record after it),
// a boolean or an error, marked by 0xFFFF in the result's last two bytes.
// An Excel 95 workbook's texts are 8-bit (Windows-1252 here).
QByteArray Formula(unsigned row, unsigned column, const std::variant<double, QString, bool, ErrorCode>& result,
    unsigned xf = 0, unsigned version = kBiff8);

QByteArray Boolean(unsigned row, unsigned column, bool value);

QByteArray Sheet(unsigned rows, unsigned columns, const QByteArray& cells, unsigned version = kBiff8);

// A chart sheet: its BOF, the chart's place and size, the sheet's extent
// (none), its end.
QByteArray ChartSheet(unsigned version = kBiff8);

struct SheetPart {
    QString name;
    char type; // 0 a worksheet, 2 a chart
    QByteArray records;
};

// A workbook stream: the globals (given records, then one naming each sheet,
// then the records after them), then the sheets.
QByteArray BookStream(
    unsigned version, const QByteArray& before, const QByteArray& after, const std::vector<SheetPart>& sheets);

QByteArray DateMode(bool from1904);

// Cell styles 16 (general), 17 (a date) and 18 (elapsed time), after the
// 16 styles every workbook begins with.
QByteArray CellStyles();

QByteArray Workbook(bool from1904 = false);

QByteArray Label(unsigned row, unsigned column, const QString& text, bool rich = false);

QByteArray Rk(unsigned row, unsigned column, quint32 rk);

// RK numbers in a row from the column, each with the general style.
QByteArray MulRk(unsigned row, unsigned column, const std::vector<quint32>& rks);

// Cells that only carry a style.
QByteArray Blank(unsigned row, unsigned column);

QByteArray Excel95Workbook();

// A compound file of 512-byte sectors whose one stream, of 4096 bytes to
// 63 KB (its allocation table is one sector), lies in sectors of its own.
QByteArray CompoundFile(const QByteArray& stream, const QString& streamName = QStringLiteral("Workbook"));
// A compound file (version 3 header) of sectors of 1 << shift bytes holding
// the streams: those under 4096 bytes in the mini stream, as writers put
// them, the others in sectors of their own.
QByteArray CompoundFileOf(const std::vector<std::pair<QString, QByteArray>>& streams, int shift = 9);

// A workbook file, and the rows of its only sheet (none: it cannot be read).
struct XlsCase {
    const char* what;
    QByteArray file;
    std::vector<QStringList> rows;
};

// Workbooks as real writers lay them out, which other readers read cell for
// cell: cells outside their sheet's extent, a chart embedded in a sheet,
// empty texts, a shared string split over records, number formats that are
// no text, streams of the cut-off size, in capitals, in the mini stream, in
// sectors of 512 bytes to 64 KB, a last sector cut short.
std::vector<XlsCase> RealWorkbookShapes();

// Compound files that claim far more than they hold: allocation tables named
// again and again, chains through the whole file, a directory that loops
// (256 KB, 1 MB, 16 MB; each divided by 2 to the power of scale where its
// size allows).
std::vector<XlsCase> HostileCompoundFiles(int scale = 0);

} // namespace rowvane_test
