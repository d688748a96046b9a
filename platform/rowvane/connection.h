#pragma once
// One database connection: its description, the rows read from it and the
// record counter that steps through them.
//
// Nothing of a database connection outlives a call: Connect, Open and
// Tables each open the database in the calling thread, read what they need
// and close it again. The rows stay in memory, so stepping and reading values
// (the print thread's work) never touch the database.
#include "common/records/db_connection_record.h"
#include "platform/rowvane/connection_text_rules.h"
#include "platform/rowvane/record_cursor.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace rowvane {

struct PendingFileTables;

struct TableInfo {
    QString name;
    QString type; // "TABLE" or "VIEW"
    bool operator==(const TableInfo&) const = default;
};

// What identifies the rows of a connection (the counters do not).
struct Definition {
    std::int32_t kind = 0;
    QString source;
    QString dbName; // text files: the chosen encoding by name (TextEncodingNamed)
    QString usedTables; // tables each followed by ";"; text files: the delimiter
    std::int32_t hdr = 0;
    bool operator==(const Definition&) const = default;
};

// Rows beyond this many are refused with a message.
inline constexpr std::size_t kDefaultRowLimit = 1'000'000;

class Connection {
public:
    void SetKind(std::int32_t kind);
    std::int32_t Kind() const;
    void SetSource(const QString& source);
    // Takes the description and its counters; the rows are read again only
    // when the description (not the counters) changed.
    void SetDescription(const pellanor::AdoDbStruct& description);
    Definition CurrentDefinition() const;

    // A password for server connections, kept in memory only and added to the
    // connection text when connecting. Never stored or shown.
    void SetPassword(const QString& password);
    void SetRowLimit(std::size_t rows);

    // Forgets the rows and tables read so far.
    void Close();
    // Reaches the database and lists its tables: true when that worked; else
    // LastError says why.
    bool Connect();
    // Reads the rows of the used tables into memory and makes CurRecord's
    // record the current one.
    bool Open();
    // The tables Connect listed; without a list, Connect first.
    std::vector<TableInfo> Tables();
    // The field names of the rows held; none while no rows are held. Reads
    // nothing: a window that wants the names of a connection without rows
    // reads it first (Open) where the user may cancel, and a connection whose
    // reading failed or was cancelled is not read again behind their back.
    std::vector<std::u16string> FieldNames() const { return cursor_.FieldNames(); }

    // Brings the connection to the record CurRecord names (reading the rows
    // first when the description changed).
    void UpdateRecord();
    // Counts one printed label.
    void Increase();
    // Increase, then UpdateRecord.
    void Step();

    std::u16string FieldValue(std::u16string_view field) const { return cursor_.FieldValue(field); }
    std::u16string FieldValue(std::size_t index) const { return cursor_.FieldValue(index); }
    RecordCounter Counter() const { return cursor_.Counter(); }
    void SetCounter(const RecordCounter& counter) { cursor_.SetCounter(counter); }
    std::size_t RowCount() const { return cursor_.RowCount(); }
    // Whether rows were read (perhaps none) for the current description.
    bool HasRecords() const { return cursor_.HasRecords(); }
    QString LastError() const;

private:
    // The row limit and password a reading uses, taken under the lock.
    std::pair<std::size_t, QString> ReadingSettings() const;
    bool ListTablesLocked(const Definition& definition, QString* error);
    void ForgetReadingsLocked(); // with mutex_ held
    bool ReadRowsLocked(const Definition& definition, QString* error);
    // The file's records: another connection's reading of it when one is
    // shared, else what Connect read or a new reading.
    std::shared_ptr<const RecordSet> FileRecordsLocked(
        const Definition& definition, std::size_t rowLimit, QString* error);

    mutable std::mutex mutex_; // the fields below, briefly
    Definition definition_;
    QString password_;
    std::size_t rowLimit_ = kDefaultRowLimit;
    QString error_;
    std::optional<std::vector<TableInfo>> tables_;
    std::shared_ptr<PendingFileTables> fileTables_; // a file read by Connect, until Open
    bool failed_ = false; // the last attempt for this description failed

    std::mutex loadMutex_; // one reading of the database at a time
    RecordCursor cursor_;
};

// The table names of a stored used-table list ("A$;B$;"), each once.
QStringList UsedTableNames(const QString& usedTables);
// An identifier between the given quotes, a closing quote inside doubled.
QString QuoteIdentifier(const QString& name, QChar open, QChar close);
// The one query we run over validated tables.
QString BuildSelect(const QStringList& tables, QChar open, QChar close);

} // namespace rowvane
