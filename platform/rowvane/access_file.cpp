/*
 * Checks an Access file, has a separate reader program go through it, and turns the frames that
 * come back into a table list or a record set. Both public reads pass through ReadWithReader,
 * which handles fault frames and the ways a run can end, and leaves other frames to the caller's
 * handler. A read that fails returns nothing and drops what was gathered so far. Record reading
 * fills one row store for each table and hands the stores on only after the reader is done.
 */
#include "platform/rowvane/access_file.h"

#include "platform/rowvane/file_records.h"
#include "platform/rowvane/reader_frames.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/shared_readings.h"
#include "platform/rowvane/source_table.h"

#include <QFileInfo>

#include <utility>

namespace rowvane {

namespace {

// Whether the file can be handed to the reader: false, with an error, when
// it is missing or not an ordinary file.
bool CheckAccessFile(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("The connection names no Access database file.");
        return false;
    }
    const QFileInfo file(path);
    // Asked before isFile, which is also false for a missing file, so that a missing file gets its
    // own message.
    if (!file.exists()) {
        *error = QStringLiteral("The database file %1 does not exist.").arg(path);
        return false;
    }
    // A device or a pipe could hang the reading or never end.
    if (!file.isFile()) {
        *error = QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(path);
        return false;
    }
    return true;
}

// The first payload byte is the fault code and the rest, if there is any, UTF-16LE detail such as
// a table name. An empty payload counts as code 0.
QString FaultMessage(const QString& path, QByteArrayView payload)
{
    const QString detail = payload.size() > 1 ? Utf16LeText(payload.sliced(1)) : QString();
    switch (payload.isEmpty() ? 0 : payload[0]) {
    case frames::kNotAccess:
        return QStringLiteral("The database %1 cannot be reached: it is no Access database file.").arg(path);
    case frames::kValueTooLong: return QStringLiteral("A value in the table %1 is too long to read.").arg(detail);
    default: return DamagedAccessFileMessage(path);
    }
}

// Runs the reader over the file: onData gets every frame but a fault and
// sets the error when it stops the reading.
bool ReadWithReader(const QString& path, QStringList arguments, const FrameHandler& onData, QString* error)
{
    if (!CheckAccessFile(path, error))
        return false;
    const Reader reader = FileReader({});
    // The path goes right after the command word: "rows", A, B becomes "rows", path, A, B.
    arguments.insert(1, path);
    QString fault;
    const ReaderEnd end = RunReader(reader.program, arguments, reader.bounds, [&](char kind, QByteArrayView payload) {
        if (kind != frames::kFault)
            return onData(kind, payload);
        fault = FaultMessage(path, payload);
        return false;
    });
    switch (end) {
    case ReaderEnd::Done: return true;
    case ReaderEnd::Stopped:
        // An empty fault means onData stopped the run and has already set the error, which must
        // not be overwritten.
        if (!fault.isEmpty())
            *error = fault;
        return false;
    case ReaderEnd::Cancelled: *error = ReadingCancelledMessage(); return false;
    case ReaderEnd::Broken: *error = DamagedAccessFileMessage(path); return false;
    case ReaderEnd::Killed:
    case ReaderEnd::TooQuiet:
    case ReaderEnd::TooManyWarnings: *error = ReadingStoppedMessage(path, end, reader.bounds); return false;
    case ReaderEnd::NotStarted: break;
    }
    *error = ReaderNotStartedMessage(reader.program);
    return false;
}

// Adds a row frame's cells to rows: false when the frame is malformed.
bool AddRow(QByteArrayView payload, RowStore& rows)
{
    // Each cell is a 32-bit count of UTF-16 units, then two bytes for each unit: "ab" is the count
    // 2 and four bytes. The count is widened before doubling, so that a huge one can't wrap in 32
    // bits. An empty payload gives a row without cells.
    PayloadReader cells(payload);
    while (!cells.AtEnd()) {
        const std::uint32_t units = cells.Next32();
        const QByteArrayView text = cells.Next(qsizetype(units) * 2);
        if (!cells.Ok())
            return false;
        rows.Append(QStringView(Utf16LeText(text)));
        rows.EndCell();
    }
    rows.EndRow();
    return true;
}

} // namespace

QString DamagedAccessFileMessage(const QString& path)
{
    return QStringLiteral("The Access database %1 is damaged and cannot be read.").arg(path);
}

std::optional<std::vector<TableInfo>> ReadAccessTables(const QString& path, QString* error)
{
    std::vector<TableInfo> tables;
    const bool read = ReadWithReader(
        path, { QStringLiteral("tables") },
        [&](char kind, QByteArrayView payload) {
            if (kind == frames::kTableName)
                tables.push_back({ Utf16LeText(payload), QStringLiteral("TABLE") });
            return true;
        },
        error);
    if (!read)
        return std::nullopt;
    return tables;
}

std::unique_ptr<RecordSet> ReadAccessRecords(
    const QString& path, const QStringList& usedTables, std::size_t rowLimit, QString* error, RecordRoom* room)
{
    // Taken once, before the room grows, because GrowTo gets a total and not an increase: with
    // 1000 bytes held before, 300 in finished tables and 50 in the current one, it is given 1350.
    const std::size_t heldBefore = room ? room->Bytes() : 0;
    std::vector<SourceTable> tables;
    std::size_t heldBytes = 0; // by the tables before the last
    QStringList arguments { QStringLiteral("rows") };
    arguments += usedTables;
    arguments.removeDuplicates();
    const bool read = ReadWithReader(
        path, arguments,
        [&](char kind, QByteArrayView payload) {
            if (kind == frames::kTableStart) {
                // The table before is complete now, so its size is added once; the current table's
                // size is still read live.
                if (!tables.empty())
                    heldBytes += tables.back().rows.Bytes();
                tables.push_back({ Utf16LeText(payload), {} });
                return true;
            }
            // A row needs a table to go to, so one that comes before the first table start is
            // taken as damage, as is a frame of another kind.
            if (kind != frames::kRow || tables.empty()) {
                *error = DamagedAccessFileMessage(path);
                return false;
            }
            // Fetched anew for each row, as push_back may move the tables.
            RowStore& rows = tables.back().rows;
            // Checked before adding: with a limit of 2, the field names and two records are let
            // in, and the fourth row frame is refused.
            if (rows.RowCount() > rowLimit) { // the first row names the fields
                *error = TooManyRowsMessage(rowLimit);
                return false;
            }
            if (rows.Full()) {
                *error = QStringLiteral("The records hold too much text to read.");
                return false;
            }
            if (!AddRow(payload, rows)) {
                *error = DamagedAccessFileMessage(path);
                return false;
            }
            // Every row: a few rows of long memos can hold more than
            // thousands of ordinary ones.
            return !room || room->GrowTo(heldBefore + heldBytes + rows.Bytes(), error);
        },
        error);
    if (!read)
        return nullptr;
    if (tables.empty()) {
        *error = QStringLiteral("None of the connection's tables is in the database %1.").arg(path);
        return nullptr;
    }
    // A single table needs no join and skips SQLite.
    if (tables.size() == 1)
        return WholeTableRecords(std::move(tables.front()), true, rowLimit, error);
    // The names are copied before the tables are moved away below, and cover just the tables the
    // reader delivered, not all that were asked for.
    QStringList used;
    for (const SourceTable& table : tables)
        used.append(table.name);
    return SqliteRecords(std::move(tables), used, true, rowLimit, error, room);
}

} // namespace rowvane
