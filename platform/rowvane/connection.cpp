#include "platform/rowvane/connection.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/source_table.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace rowvane {

namespace {

// Text files larger than this are refused before they are read.
constexpr qint64 kMaxTextFileBytes = 512LL * 1024 * 1024;

QString ConnectionName()
{
    static std::atomic<unsigned> next { 0 };
    return QStringLiteral("rowvane-%1").arg(next.fetch_add(1));
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

bool IsFileKind(std::int32_t kind)
{
    return kind == pellanor::DbKindText || kind == pellanor::DbKindExcel;
}

// Opens a Qt SQL connection of its own for the length of one reading and
// removes it afterwards, so a connection never crosses threads.
class ScopedDatabase {
public:
    explicit ScopedDatabase(const QString& driver)
        : name_(ConnectionName())
    {
        database_ = QSqlDatabase::addDatabase(driver, name_);
    }
    ~ScopedDatabase()
    {
        database_.close();
        database_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    ScopedDatabase(const ScopedDatabase&) = delete;
    ScopedDatabase& operator=(const ScopedDatabase&) = delete;
    QSqlDatabase& operator*() { return database_; }
    QSqlDatabase* operator->() { return &database_; }

private:
    QString name_;
    QSqlDatabase database_;
};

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
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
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

std::shared_ptr<RecordSet> RunSelect(QSqlDatabase& database, const QString& select, std::size_t rowLimit, QString* error)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(select)) {
        *error = QStringLiteral("The records cannot be read: %1").arg(MaskPasswords(query.lastError().text()));
        return nullptr;
    }
    auto records = std::make_shared<RecordSet>();
    const QSqlRecord fields = query.record();
    const int columns = fields.count();
    for (int column = 0; column < columns; ++column)
        records->fieldNames.push_back(ToU16(fields.fieldName(column)));
    while (query.next()) {
        if (records->rows.size() >= rowLimit) {
            *error = TooManyRowsMessage(rowLimit);
            return nullptr;
        }
        std::vector<std::u16string> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            const QVariant value = query.value(column);
            row.push_back(value.isNull() ? std::u16string() : ToU16(value.toString()));
        }
        records->rows.push_back(std::move(row));
    }
    return records;
}

// Reads the tables a file holds: every sheet of a workbook, or the text file
// as one table named after the file.
std::optional<std::vector<SourceTable>> ReadFileTables(const Definition& definition, std::size_t rowLimit, QString* error)
{
    const QFileInfo info(definition.source);
    if (definition.source.isEmpty() || !info.isFile()) {
        *error = QStringLiteral("The database file %1 does not exist.").arg(definition.source);
        return std::nullopt;
    }
    QFile file(definition.source);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The database file %1 cannot be read.").arg(definition.source);
        return std::nullopt;
    }
    // One row more than the limit may be read: the row of field names.
    auto tooMany = [&] {
        if (*error == TooManyRowsMessage(rowLimit + 1))
            *error = TooManyRowsMessage(rowLimit);
    };
    if (definition.kind == pellanor::DbKindExcel) {
        const QByteArray magic = file.read(8);
        file.close();
        auto tables = magic.startsWith("\xD0\xCF\x11\xE0") ? ReadXlsWorkbook(definition.source, rowLimit + 1, error)
                                                            : ReadXlsxWorkbook(definition.source, rowLimit + 1, error);
        tooMany();
        return tables;
    }
    if (file.size() > kMaxTextFileBytes) {
        *error = QStringLiteral("The text file %1 is too large to read.").arg(definition.source);
        return std::nullopt;
    }
    auto rows = SplitDelimitedText(DecodeTextFile(file.readAll()), definition.usedTables, rowLimit + 1, error);
    if (!rows) {
        tooMany();
        return std::nullopt;
    }
    std::vector<SourceTable> tables;
    tables.push_back({ info.fileName(), std::move(*rows) });
    return tables;
}

std::vector<TableInfo> TableInfos(const std::vector<SourceTable>& tables)
{
    std::vector<TableInfo> infos;
    for (const SourceTable& table : tables)
        infos.push_back({ table.name, QStringLiteral("TABLE") });
    return infos;
}

// Loads the chosen tables of a file into an in-memory SQLite database and runs
// the one query over them there, so several sheets join as the stored query
// form says.
std::shared_ptr<RecordSet> ReadFileRecords(const Definition& definition, std::vector<SourceTable> tables, std::size_t rowLimit, QString* error)
{
    const bool textFile = definition.kind == pellanor::DbKindText;
    const QStringList wanted = textFile ? QStringList { tables.front().name } : UsedTableNames(definition.usedTables);
    const QStringList used = ExistingTables(wanted, TableInfos(tables));
    if (used.isEmpty()) {
        *error = QStringLiteral("None of the connection's tables is in %1.").arg(definition.source);
        return nullptr;
    }
    const bool firstRowNames = !textFile || definition.hdr != 0;

    ScopedDatabase database(QStringLiteral("QSQLITE"));
    database->setDatabaseName(QStringLiteral(":memory:"));
    if (!database->open()) {
        *error = QStringLiteral("The in-memory database cannot be opened: %1").arg(database->lastError().text());
        return nullptr;
    }
    for (SourceTable& table : tables) {
        if (!used.contains(table.name))
            continue;
        int columns = 0;
        for (const QStringList& row : table.rows)
            columns = std::max(columns, static_cast<int>(row.size()));
        const bool hasHeader = firstRowNames && !table.rows.empty();
        if (!hasHeader && table.rows.size() > rowLimit) {
            *error = TooManyRowsMessage(rowLimit);
            return nullptr;
        }
        const QStringList names = MakeFieldNames(hasHeader ? table.rows.front() : QStringList(), std::max(columns, 1));
        QStringList columnDefinitions;
        for (const QString& name : names)
            columnDefinitions.append(QuoteIdentifier(name, u'"', u'"') + QStringLiteral(" TEXT"));
        const QString quotedTable = QuoteIdentifier(table.name, u'"', u'"');
        QSqlQuery query(*database);
        if (!query.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, columnDefinitions.join(u',')))) {
            *error = QStringLiteral("The table %1 cannot be loaded: %2").arg(table.name, query.lastError().text());
            return nullptr;
        }
        database->transaction();
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks.append(QStringLiteral("?"));
        query.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quotedTable, marks.join(u',')));
        for (std::size_t r = hasHeader ? 1 : 0; r < table.rows.size(); ++r) {
            const QStringList& row = table.rows[r];
            for (int column = 0; column < names.size(); ++column)
                query.bindValue(column, column < row.size() ? row[column] : QStringLiteral(""));
            if (!query.exec()) {
                *error = QStringLiteral("The table %1 cannot be loaded: %2").arg(table.name, query.lastError().text());
                return nullptr;
            }
        }
        database->commit();
        table.rows = {}; // loaded: free the text early
    }
    return RunSelect(*database, BuildSelect(used, u'"', u'"'), rowLimit, error);
}

// Opens an ODBC connection, read-only, for one reading.
bool OpenOdbc(ScopedDatabase& database, const Definition& definition, const QString& password, QString* error)
{
    QString text = OdbcConnectionText(definition, error);
    if (text.isEmpty())
        return false;
    if (!password.isEmpty()) {
        QString braced = password;
        braced.replace(u'}', QStringLiteral("}}"));
        text += QStringLiteral(";PWD={%1}").arg(braced);
    }
    const auto name = QtOdbcDatabaseName(text, error);
    if (!name)
        return false;
    database->setDatabaseName(*name);
    database->setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;SQL_ATTR_LOGIN_TIMEOUT=5"));
    if (!database->open()) {
        *error = QStringLiteral("The database %1 cannot be reached: %2")
                     .arg(MaskPasswords(definition.source), MaskPasswords(database->lastError().text()));
        return false;
    }
    return true;
}

std::vector<TableInfo> OdbcTables(QSqlDatabase& database)
{
    std::vector<TableInfo> tables;
    for (const QString& name : database.tables(QSql::Tables))
        tables.push_back({ name, QStringLiteral("TABLE") });
    for (const QString& name : database.tables(QSql::Views))
        tables.push_back({ name, QStringLiteral("VIEW") });
    return tables;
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
        auto fileTables = ReadFileTables(definition, rowLimit, error);
        if (!fileTables)
            return false;
        tables = TableInfos(*fileTables);
        // Kept for the Open that follows a Connect, so the file is read once.
        std::lock_guard lock(mutex_);
        if (definition == definition_)
            fileTables_ = std::make_shared<std::vector<SourceTable>>(std::move(*fileTables));
    } else {
        ScopedDatabase database(QStringLiteral("QODBC"));
        if (!OpenOdbc(database, definition, password, error))
            return false;
        tables = OdbcTables(*database);
    }
    std::lock_guard lock(mutex_);
    if (definition == definition_)
        tables_ = std::move(tables);
    return true;
}

bool Connection::ReadRowsLocked(const Definition& definition, QString* error)
{
    if (!CheckReachable(definition, error))
        return false;
    const auto [rowLimit, password] = ReadingSettings();
    std::shared_ptr<RecordSet> records;
    if (IsFileKind(definition.kind)) {
        std::shared_ptr<std::vector<SourceTable>> tables;
        {
            std::lock_guard lock(mutex_);
            tables = std::exchange(fileTables_, nullptr);
        }
        if (!tables) {
            auto read = ReadFileTables(definition, rowLimit, error);
            if (!read)
                return false;
            tables = std::make_shared<std::vector<SourceTable>>(std::move(*read));
        }
        records = ReadFileRecords(definition, std::move(*tables), rowLimit, error);
    } else {
        ScopedDatabase database(QStringLiteral("QODBC"));
        if (!OpenOdbc(database, definition, password, error))
            return false;
        const std::vector<TableInfo> tables = OdbcTables(*database);
        const QStringList used = ExistingTables(UsedTableNames(definition.usedTables), tables);
        const auto quotes = DriverQuotes(database->driver());
        QStringList usable;
        for (const QString& name : used)
            if (quotes || IsPlainIdentifier(name))
                usable.append(name);
        if (usable.isEmpty()) {
            *error = QStringLiteral("None of the connection's tables is in the database %1.").arg(MaskPasswords(definition.source));
            return false;
        }
        // Without identifier quotes only plain names were kept: they need none.
        const QString select = quotes ? BuildSelect(usable, quotes->open, quotes->close)
                                      : QStringLiteral("SELECT * FROM ") + usable.join(u',');
        records = RunSelect(*database, select, rowLimit, error);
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
    failed_ = !connected;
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
        failed_ = !opened;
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

std::vector<std::u16string> Connection::FieldNames()
{
    if (!cursor_.HasRecords())
        Open();
    return cursor_.FieldNames();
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
