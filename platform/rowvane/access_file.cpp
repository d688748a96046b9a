#include "platform/rowvane/access_file.h"

#include "platform/rowvane/file_records.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/shared_readings.h"
#include "platform/rowvane/source_table.h"

#include <QFileInfo>

#include <mdbtools.h>

#include <algorithm>
#include <utility>

namespace rowvane {

namespace {

// Room for one value as text: a value that fills it would be cut, and is
// refused instead. Every column has a buffer of this size while a table is
// read (at most 255 columns in Access).
constexpr std::size_t kAccessValueRoom = std::size_t { 256 } << 10;

struct MdbCloser {
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
using MdbFile = std::unique_ptr<MdbHandle, MdbCloser>;

struct MdbTableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using MdbTable = std::unique_ptr<MdbTableDef, MdbTableFreer>;

// Opens the file and reads its list of tables; nothing, with an error, when
// it is missing, not an ordinary file or no Access database.
MdbFile OpenAccessFile(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("The connection names no Access database file.");
        return nullptr;
    }
    const QFileInfo file(path);
    if (!file.exists()) {
        *error = QStringLiteral("The database file %1 does not exist.").arg(path);
        return nullptr;
    }
    // A device or a pipe could hang the reading or never end.
    if (!file.isFile()) {
        *error = QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(path);
        return nullptr;
    }
    MdbFile mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        *error = QStringLiteral("The database %1 cannot be reached: it is no Access database file.").arg(path);
        return nullptr;
    }
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_words(mdb.get());
    mdb_set_bind_size(mdb.get(), kAccessValueRoom);
    return mdb;
}

// The file's own tables, in the order its catalogue keeps them.
std::vector<MdbCatalogEntry*> UserTables(MdbHandle* mdb)
{
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            tables.push_back(entry);
    }
    return tables;
}

QString AccessName(const char* name)
{
    return QString::fromUtf8(name);
}

// Values with no text form for a label: pictures, documents, raw bytes.
bool IsBinaryColumn(int type)
{
    return type == MDB_OLE || type == MDB_BINARY;
}

// A table as rows of text, the first holding the field names; nothing, with
// an error, past rowLimit rows or a value too long to read.
std::optional<SourceTable> ReadAccessTable(MdbCatalogEntry* entry, std::size_t rowLimit, QString* error)
{
    const QString name = AccessName(entry->object_name);
    MdbTable table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get())) {
        *error = QStringLiteral("The table %1 cannot be read.").arg(name);
        return std::nullopt;
    }
    const unsigned columns = table->num_cols;
    std::vector<std::vector<char>> values(columns, std::vector<char>(kAccessValueRoom));
    std::vector<int> lengths(columns, 0);
    std::vector<bool> binary(columns, false);
    SourceTable read { name, {} };
    for (unsigned c = 0; c < columns; ++c) {
        const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, c));
        read.rows.Append(QStringView(AccessName(column->name)));
        read.rows.EndCell();
        binary[c] = IsBinaryColumn(column->col_type);
        mdb_bind_column(table.get(), static_cast<int>(c) + 1, values[c].data(), &lengths[c]);
    }
    read.rows.EndRow();
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        if (ReadingCancelled()) {
            *error = ReadingCancelledMessage();
            return std::nullopt;
        }
        if (read.rows.RowCount() > rowLimit) {
            *error = TooManyRowsMessage(rowLimit);
            return std::nullopt;
        }
        if (read.rows.Full()) {
            *error = QStringLiteral("The records hold too much text to read.");
            return std::nullopt;
        }
        for (unsigned c = 0; c < columns; ++c) {
            const auto length = static_cast<std::size_t>(std::max(lengths[c], 0));
            if (length + 1 >= kAccessValueRoom) {
                *error = QStringLiteral("A value in the table %1 is too long to read.").arg(name);
                return std::nullopt;
            }
            if (!binary[c])
                read.rows.Append(QStringView(QString::fromUtf8(values[c].data(), static_cast<qsizetype>(length))));
            read.rows.EndCell();
        }
        read.rows.EndRow();
    }
    return read;
}

} // namespace

std::optional<std::vector<TableInfo>> ReadAccessTables(const QString& path, QString* error)
{
    const MdbFile mdb = OpenAccessFile(path, error);
    if (!mdb)
        return std::nullopt;
    std::vector<TableInfo> tables;
    for (const MdbCatalogEntry* entry : UserTables(mdb.get()))
        tables.push_back({ AccessName(entry->object_name), QStringLiteral("TABLE") });
    return tables;
}

std::unique_ptr<RecordSet> ReadAccessRecords(
    const QString& path, const QStringList& usedTables, std::size_t rowLimit, QString* error, RecordRoom* room)
{
    const MdbFile mdb = OpenAccessFile(path, error);
    if (!mdb)
        return nullptr;
    // Judged as a workbook is: the file's bytes and as much again for its values.
    if (room && !room->GrowTo(2 * static_cast<std::size_t>(QFileInfo(path).size()), error))
        return nullptr;
    std::vector<SourceTable> tables;
    QStringList used;
    for (const QString& wanted : usedTables)
        for (MdbCatalogEntry* entry : UserTables(mdb.get())) {
            if (AccessName(entry->object_name) != wanted || used.contains(wanted))
                continue;
            auto table = ReadAccessTable(entry, rowLimit, error);
            if (!table)
                return nullptr;
            tables.push_back(std::move(*table));
            used.append(wanted);
        }
    if (tables.empty()) {
        *error = QStringLiteral("None of the connection's tables is in the database %1.").arg(path);
        return nullptr;
    }
    if (tables.size() == 1)
        return WholeTableRecords(std::move(tables.front()), true, rowLimit, error);
    return SqliteRecords(std::move(tables), used, true, rowLimit, error, room);
}

} // namespace rowvane
