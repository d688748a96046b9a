#pragma once
// Tables read from files (text files and spreadsheets) before they are loaded
// into an in-memory SQLite database, and the readers that make them.
#include "platform/rowvane/cell_values.h"
#include "platform/rowvane/row_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace rowvane {

struct SourceTable {
    QString name;
    RowStore rows; // the first row holds the field names when the source has them
    // A cell lay past the most fields a table may have: the reading of the
    // table stopped there, and using it is refused.
    bool tooWide = false;
};

// The most fields a table may have: as many as an SQLite table takes.
inline constexpr std::size_t kMaxFields = 2000;

// The most cells (rows count as one each) a workbook may be read into, all
// sheets together: every row is padded out to its last cell, so a small file
// could otherwise ask for far more memory than it holds.
inline constexpr std::size_t kMaxWorkbookCells = std::size_t { 32 } << 20;
// The same for a text file, where each cell needs at least a separator in
// the file: 4 bytes a cell, at most 512 MB however the file is laid out.
inline constexpr std::size_t kMaxTextCells = std::size_t { 128 } << 20;
// The most memory the text of an .xlsx workbook may take as it is read: its
// shared strings and every cell's text (a shared string once for each cell
// that shows it). Each shared string also counts as a cell against
// kMaxWorkbookCells.
inline constexpr std::size_t kMaxWorkbookTextBytes = std::size_t { 256 } << 20;
// The most one part (one XML file) of an .xlsx workbook may unpack to.
inline constexpr std::size_t kMaxWorkbookPartBytes = std::size_t { 256 } << 20;

// Field names for a table: the header's names where they are given, else
// "F<n>"; a repeated name gets "_<k>" appended.
QStringList MakeFieldNames(const QStringList& header, int columnCount);

// GB18030 (the ANSI code page) both ways.
QString FromGb18030(const QByteArray& bytes);
QByteArray ToGb18030(const QString& text);

// The encoding of a text file: found from its bytes (Detect), or the one the
// user chose in the connection wizard. A text connection keeps the chosen
// one by name in its DbName ("UTF-8", "GB18030", "UTF-16"); an empty or
// other name (every connection made before the choice) is Detect.
enum class TextEncoding { Detect, Utf8, Gb18030, Utf16 };
TextEncoding TextEncodingNamed(const QString& name);
QString TextEncodingName(TextEncoding encoding);

// Text file bytes. Detect: a byte-order mark decides UTF-8 or UTF-16;
// otherwise valid UTF-8 is UTF-8 and anything else GB18030. A chosen
// encoding is used as it is (a byte-order mark of it is skipped; UTF-16
// without one is little-endian).
QString DecodeTextFile(const QByteArray& bytes, TextEncoding encoding = TextEncoding::Detect);

// Whether fields split by this stored delimiter form may be quoted: with any
// separator, as spreadsheets write them; not with columns split by blanks.
bool DelimiterQuotes(const QString& delimiter);

// Splits a text file by the stored delimiter form: a field that starts with a
// double quote is quoted ("a ""b""" is one field, and may span lines); the
// delimiter without its quotes is the separator (a comma when only the quote
// was given); an empty delimiter separates by runs of spaces and tabs. Empty lines are skipped. Stops with
// an error when more than maxRows rows, a row of more than kMaxFields fields
// or more than maxCells cells are found.
std::optional<RowStore> SplitDelimitedText(
    QString text, const QString& delimiter, std::size_t maxRows, QString* error, std::size_t maxCells = kMaxTextCells);

// Every worksheet of an .xlsx workbook (the bytes of the file at path, which
// only names it in messages), named "<sheet>$", dates as
// "yyyy-MM-dd[ hh:mm:ss]", numbers in their shortest form. Each part is
// parsed as it is unpacked: the reading stops with a message at the first
// shared string or cell past a budget (cells, text), and at a part that
// unpacks past maxPartBytes or whose XML does not parse (both named with the
// file).
std::optional<std::vector<SourceTable>> ReadXlsxWorkbook(const QByteArray& bytes, const QString& path,
    std::size_t maxRows, QString* error, std::size_t maxCells = kMaxWorkbookCells,
    std::size_t maxTextBytes = kMaxWorkbookTextBytes, std::size_t maxPartBytes = kMaxWorkbookPartBytes);
// The same for an .xls workbook (Excel 5.0/95 and Excel 97 and later), read
// by our own reading of it (xls_workbook.h) in the file reader
// (reader_process.h), given a private copy of the bytes: its memory and time
// are bounded from outside, and Cancel ends it at once. A workbook the
// reader cannot read whole (it crashed, passed a bound or ended early) is
// refused. The text of the cells taken is held to maxTextBytes.
std::optional<std::vector<SourceTable>> ReadXlsWorkbook(const QByteArray& bytes, const QString& path,
    std::size_t maxRows, QString* error, std::size_t maxCells = kMaxWorkbookCells,
    std::size_t maxTextBytes = kMaxWorkbookTextBytes);
// The tables the frames of an .xls workbook's reading make, as
// ReadXlsWorkbook makes them of the file reader's output: for the fuzz
// target and tests, which read the workbook in their own process.
std::optional<std::vector<SourceTable>> XlsTablesOfFrames(const std::vector<std::pair<char, QByteArray>>& frames,
    const QString& path, std::size_t maxRows, QString* error, std::size_t maxCells = kMaxWorkbookCells,
    std::size_t maxTextBytes = kMaxWorkbookTextBytes);

QString TooManyRowsMessage(std::size_t maxRows);
QString TooManyFieldsMessage();
QString TooManyCellsMessage();

// Ids in the text table of the workbook readers' messages: "%1" is the file,
// "%2" the part of it (kTextWorkbookTooMuchText: the megabytes it may hold).
inline constexpr int kTextWorkbookPartTooLarge = 94700;
inline constexpr int kTextWorkbookPartDamaged = 94701;
inline constexpr int kTextWorkbookTooMuchText = 94702;

} // namespace rowvane
