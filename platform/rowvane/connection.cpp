#include "platform/rowvane/connection.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/access_file.h"
#include "platform/rowvane/file_records.h"
#include "platform/rowvane/odbc_sources.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/shared_readings.h"
#include "platform/rowvane/sql_reading.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace rowvane {

namespace {

// How long a server may take to accept a connection: one that never answers
// is given up soon.
constexpr int kConnectTimeoutSeconds = 3;

struct Quotes {
    QChar open;
    QChar close;
};

// The driver's identifier quotes, learned from how it quotes a plain name.
std::optional<Quotes> DriverQuotes(const QSqlDriver* driver)
{
    const QString quoted = driver->escapeIdentifier(QStringLiteral("a"), QSqlDriver::TableName);
    if (quoted.size() == 3 && quoted[1] == u'a' && !quoted[0].isLetterOrNumber() && !quoted[0].isSpace())
        return Quotes { quoted[0], quoted[2] };
    return std::nullopt;
}

bool IsPlainIdentifier(const QString& name)
{
    // Never destroyed: a server reading left behind by a Cancel may end after main.
    static const auto* plain = new QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain->match(name).hasMatch();
}

// Names of the used tables that the database really holds, in stored order.
QStringList ExistingTables(const QStringList& wanted, const std::vector<TableInfo>& tables)
{
    QStringList found;
    for (const QString& name : wanted)
        for (const TableInfo& table : tables)
            if (table.name == name && !found.contains(name))
                found.append(name);
    return found;
}

// PostgreSQL starts a scan of a large table where another scan of it (by any
// client) has got to, and gathers the rows of parallel workers as they come:
// "SELECT *" would give the records in another order on each reading, and a
// record number would name another record. The session is told to scan from
// the start, in one process (a server too old to know parallel workers has
// none); other servers are left as they are.
bool KeepRecordOrder(QSqlDatabase& database, const Definition& definition, QString* error)
{
    if (OdbcProductName(database).compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) != 0)
        return true;
    const auto refusal = ApplySessionSettings(database,
        { QStringLiteral("SET synchronize_seqscans = off"),
            QStringLiteral("SET max_parallel_workers_per_gather = 0") });
    if (refusal) {
        *error = QStringLiteral("The records of %1 cannot be read in a steady order: %2")
                     .arg(MaskPasswords(definition.source), MaskPasswords(*refusal));
        return false;
    }
    return true;
}

// Opens the ODBC source of a description, whose connection text is text.
bool OpenOdbc(
    ScopedDatabase& database, const Definition& definition, QString text, const QString& password, QString* error)
{
    if (!password.isEmpty()) {
        QString braced = password;
        braced.replace(u'}', QStringLiteral("}}"));
        text += QStringLiteral(";PWD={%1}").arg(braced);
    }
    const auto name = QtOdbcDatabaseName(text, error);
    if (!name)
        return false;
    database->setDatabaseName(*name);
    database->setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;SQL_ATTR_LOGIN_TIMEOUT=%1")
                                    .arg(kConnectTimeoutSeconds));
    if (!database->open()) {
        *error = QStringLiteral("The database %1 cannot be reached: %2")
                     .arg(MaskPasswords(definition.source), MaskPasswords(database->lastError().text()));
        return false;
    }
    return KeepRecordOrder(*database, definition, error);
}

// The database's tables and views, each once.
std::vector<TableInfo> OdbcTables(QSqlDatabase& database)
{
    std::vector<TableInfo> tables;
    const auto add = [&](const QStringList& names, const QString& type) {
        for (const QString& name : names) {
            const bool listed
                = std::any_of(tables.begin(), tables.end(), [&](const TableInfo& table) { return table.name == name; });
            if (!listed)
                tables.push_back({ name, type });
        }
    };
    add(database.tables(QSql::Tables), QStringLiteral("TABLE"));
    add(database.tables(QSql::Views), QStringLiteral("VIEW"));
    return tables;
}

// The rows of a database reached through ODBC, whose connection text is text.
std::unique_ptr<RecordSet> ReadServerRecords(const Definition& definition, const QString& text, const QString& password,
    std::size_t rowLimit, QString* error, RecordRoom* room)
{
    ScopedDatabase database(QStringLiteral("QODBC"));
    if (!OpenOdbc(database, definition, text, password, error))
        return nullptr;
    const std::vector<TableInfo> tables = OdbcTables(*database);
    const QStringList used = ExistingTables(UsedTableNames(definition.usedTables), tables);
    const auto quotes = DriverQuotes(database->driver());
    QStringList usable;
    for (const QString& name : used)
        if (quotes || IsPlainIdentifier(name))
            usable.append(name);
    if (usable.isEmpty()) {
        *error = QStringLiteral("None of the connection's tables is in the database %1.")
                     .arg(MaskPasswords(definition.source));
        return nullptr;
    }
    // Without identifier quotes only plain names were kept: they need none.
    const QString select = quotes ? BuildSelect(usable, quotes->open, quotes->close)
                                  : QStringLiteral("SELECT * FROM ") + usable.join(u',');
    return RunSelect(*database, select, rowLimit, error, room);
}

// A server's reading, run where a Cancel need not wait for it: it owns all it
// uses, as it may end after its caller has gone.
struct ServerReading {
    RecordRoom room;
    std::unique_ptr<RecordSet> records;
    QString error;
};

// The records, counted, of a connection that is not a file of its own kind:
// an Access file named by a connection text, or a database reached through
// ODBC.
std::shared_ptr<const RecordSet> ReadOdbcRecords(
    const Definition& definition, const QString& password, std::size_t rowLimit, QString* error)
{
    const QString text = OdbcConnectionText(definition, error);
    if (text.isEmpty())
        return nullptr;
    // An Access file is read with MDBTools' own library: its driver cannot run
    // Qt's queries.
    if (ReachesAccess(text)) {
        RecordRoom room;
        auto read
            = ReadAccessRecords(AccessFilePath(text), UsedTableNames(definition.usedTables), rowLimit, error, &room);
        return read ? CountRecords(std::move(read), error, &room) : nullptr;
    }
    // Reaching a server may wait for its whole connect time-out, and a row
    // chunk for the server: a Cancel leaves the reading to end by itself.
    auto reading = std::make_shared<ServerReading>();
    const bool ended = RunUnlessCancelled([reading, definition, text, password, rowLimit] {
        reading->records = ReadServerRecords(definition, text, password, rowLimit, &reading->error, &reading->room);
    });
    if (!ended) {
        *error = ReadingCancelledMessage();
        return nullptr;
    }
    if (!reading->records) {
        *error = reading->error;
        return nullptr;
    }
    return CountRecords(std::move(reading->records), error, &reading->room);
}

bool CheckReachable(const Definition& definition, QString* error)
{
    if (definition.kind == pellanor::DbKindOleDb || definition.kind == pellanor::DbKindUdl) {
        *error = QStringLiteral("OLE DB and UDL data sources cannot be reached on this system.");
        return false;
    }
    if (definition.kind < pellanor::DbKindAccess || definition.kind > pellanor::DbKindText) {
        *error = QStringLiteral("The connection names no known kind of database (%1).").arg(definition.kind);
        return false;
    }
    return true;
}

} // namespace

// A file read by Connect, kept for the Open that follows, with the room its
// reading takes in the record memory limit.
struct PendingFileTables {
    std::optional<FileStamp> stamp;
    std::vector<SourceTable> tables;
    RecordRoom room;
};

QStringList UsedTableNames(const QString& usedTables)
{
    QStringList names;
    for (const QString& piece : usedTables.split(u';', Qt::SkipEmptyParts))
        if (!names.contains(piece) && !piece.contains(QChar(0)))
            names.append(piece);
    return names;
}

QString QuoteIdentifier(const QString& name, QChar open, QChar close)
{
    QString inner = name;
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

QString BuildSelect(const QStringList& tables, QChar open, QChar close)
{
    QStringList quoted;
    for (const QString& table : tables)
        quoted.append(QuoteIdentifier(table, open, close));
    return QStringLiteral("SELECT * FROM ") + quoted.join(u',');
}

void Connection::SetKind(std::int32_t kind)
{
    std::lock_guard lock(mutex_);
    if (definition_.kind == kind)
        return;
    definition_.kind = kind;
    ForgetReadingsLocked();
}

std::int32_t Connection::Kind() const
{
    std::lock_guard lock(mutex_);
    return definition_.kind;
}

void Connection::SetSource(const QString& source)
{
    std::lock_guard lock(mutex_);
    if (definition_.source == source)
        return;
    definition_.source = source;
    ForgetReadingsLocked();
}

void Connection::SetDescription(const pellanor::AdoDbStruct& description)
{
    Definition definition;
    definition.kind = description.DbType;
    definition.source = pellanor::ReadWideField(description.Source);
    definition.dbName = pellanor::ReadWideField(description.DbName);
    definition.usedTables = pellanor::ReadWideField(description.UsedTables);
    definition.hdr = description.Hdr;
    RecordCounter counter;
    counter.CurRecord = description.CurRecord;
    counter.IncreaseDir = description.IncreaseDir;
    counter.MaxLimit = description.MaxLimit;
    counter.ResetVal = description.ResetVal;
    counter.IncreaseStep = description.IncreaseStep;
    counter.ChangeFreq = description.ChangeFreq;
    counter.ChangeCount = description.ChangeCount;
    counter.AutoReset = description.AutoReset;
    {
        std::lock_guard lock(mutex_);
        if (!(definition == definition_)) {
            definition_ = definition;
            ForgetReadingsLocked();
        }
    }
    cursor_.SetCounter(counter);
}

Definition Connection::CurrentDefinition() const
{
    std::lock_guard lock(mutex_);
    return definition_;
}

void Connection::SetPassword(const QString& password)
{
    std::lock_guard lock(mutex_);
    password_ = password;
    failed_ = false;
}

void Connection::SetRowLimit(std::size_t rows)
{
    std::lock_guard lock(mutex_);
    rowLimit_ = rows;
}

void Connection::Close()
{
    std::lock_guard lock(mutex_);
    ForgetReadingsLocked();
}

void Connection::ForgetReadingsLocked()
{
    tables_.reset();
    fileTables_.reset();
    failed_ = false;
    cursor_.ClearRecords();
}

QString Connection::LastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

std::pair<std::size_t, QString> Connection::ReadingSettings() const
{
    std::lock_guard lock(mutex_);
    return { rowLimit_, password_ };
}

bool Connection::ListTablesLocked(const Definition& definition, QString* error)
{
    if (!CheckReachable(definition, error))
        return false;
    const auto [rowLimit, password] = ReadingSettings();
    std::vector<TableInfo> tables;
    if (IsFileKind(definition.kind)) {
        if (auto shared = FindSharedReading(definition, rowLimit)) {
            tables = std::move(shared->tables);
        } else {
            auto pending = std::make_shared<PendingFileTables>();
            pending->stamp = StampOf(definition.source);
            auto fileTables = ReadFileTables(definition, rowLimit, error, &pending->room);
            if (!fileTables)
                return false;
            tables = TableInfos(*fileTables);
            pending->tables = std::move(*fileTables);
            // Kept for the Open that follows a Connect, so the file is read once.
            std::lock_guard lock(mutex_);
            if (definition == definition_)
                fileTables_ = std::move(pending);
        }
    } else {
        const QString text = OdbcConnectionText(definition, error);
        if (text.isEmpty())
            return false;
        if (ReachesAccess(text)) {
            auto listed = ReadAccessTables(AccessFilePath(text), error);
            if (!listed)
                return false;
            tables = std::move(*listed);
        } else {
            ScopedDatabase database(QStringLiteral("QODBC"));
            if (!OpenOdbc(database, definition, text, password, error))
                return false;
            tables = OdbcTables(*database);
        }
    }
    std::lock_guard lock(mutex_);
    if (definition == definition_)
        tables_ = std::move(tables);
    return true;
}

std::shared_ptr<const RecordSet> Connection::FileRecordsLocked(
    const Definition& definition, std::size_t rowLimit, QString* error)
{
    std::shared_ptr<PendingFileTables> pending;
    {
        std::lock_guard lock(mutex_);
        pending = std::exchange(fileTables_, nullptr);
    }
    if (auto shared = FindSharedReading(definition, rowLimit))
        return shared->records;
    if (!pending) {
        pending = std::make_shared<PendingFileTables>();
        pending->stamp = StampOf(definition.source); // before reading: a change while reading is a change
        auto read = ReadFileTables(definition, rowLimit, error, &pending->room);
        if (!read)
            return nullptr;
        pending->tables = std::move(*read);
    }
    SharedReading reading { TableInfos(pending->tables), nullptr };
    auto records = ReadFileRecords(definition, std::move(pending->tables), rowLimit, error, &pending->room);
    if (!records)
        return nullptr;
    reading.records = CountRecords(std::move(records), error, &pending->room);
    if (reading.records && pending->stamp)
        ShareReading(definition, rowLimit, *pending->stamp, reading);
    return reading.records;
}

bool Connection::ReadRowsLocked(const Definition& definition, QString* error)
{
    if (!CheckReachable(definition, error))
        return false;
    const auto [rowLimit, password] = ReadingSettings();
    std::shared_ptr<const RecordSet> records;
    if (IsFileKind(definition.kind)) {
        records = FileRecordsLocked(definition, rowLimit, error);
    } else {
        records = ReadOdbcRecords(definition, password, rowLimit, error);
    }
    if (!records)
        return false;
    std::lock_guard lock(mutex_);
    if (definition == definition_)
        cursor_.SetRecords(std::move(records));
    return true;
}

bool Connection::Connect()
{
    std::lock_guard load(loadMutex_);
    const Definition definition = CurrentDefinition();
    QString error;
    const bool connected = ListTablesLocked(definition, &error);
    std::lock_guard lock(mutex_);
    error_ = error;
    // A cancelled reading did not fail: the next asks again.
    failed_ = !connected && error != ReadingCancelledMessage();
    return connected;
}

bool Connection::Open()
{
    bool opened;
    {
        std::lock_guard load(loadMutex_);
        const Definition definition = CurrentDefinition();
        QString error;
        opened = ReadRowsLocked(definition, &error);
        std::lock_guard lock(mutex_);
        error_ = error;
        failed_ = !opened && error != ReadingCancelledMessage();
    }
    cursor_.UpdateRecord();
    return opened;
}

std::vector<TableInfo> Connection::Tables()
{
    {
        std::lock_guard lock(mutex_);
        if (tables_)
            return *tables_;
    }
    Connect();
    std::lock_guard lock(mutex_);
    return tables_.value_or(std::vector<TableInfo> {});
}

void Connection::UpdateRecord()
{
    bool retry;
    {
        std::lock_guard lock(mutex_);
        retry = !failed_;
    }
    // Rows are read again only after the description changed; a description
    // that failed is not tried again on every step.
    if (!cursor_.HasRecords() && retry)
        Open();
    else
        cursor_.UpdateRecord();
}

void Connection::Increase()
{
    cursor_.Increase();
}

void Connection::Step()
{
    Increase();
    UpdateRecord();
}

} // namespace rowvane
