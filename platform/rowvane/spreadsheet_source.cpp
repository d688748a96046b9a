#include "platform/rowvane/source_table.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/xls_cached_cells.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace rowvane {

namespace {

// Bounds for what one part of a workbook may unpack to, and for columns.
constexpr zip_uint64_t kMaxPartBytes = 256u * 1024 * 1024;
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

// A zip archive over bytes in memory (which must outlive it).
class ZipArchive {
public:
    explicit ZipArchive(const QByteArray& bytes)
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

    // The unpacked part, or nothing when it is missing or too large.
    std::optional<QByteArray> Read(const QString& name, QString* error) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const QByteArray entry = name.toUtf8();
        if (zip_stat(archive_, entry.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        if (stat.size > kMaxPartBytes) {
            *error = QStringLiteral("The workbook part %1 is too large to read.").arg(name);
            return std::nullopt;
        }
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive_, entry.constData(), 0), zip_fclose);
        if (!file)
            return std::nullopt;
        QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < data.size()) {
            const zip_int64_t n
                = zip_fread(file.get(), data.data() + got, static_cast<zip_uint64_t>(data.size() - got));
            if (n <= 0)
                break;
            got += static_cast<qsizetype>(n);
        }
        if (got != data.size()) {
            *error = QStringLiteral("The workbook part %1 cannot be unpacked.").arg(name);
            return std::nullopt;
        }
        return data;
    }

private:
    zip_t* archive_ = nullptr;
};

// The text of the element the reader stands on, with every <t> inside it
// (shared strings and inline strings are made of runs).
QString RunsText(QXmlStreamReader& xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t")
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() != u"rPh") // phonetic runs are not part of the text
                ++depth;
            else
                xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return text;
}

QStringList SharedStrings(const QByteArray& xmlText)
{
    QStringList strings;
    QXmlStreamReader xml(xmlText);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.tokenType() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(RunsText(xml));
    }
    return strings;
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
std::vector<bool> DateStyles(const QByteArray& xmlText)
{
    QHash<int, bool> customFormats;
    std::vector<bool> styles;
    QXmlStreamReader xml(xmlText);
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
    const QStringList& sharedStrings;
    const std::vector<bool>& dateStyles;
    std::size_t maxRows;
    std::size_t* cellsLeft; // shared by all sheets of the workbook
};

// Takes count cells from the workbook's budget; false when it is spent.
bool TakeCells(std::size_t* cellsLeft, std::size_t count)
{
    if (count > *cellsLeft)
        return false;
    *cellsLeft -= count;
    return true;
}

// The text of the cell element xml stands on, read to its end.
QString CellText(QXmlStreamReader& xml, const QXmlStreamAttributes& attributes, const WorksheetContext& context)
{
    const QString type = attributes.value(QLatin1String("t")).toString();
    if (type == u"inlineStr")
        return RunsText(xml);
    QString raw;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v")
            raw = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    if (type == u"s") {
        const int index = raw.toInt();
        return index >= 0 && index < context.sharedStrings.size() ? context.sharedStrings[index] : QString();
    }
    if (type == u"b")
        return raw == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == u"str" || type == u"e" || raw.isEmpty())
        return raw;
    bool isNumber = false;
    const double number = raw.toDouble(&isNumber);
    const qsizetype style = attributes.value(QLatin1String("s")).toInt();
    const bool isDate
        = style >= 0 && static_cast<std::size_t>(style) < context.dateStyles.size() && context.dateStyles[style];
    return !isNumber ? raw : isDate ? SerialDateText(number) : NumberText(number);
}

std::optional<std::vector<QStringList>> ReadWorksheet(
    const QByteArray& xmlText, const WorksheetContext& context, QString* error)
{
    std::vector<QStringList> rows;
    QXmlStreamReader xml(xmlText);
    QStringList* row = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            if (ReadingCancelled()) {
                *error = ReadingCancelledMessage();
                return std::nullopt;
            }
            // Rows are numbered from 1; missing rows stand as empty ones.
            const qint64 number = xml.attributes().value(QLatin1String("r")).toLongLong();
            const std::size_t index = number > 0 ? static_cast<std::size_t>(number - 1) : rows.size();
            if (index >= context.maxRows) {
                *error = TooManyRowsMessage(context.maxRows);
                return std::nullopt;
            }
            if (index >= rows.size()) {
                if (!TakeCells(context.cellsLeft, index + 1 - rows.size())) {
                    *error = TooManyCellsMessage();
                    return std::nullopt;
                }
                rows.resize(index + 1);
            }
            row = &rows[index];
        } else if (xml.name() == u"c" && row) {
            const auto attributes = xml.attributes();
            int column = ColumnOfReference(attributes.value(QLatin1String("r")));
            if (column < 0)
                column = static_cast<int>(row->size());
            if (column >= kMaxColumns) {
                xml.skipCurrentElement();
                continue;
            }
            const QString value = CellText(xml, attributes, context);
            if (row->size() <= column) {
                if (!TakeCells(context.cellsLeft, static_cast<std::size_t>(column + 1 - row->size()))) {
                    *error = TooManyCellsMessage();
                    return std::nullopt;
                }
                row->resize(column + 1);
            }
            (*row)[column] = value;
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("The worksheet cannot be read: %1").arg(xml.errorString());
        return std::nullopt;
    }
    // Rows that only carry formatting are no records.
    while (!rows.empty()
        && std::all_of(rows.back().begin(), rows.back().end(), [](const QString& cell) { return cell.isEmpty(); }))
        rows.pop_back();
    return rows;
}

} // namespace

std::optional<std::vector<SourceTable>> ReadXlsxWorkbook(
    const QByteArray& bytes, const QString& path, std::size_t maxRows, QString* error, std::size_t maxCells)
{
    ZipArchive archive(bytes);
    if (!archive.IsOpen()) {
        *error = QStringLiteral("The file %1 is not an Excel workbook.").arg(path);
        return std::nullopt;
    }
    QString partError;
    const auto workbook = archive.Read(QStringLiteral("xl/workbook.xml"), &partError);
    const auto relations = archive.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), &partError);
    if (!workbook || !relations) {
        *error = partError.isEmpty() ? QStringLiteral("The file %1 is not an Excel workbook.").arg(path) : partError;
        return std::nullopt;
    }
    const QStringList sharedStrings
        = SharedStrings(archive.Read(QStringLiteral("xl/sharedStrings.xml"), &partError).value_or(QByteArray()));
    const std::vector<bool> dateStyles
        = DateStyles(archive.Read(QStringLiteral("xl/styles.xml"), &partError).value_or(QByteArray()));

    QHash<QString, QString> targets;
    QXmlStreamReader relationsXml(*relations);
    while (!relationsXml.atEnd()) {
        if (relationsXml.readNext() == QXmlStreamReader::StartElement && relationsXml.name() == u"Relationship")
            targets.insert(relationsXml.attributes().value(QLatin1String("Id")).toString(),
                relationsXml.attributes().value(QLatin1String("Target")).toString());
    }

    std::vector<SourceTable> tables;
    std::size_t cellsLeft = maxCells;
    const WorksheetContext context { sharedStrings, dateStyles, maxRows, &cellsLeft };
    QXmlStreamReader workbookXml(*workbook);
    while (!workbookXml.atEnd()) {
        if (workbookXml.readNext() != QXmlStreamReader::StartElement || workbookXml.name() != u"sheet")
            continue;
        const auto attributes = workbookXml.attributes();
        QString target;
        for (const auto& attribute : attributes)
            if (attribute.name() == u"id")
                target = targets.value(attribute.value().toString());
        if (target.isEmpty())
            continue;
        // Targets are relative to xl/, or absolute within the package.
        const QString part = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        const auto sheetXml = archive.Read(part, error);
        if (!sheetXml)
            continue; // a chart sheet or a missing part: no table
        auto rows = ReadWorksheet(*sheetXml, context, error);
        if (!rows)
            return std::nullopt;
        SourceTable table { attributes.value(QLatin1String("name")).toString() + u'$', {} };
        for (const QStringList& row : *rows) {
            if (table.rows.Full()) {
                *error = TooManyCellsMessage();
                return std::nullopt;
            }
            table.rows.AddRow(row);
        }
        rows->clear();
        table.rows.Trim();
        tables.push_back(std::move(table));
    }
    error->clear();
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
    if (freexl_open(QFile::encodeName(copy.fileName()).constData(), &handle) != FREEXL_OK) {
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
    std::size_t cellsLeft = maxCells;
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
        if (!TakeCells(&cellsLeft, std::size_t { rowCount } * (std::size_t { columnCount } + 1))) {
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
