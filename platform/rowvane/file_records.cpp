#include "platform/rowvane/file_records.h"

#include "common/io/regular_file.h"
#include "platform/rowvane/reader_process.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/shared_readings.h"
#include "platform/rowvane/sql_reading.h"
#include "platform/vocabra/vocabra.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <new>
#include <utility>

namespace rowvane {

namespace {

// Text files and workbooks larger than this are refused before they are read.
constexpr qint64 kMaxDataFileBytes = 512LL * 1024 * 1024;

// Names of the used tables that the file really holds, in stored order.
QStringList ExistingTables(const QStringList& wanted, const std::vector<SourceTable>& tables)
{
    QStringList found;
    for (const QString& name : wanted)
        if (!found.contains(name)
            && std::any_of(tables.begin(), tables.end(), [&](const SourceTable& table) { return table.name == name; }))
            found.append(name);
    return found;
}

// The field names a table's rows give, its first row naming them when it
// holds names; nothing, with an error, when there are too many fields.
std::optional<QStringList> TableFieldNames(const SourceTable& table, bool hasHeader, QString* error)
{
    const std::size_t columns = table.rows.Width();
    if (table.tooWide || columns > kMaxFields) {
        *error = TooManyFieldsMessage();
        return std::nullopt;
    }
    return MakeFieldNames(hasHeader ? table.rows.RowTexts(0) : QStringList(), std::max(static_cast<int>(columns), 1));
}

bool LoadTable(
    QSqlDatabase& database, const SourceTable& table, bool firstRowNames, std::size_t rowLimit, QString* error)
{
    const bool hasHeader = firstRowNames && table.rows.RowCount() > 0;
    if (!hasHeader && table.rows.RowCount() > rowLimit) {
        *error = TooManyRowsMessage(rowLimit);
        return false;
    }
    const auto names = TableFieldNames(table, hasHeader, error);
    if (!names)
        return false;
    QStringList columnDefinitions;
    QStringList marks;
    for (const QString& name : *names) {
        columnDefinitions.append(QuoteIdentifier(name, u'"', u'"') + QStringLiteral(" TEXT"));
        marks.append(QStringLiteral("?"));
    }
    const QString quotedTable = QuoteIdentifier(table.name, u'"', u'"');
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, columnDefinitions.join(u',')))) {
        *error = QStringLiteral("The table %1 cannot be loaded: %2").arg(table.name, query.lastError().text());
        return false;
    }
    database.transaction();
    query.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quotedTable, marks.join(u',')));
    for (std::size_t r = hasHeader ? 1 : 0; r < table.rows.RowCount(); ++r) {
        if (ReadingCancelled()) {
            *error = ReadingCancelledMessage();
            return false;
        }
        for (int column = 0; column < names->size(); ++column) {
            const std::u16string_view cell = table.rows.Cell(r, static_cast<std::size_t>(column));
            query.bindValue(column, QString::fromUtf16(cell.data(), static_cast<qsizetype>(cell.size())));
        }
        if (!query.exec()) {
            *error = QStringLiteral("The table %1 cannot be loaded: %2").arg(table.name, query.lastError().text());
            return false;
        }
    }
    database.commit();
    return true;
}

} // namespace

bool IsFileKind(std::int32_t kind)
{
    return kind == pellanor::DbKindText || kind == pellanor::DbKindExcel;
}

namespace {

// Whether a text file is decoded as UTF-16: named so, or detected by its
// byte-order mark.
bool ReadsAsUtf16(const Definition& definition)
{
    const TextEncoding named = TextEncodingNamed(definition.dbName);
    if (named != TextEncoding::Detect)
        return named == TextEncoding::Utf16;
    QFile file(definition.source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mark = file.read(2);
    return mark == "\xFF\xFE" || mark == "\xFE\xFF";
}

// What reading a file of that many bytes takes at the least.
std::size_t EstimatedReadingBytes(const Definition& definition, qint64 fileBytes)
{
    const auto bytes = static_cast<std::size_t>(std::max<qint64>(fileBytes, 0));
    if (definition.kind == pellanor::DbKindText && !ReadsAsUtf16(definition))
        return 3 * bytes; // the bytes, then two bytes a character while they are still held
    return 2 * bytes;
}

} // namespace

namespace {

std::optional<std::vector<SourceTable>> ReadFileTablesWithin(
    const Definition& definition, std::size_t rowLimit, QString* error, RecordRoom* room)
{
    // Refused before it is read when the reading would pass the limit.
    if (room) {
        const QFileInfo file(definition.source);
        if (file.isFile() && !room->GrowTo(EstimatedReadingBytes(definition, file.size()), error))
            return std::nullopt;
    }
    // Read as label files are: a regular file only, no further than its size
    // when it was opened, so a device, a pipe or an endless file in /proc can
    // neither hang nor exhaust the program.
    QByteArray bytes;
    switch (pellanor::ReadRegularFile(definition.source, kMaxDataFileBytes, &bytes)) {
    case pellanor::RegularFileRead::Ok: break;
    case pellanor::RegularFileRead::Missing:
        *error = QStringLiteral("The database file %1 does not exist.").arg(definition.source);
        return std::nullopt;
    case pellanor::RegularFileRead::NotRegular:
        *error = QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(definition.source);
        return std::nullopt;
    case pellanor::RegularFileRead::TooLarge:
        *error = QStringLiteral("The database file %1 is too large to read.").arg(definition.source);
        return std::nullopt;
    case pellanor::RegularFileRead::Incomplete:
        *error = QStringLiteral("The database file %1 cannot be read.").arg(definition.source);
        return std::nullopt;
    }
    // One row more than the limit may be read: the row of field names.
    auto tooMany = [&] {
        if (*error == TooManyRowsMessage(rowLimit + 1))
            *error = TooManyRowsMessage(rowLimit);
    };
    if (definition.kind == pellanor::DbKindExcel) {
        auto tables = bytes.startsWith("\xD0\xCF\x11\xE0")
            ? ReadXlsWorkbook(bytes, definition.source, rowLimit + 1, error)
            : ReadXlsxWorkbook(bytes, definition.source, rowLimit + 1, error);
        tooMany();
        return tables;
    }
    // The bytes go before the splitting starts.
    QString text = DecodeTextFile(std::exchange(bytes, {}), TextEncodingNamed(definition.dbName));
    auto rows = SplitDelimitedText(std::move(text), definition.usedTables, rowLimit + 1, error);
    if (!rows) {
        tooMany();
        return std::nullopt;
    }
    std::vector<SourceTable> tables;
    tables.push_back({ QFileInfo(definition.source).fileName(), std::move(*rows) });
    return tables;
}

// Why a file is not read when memory ran out while it was: every allocation
// of a reading is bounded, but the machine may have less than the bounds.
QString OutOfMemoryMessage(const Definition& definition)
{
    return Lang_Text(kTextReadingStopped).arg(definition.source);
}

} // namespace

std::optional<std::vector<SourceTable>> ReadFileTables(
    const Definition& definition, std::size_t rowLimit, QString* error, RecordRoom* room)
{
    try {
        return ReadFileTablesWithin(definition, rowLimit, error, room);
    } catch (const std::bad_alloc&) {
        *error = OutOfMemoryMessage(definition);
        return std::nullopt;
    }
}

std::vector<TableInfo> TableInfos(const std::vector<SourceTable>& tables)
{
    std::vector<TableInfo> infos;
    for (const SourceTable& table : tables)
        infos.push_back({ table.name, QStringLiteral("TABLE") });
    return infos;
}

namespace {

std::unique_ptr<RecordSet> ReadFileRecordsWithin(const Definition& definition, std::vector<SourceTable> tables,
    std::size_t rowLimit, QString* error, RecordRoom* room)
{
    const bool textFile = definition.kind == pellanor::DbKindText;
    const QStringList wanted
        = textFile && !tables.empty() ? QStringList { tables.front().name } : UsedTableNames(definition.usedTables);
    const QStringList used = ExistingTables(wanted, tables);
    if (used.isEmpty()) {
        *error = QStringLiteral("None of the connection's tables is in %1.").arg(definition.source);
        return nullptr;
    }
    const bool firstRowNames = !textFile || definition.hdr != 0;
    if (used.size() > 1)
        return SqliteRecords(std::move(tables), used, firstRowNames, rowLimit, error, room);
    for (SourceTable& table : tables)
        if (table.name == used.front())
            return WholeTableRecords(std::move(table), firstRowNames, rowLimit, error);
    return nullptr; // not reached: the used table is one of them
}

} // namespace

std::unique_ptr<RecordSet> ReadFileRecords(const Definition& definition, std::vector<SourceTable> tables,
    std::size_t rowLimit, QString* error, RecordRoom* room)
{
    try {
        return ReadFileRecordsWithin(definition, std::move(tables), rowLimit, error, room);
    } catch (const std::bad_alloc&) {
        *error = OutOfMemoryMessage(definition);
        return nullptr;
    }
}

std::unique_ptr<RecordSet> WholeTableRecords(
    SourceTable table, bool firstRowNames, std::size_t rowLimit, QString* error)
{
    const bool hasHeader = firstRowNames && table.rows.RowCount() > 0;
    if (table.rows.RowCount() - (hasHeader ? 1 : 0) > rowLimit) {
        *error = TooManyRowsMessage(rowLimit);
        return nullptr;
    }
    const auto names = TableFieldNames(table, hasHeader, error);
    if (!names)
        return nullptr;
    auto records = std::make_unique<RecordSet>();
    for (const QString& name : *names)
        records->fieldNames.push_back(ToU16(name));
    if (hasHeader)
        table.rows.DropFirstRow();
    records->rows = std::move(table.rows);
    return records;
}

std::unique_ptr<RecordSet> SqliteRecords(std::vector<SourceTable> tables, const QStringList& used, bool firstRowNames,
    std::size_t rowLimit, QString* error, RecordRoom* room)
{
    ScopedDatabase database(QStringLiteral("QSQLITE"));
    database->setDatabaseName(QStringLiteral(":memory:"));
    if (!database->open()) {
        *error = QStringLiteral("The in-memory database cannot be opened: %1").arg(database->lastError().text());
        return nullptr;
    }
    for (SourceTable& table : tables) {
        if (!used.contains(table.name))
            continue;
        if (!LoadTable(*database, table, firstRowNames, rowLimit, error))
            return nullptr;
        table.rows = {}; // loaded: free the text early
    }
    return RunSelect(*database, BuildSelect(used, u'"', u'"'), rowLimit, error, room);
}

} // namespace rowvane
