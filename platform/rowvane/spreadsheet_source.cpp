#include "platform/rowvane/source_table.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/xls_cached_cells.h"
#include "platform/vocabra/vocabra.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace rowvane {

namespace {

// The most columns a sheet may have.
constexpr int kMaxColumns = 16384;

} // namespace

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

namespace {

} // namespace

// A spreadsheet day number as a date, a date and time, or a time.
QString SerialDateText(double serial)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465) // up to 9999-12-31
        return NumberText(serial);
    const auto days = static_cast<qint64>(std::floor(serial));
    const auto seconds = static_cast<int>(std::llround((serial - static_cast<double>(days)) * 86400.0));
    const QDateTime moment = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).addDays(days).addSecs(seconds);
    if (days == 0 && seconds != 0)
        return moment.time().toString(QStringLiteral("hh:mm:ss"));
    if (moment.time() == QTime(0, 0))
        return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
    return moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

namespace {

// Counts what a workbook's reading takes against its budgets: cells (each
// shared string counts as one) and the text, in memory, of the shared
// strings and of every cell.
class WorkbookBudget {
public:
    WorkbookBudget(std::size_t cells, std::size_t textBytes)
        : cellsLeft_(cells), textBytes_(textBytes), textBytesLeft_(textBytes)
    {
    }

    // Takes count cells; false when they are spent.
    bool TakeCells(std::size_t count)
    {
        if (count > cellsLeft_) {
            spent_ = Spent::Cells;
            return false;
        }
        cellsLeft_ -= count;
        return true;
    }
    // Takes the room of characters of text; false when it is spent.
    bool TakeText(std::size_t characters)
    {
        const std::size_t bytes = characters * sizeof(QChar);
        if (bytes > textBytesLeft_) {
            spent_ = Spent::Text;
            return false;
        }
        textBytesLeft_ -= bytes;
        return true;
    }
    // The message once a budget is spent.
    QString Message(const QString& path) const
    {
        return spent_ == Spent::Cells
            ? TooManyCellsMessage()
            : Lang_Text(kTextWorkbookTooMuchText).arg(path, QString::number(textBytes_ >> 20));
    }

private:
    enum class Spent { Nothing, Cells, Text };
    std::size_t cellsLeft_;
    std::size_t textBytes_;
    std::size_t textBytesLeft_;
    Spent spent_ = Spent::Nothing;
};

// One part of a zip archive, unpacked as it is read and never past its
// bound: the size the archive states is checked before it is opened, and
// the reading stops where the unpacked bytes pass the bound, whatever was
// stated.
class ZipPartDevice : public QIODevice {
public:
    enum class State { Reading, Missing, TooLarge, Damaged };

    ZipPartDevice(zip_t* archive, const QByteArray& name, zip_uint64_t bound) : bytesLeft_(bound)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(archive, name.constData(), 0, &stat) != 0) {
            state_ = State::Missing;
            return;
        }
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > bound) {
            state_ = State::TooLarge;
            return;
        }
        file_ = zip_fopen(archive, name.constData(), 0);
        if (!file_) {
            state_ = State::Damaged;
            return;
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ZipPartDevice() override
    {
        if (file_)
            zip_fclose(file_);
    }
    ZipPartDevice(const ZipPartDevice&) = delete;
    ZipPartDevice& operator=(const ZipPartDevice&) = delete;

    State PartState() const { return state_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (state_ != State::Reading)
            return -1;
        // One byte more than the bound allows shows that the part passes it.
        const auto wanted = std::min<zip_uint64_t>(static_cast<zip_uint64_t>(maxSize), bytesLeft_ + 1);
        const zip_int64_t got = zip_fread(file_, data, wanted);
        if (got < 0) {
            state_ = State::Damaged;
            return -1;
        }
        if (static_cast<zip_uint64_t>(got) > bytesLeft_) {
            state_ = State::TooLarge;
            return -1;
        }
        bytesLeft_ -= static_cast<zip_uint64_t>(got);
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file_ = nullptr;
    zip_uint64_t bytesLeft_;
    State state_ = State::Reading;
};

// How the parsing of a workbook part ended.
enum class PartOutcome { Read, Missing, Stopped, Failed };

// A zip archive over bytes in memory (which must outlive it), whose parts
// are read up to maxPartBytes each.
class ZipArchive {
public:
    ZipArchive(const QByteArray& bytes, zip_uint64_t maxPartBytes) : maxPartBytes_(maxPartBytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source
            = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        if (source) {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!archive_)
                zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~ZipArchive()
    {
        if (archive_)
            zip_discard(archive_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }

    // Parses the part as it is unpacked. parse returns false when it stopped
    // on purpose (a budget is spent: Stopped). Failed, with a message naming
    // the file and the part, when the part is over its bound or its XML does
    // not parse; Missing when the archive has no such part.
    template <typename Parse>
    PartOutcome ParsePart(const QString& name, const QString& path, Parse&& parse, QString* error) const
    {
        ZipPartDevice part(archive_, name.toUtf8(), maxPartBytes_);
        if (part.PartState() == ZipPartDevice::State::Missing)
            return PartOutcome::Missing;
        bool stopped = false;
        QXmlStreamReader xml;
        if (part.PartState() == ZipPartDevice::State::Reading) {
            xml.setDevice(&part);
            stopped = !parse(xml);
        }
        if (part.PartState() == ZipPartDevice::State::TooLarge) {
            *error = Lang_Text(kTextWorkbookPartTooLarge).arg(path, name);
            return PartOutcome::Failed;
        }
        if (stopped)
            return PartOutcome::Stopped;
        if (part.PartState() == ZipPartDevice::State::Damaged || xml.hasError()) {
            *error = Lang_Text(kTextWorkbookPartDamaged).arg(path, name);
            return PartOutcome::Failed;
        }
        return PartOutcome::Read;
    }

private:
    zip_t* archive_ = nullptr;
    zip_uint64_t maxPartBytes_;
};

// Hands add the text of the element the reader stands on, with every <t>
// inside it (shared strings and inline strings are made of runs), each piece
// taken from the budget before it is added; false when it is spent.
template <typename Add>
bool ReadRunsText(QXmlStreamReader& xml, WorkbookBudget* budget, Add&& add)
{
    int depth = 1;
    int textDepth = 0; // the depth of the <t> the reader is in, 0 outside one
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh") { // phonetic runs are not part of the text
                xml.skipCurrentElement();
                continue;
            }
            ++depth;
            if (textDepth == 0 && xml.name() == u"t")
                textDepth = depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == textDepth)
                textDepth = 0;
            --depth;
        } else if (token == QXmlStreamReader::Characters && textDepth != 0) {
            if (!budget->TakeText(static_cast<std::size_t>(xml.text().size())))
                return false;
            add(xml.text());
        }
    }
    return true;
}

// The shared strings, as the cells of one row; false when a budget is spent
// or the reading was cancelled (its message then in error).
bool ReadSharedStrings(QXmlStreamReader& xml, RowStore* strings, WorkbookBudget* budget, QString* error)
{
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"si")
            continue;
        if (ReadingCancelled()) {
            *error = ReadingCancelledMessage();
            return false;
        }
        if (!budget->TakeCells(1)
            || !ReadRunsText(xml, budget, [strings](QStringView piece) { strings->Append(piece); }))
            return false;
        strings->EndCell();
    }
    strings->EndRow();
    return true;
}

} // namespace

bool IsDateFormatCode(const QString& code)
{
    // A format shows a date or time when it has d, m, y, h or s outside quoted
    // text and bracketed parts (colours, conditions).
    bool quoted = false;
    int bracket = 0;
    for (const QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']' && bracket > 0)
            --bracket;
        else if (!quoted && bracket == 0 && QStringLiteral("dmyhsDMYHS").contains(c))
            return true;
    }
    return false;
}

namespace {

// For each cell style index: whether its number format shows a date.
std::vector<bool> DateStyles(QXmlStreamReader& xml)
{
    QHash<int, bool> customFormats;
    std::vector<bool> styles;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = xml.attributes();
        if (xml.name() == u"numFmt") {
            customFormats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                IsDateFormatCode(attributes.value(QLatin1String("formatCode")).toString()));
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            const bool builtInDate = (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
            styles.push_back(builtInDate || customFormats.value(id, false));
        }
    }
    return styles;
}

// "BC12" -> column 54 (counted from 0); -1 when the reference has no column.
int ColumnOfReference(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

struct WorksheetContext {
    const RowStore& sharedStrings;
    const std::vector<bool>& dateStyles;
    std::size_t maxRows;
    WorkbookBudget* budget; // shared by all sheets of the workbook
};

// The text of the cell element xml stands on, read to its end; nothing when
// the budget is spent.
std::optional<QString> CellText(
    QXmlStreamReader& xml, const QXmlStreamAttributes& attributes, const WorksheetContext& context)
{
    const QString type = attributes.value(QLatin1String("t")).toString();
    QString text;
    if (type == u"inlineStr") {
        if (!ReadRunsText(xml, context.budget, [&text](QStringView piece) { text.append(piece); }))
            return std::nullopt;
        return text;
    }
    QString raw;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v")
            raw = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    if (type == u"s") {
        bool isIndex = false;
        const qsizetype index = raw.toLongLong(&isIndex);
        if (isIndex && index >= 0) {
            const std::u16string_view shared = context.sharedStrings.Cell(0, static_cast<std::size_t>(index));
            text = QString::fromUtf16(shared.data(), static_cast<qsizetype>(shared.size()));
        }
    } else if (type == u"b") {
        text = raw == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == u"str" || type == u"e" || raw.isEmpty()) {
        text = raw;
    } else {
        bool isNumber = false;
        const double number = raw.toDouble(&isNumber);
        const qsizetype style = attributes.value(QLatin1String("s")).toInt();
        const bool isDate
            = style >= 0 && static_cast<std::size_t>(style) < context.dateStyles.size() && context.dateStyles[style];
        text = !isNumber ? raw : isDate ? SerialDateText(number) : NumberText(number);
    }
    if (!context.budget->TakeText(static_cast<std::size_t>(text.size())))
        return std::nullopt;
    return text;
}

// The rows of a worksheet; false, with the message in error, when a sheet
// has too many rows or a budget is spent: the parsing stops at that row or
// cell.
bool ReadWorksheet(
    QXmlStreamReader& xml, const WorksheetContext& context, std::vector<QStringList>* rows, QString* error)
{
    QStringList* row = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            if (ReadingCancelled()) {
                *error = ReadingCancelledMessage();
                return false;
            }
            // Rows are numbered from 1; missing rows stand as empty ones.
            const qint64 number = xml.attributes().value(QLatin1String("r")).toLongLong();
            const std::size_t index = number > 0 ? static_cast<std::size_t>(number - 1) : rows->size();
            if (index >= context.maxRows) {
                *error = TooManyRowsMessage(context.maxRows);
                return false;
            }
            if (index >= rows->size()) {
                if (!context.budget->TakeCells(index + 1 - rows->size()))
                    return false;
                rows->resize(index + 1);
            }
            row = &(*rows)[index];
        } else if (xml.name() == u"c" && row) {
            const auto attributes = xml.attributes();
            int column = ColumnOfReference(attributes.value(QLatin1String("r")));
            if (column < 0)
                column = static_cast<int>(row->size());
            if (column >= kMaxColumns) {
                xml.skipCurrentElement();
                continue;
            }
            // The cell is counted before its text is read.
            if (row->size() <= column) {
                if (!context.budget->TakeCells(static_cast<std::size_t>(column + 1 - row->size())))
                    return false;
                row->resize(column + 1);
            }
            auto value = CellText(xml, attributes, context);
            if (!value)
                return false;
            (*row)[column] = std::move(*value);
        }
    }
    // Rows that only carry formatting are no records.
    while (!rows->empty()
        && std::all_of(rows->back().begin(), rows->back().end(), [](const QString& cell) { return cell.isEmpty(); }))
        rows->pop_back();
    return true;
}

} // namespace

std::optional<std::vector<SourceTable>> ReadXlsxWorkbook(const QByteArray& bytes, const QString& path,
    std::size_t maxRows, QString* error, std::size_t maxCells, std::size_t maxTextBytes, std::size_t maxPartBytes)
{
    ZipArchive archive(bytes, maxPartBytes);
    const QString notAWorkbook = QStringLiteral("The file %1 is not an Excel workbook.").arg(path);
    if (!archive.IsOpen()) {
        *error = notAWorkbook;
        return std::nullopt;
    }
    WorkbookBudget budget(maxCells, maxTextBytes);
    error->clear();
    // Parses a part; when that ends the reading (Stopped, Failed) the
    // message is in error.
    auto parsePart = [&](const QString& name, auto&& parse) {
        const PartOutcome outcome = archive.ParsePart(name, path, parse, error);
        if (outcome == PartOutcome::Stopped && error->isEmpty())
            *error = budget.Message(path);
        return outcome;
    };
    auto endsReading
        = [](PartOutcome outcome) { return outcome == PartOutcome::Stopped || outcome == PartOutcome::Failed; };

    // The sheets: their names and the parts their relations point to.
    QHash<QString, QString> targets;
    PartOutcome outcome = parsePart(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            if (!budget.TakeCells(1))
                return false;
            targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                xml.attributes().value(QLatin1String("Target")).toString());
        }
        return true;
    });
    std::vector<std::pair<QString, QString>> sheets; // name, part
    if (outcome == PartOutcome::Read)
        outcome = parsePart(QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
                    continue;
                if (!budget.TakeCells(1))
                    return false;
                const auto attributes = xml.attributes();
                QString target;
                for (const auto& attribute : attributes)
                    if (attribute.name() == u"id")
                        target = targets.value(attribute.value().toString());
                if (target.isEmpty())
                    continue;
                // Targets are relative to xl/, or absolute within the package.
                sheets.emplace_back(attributes.value(QLatin1String("name")).toString(),
                    target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target);
            }
            return true;
        });
    if (outcome == PartOutcome::Missing)
        *error = notAWorkbook;
    if (outcome != PartOutcome::Read)
        return std::nullopt;

    // Both parts may be missing: no texts, no dates.
    RowStore sharedStrings;
    std::vector<bool> dateStyles;
    if (endsReading(parsePart(QStringLiteral("xl/sharedStrings.xml"),
            [&](QXmlStreamReader& xml) { return ReadSharedStrings(xml, &sharedStrings, &budget, error); }))
        || endsReading(parsePart(QStringLiteral("xl/styles.xml"), [&](QXmlStreamReader& xml) {
               dateStyles = DateStyles(xml);
               return true;
           })))
        return std::nullopt;

    std::vector<SourceTable> tables;
    const WorksheetContext context { sharedStrings, dateStyles, maxRows, &budget };
    for (const auto& [name, part] : sheets) {
        std::vector<QStringList> rows;
        outcome = parsePart(part, [&](QXmlStreamReader& xml) { return ReadWorksheet(xml, context, &rows, error); });
        if (endsReading(outcome))
            return std::nullopt;
        if (outcome == PartOutcome::Missing)
            continue; // no table
        SourceTable table { name + u'$', {} };
        for (const QStringList& row : rows) {
            if (table.rows.Full()) {
                *error = TooManyCellsMessage();
                return std::nullopt;
            }
            table.rows.AddRow(row);
        }
        rows.clear();
        table.rows.Trim();
        tables.push_back(std::move(table));
    }
    return tables;
}

std::optional<std::vector<SourceTable>> ReadXlsWorkbook(
    const QByteArray& bytes, const QString& path, std::size_t maxRows, QString* error, std::size_t maxCells)
{
    // FreeXL reads only from a file: it is given a private copy of the bytes
    // already read, never the named file itself.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        *error = QStringLiteral("The file %1 cannot be read.").arg(path);
        return std::nullopt;
    }
    const void* handle = nullptr;
    if (!XlsCompoundFileSound(bytes)
        || freexl_open(QFile::encodeName(copy.fileName()).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        *error = QStringLiteral("The file %1 is not an Excel workbook.").arg(path);
        return std::nullopt;
    }
    std::unique_ptr<const void, int (*)(const void*)> workbook(handle, freexl_close);
    const QHash<QString, XlsCellTexts> cachedCells = XlsCachedCells(bytes, maxCells);
    unsigned int sheetCount = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    std::vector<SourceTable> tables;
    WorkbookBudget budget(maxCells, kMaxWorkbookTextBytes);
    for (unsigned short sheet = 0; sheet < sheetCount; ++sheet) {
        const char* name = nullptr;
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_get_worksheet_name(handle, sheet, &name) != FREEXL_OK
            || freexl_select_active_worksheet(handle, sheet) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK)
            continue;
        if (rowCount > maxRows) {
            *error = TooManyRowsMessage(maxRows);
            return std::nullopt;
        }
        if (!budget.TakeCells(std::size_t { rowCount } * (std::size_t { columnCount } + 1))) {
            *error = TooManyCellsMessage();
            return std::nullopt;
        }
        SourceTable table { QString::fromUtf8(name) + u'$', {} };
        const XlsCellTexts cached = cachedCells.value(QString::fromUtf8(name));
        for (unsigned int row = 0; row < rowCount; ++row) {
            if (ReadingCancelled()) {
                *error = ReadingCancelledMessage();
                return std::nullopt;
            }
            if (table.rows.Full()) {
                *error = TooManyCellsMessage();
                return std::nullopt;
            }
            for (unsigned short column = 0; column < columnCount; ++column) {
                FreeXL_CellValue cell;
                QString value;
                if (const auto found = cached.constFind({ row, column }); found != cached.constEnd()) {
                    value = *found; // a formula's last result or a boolean, which FreeXL does not give
                } else if (freexl_get_cell_value(handle, row, column, &cell) == FREEXL_OK) {
                    switch (cell.type) {
                    case FREEXL_CELL_INT: value = QString::number(cell.value.int_value); break;
                    case FREEXL_CELL_DOUBLE: value = NumberText(cell.value.double_value); break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME: value = QString::fromUtf8(cell.value.text_value); break;
                    default: break;
                    }
                }
                table.rows.Append(QStringView(value));
                table.rows.EndCell();
            }
            table.rows.EndRow();
        }
        table.rows.Trim();
        tables.push_back(std::move(table));
    }
    return tables;
}

} // namespace rowvane
