#include "platform/rowvane/connection_text_rules.h"

#include "platform/rowvane/connection.h"
#include "platform/rowvane/odbc_sources.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace rowvane {

namespace {

const QRegularExpression& PasswordEntry()
{
    // PWD=... or Password=..., the value up to ";" or in braces. Never
    // destroyed: a server reading left behind by a Cancel may mask its
    // message while the program's statics go.
    static const auto* entry
        = new QRegularExpression(QStringLiteral(R"((^|;)\s*(PWD|PASSWORD)\s*=\s*(\{(?:[^}]|\}\})*\}?|[^;]*))"),
            QRegularExpression::CaseInsensitiveOption);
    return *entry;
}

bool IsKey(const QString& key, const char* name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool HasKey(const ConnectionEntries& entries, const char* name)
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return IsKey(entry.first, name); });
}

// A braced value from text[at] (just past "{") on; moves at past the "}".
std::optional<QString> ReadBracedValue(const QString& text, qsizetype& at)
{
    QString value;
    while (at < text.size()) {
        if (text[at] != u'}') {
            value += text[at++];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == u'}') {
            value += u'}';
            at += 2;
            continue;
        }
        ++at;
        return value;
    }
    return std::nullopt;
}

void SkipBlanks(const QString& text, qsizetype& at)
{
    while (at < text.size() && text[at] == u' ')
        ++at;
}

// Only keys that say where the data is and who connects: a label file must
// not load a driver by path, write files (SAVEFILE), load extensions or run
// statements on connecting (driver options such as LoadExt or ConnSettings).
bool IsAllowedKey(const QString& key)
{
    static const QStringList allowed = {
        QStringLiteral("DSN"),
        QStringLiteral("DRIVER"),
        QStringLiteral("SERVER"),
        QStringLiteral("SERVERNAME"),
        QStringLiteral("HOST"),
        QStringLiteral("ADDRESS"),
        QStringLiteral("PORT"),
        QStringLiteral("DATABASE"),
        QStringLiteral("DB"),
        QStringLiteral("DBQ"),
        QStringLiteral("UID"),
        QStringLiteral("USER"),
        QStringLiteral("USERNAME"),
        QStringLiteral("PWD"),
        QStringLiteral("PASSWORD"),
        QStringLiteral("SSLMODE"),
        QStringLiteral("ENCRYPT"),
        QStringLiteral("TRUSTSERVERCERTIFICATE"),
        QStringLiteral("TDS_VERSION"),
        QStringLiteral("CLIENTCHARSET"),
        QStringLiteral("CHARSET"),
        QStringLiteral("TIMEOUT"),
        QStringLiteral("READONLY"),
        QStringLiteral("NOCREAT"),
    };
    return allowed.contains(key, Qt::CaseInsensitive);
}

// A value no driver can read as more than one value.
bool CheckValue(const QString& key, const QString& value, QString* error)
{
    if (value.contains(u';') || value.contains(u'{') || value.contains(u'}')) {
        *error = QStringLiteral("The connection text may not hold \";\", \"{\" or \"}\" in the value of %1.").arg(key);
        return false;
    }
    if (IsKey(key, "DRIVER") && (value.contains(u'/') || value.contains(u'\\'))) {
        *error = QStringLiteral("The connection text names a driver by its path; only installed drivers can be used.");
        return false;
    }
    return true;
}

// The installed driver of that name (the driver manager matches names
// without regard to case); nothing when the installation lists none.
std::optional<OdbcDriver> ListedDriver(const QString& name)
{
    for (OdbcDriver& driver : OdbcDrivers())
        if (driver.name.compare(name, Qt::CaseInsensitive) == 0)
            return std::move(driver);
    return std::nullopt;
}

// MDBTools' driver name: a connection to an Access file names it, yet the
// file is read with MDBTools' library (access_file.h), so the driver need
// not be installed and is not looked up.
bool IsAccessDriverName(const QString& driver)
{
    return driver.compare(QStringLiteral("MDBTools"), Qt::CaseInsensitive) == 0;
}

std::optional<ConnectionEntries> CheckedEntries(const QString& text, QString* error)
{
    auto entries = ParseConnectionText(text);
    if (!entries) {
        *error = QStringLiteral("The connection text %1 cannot be read.").arg(MaskPasswords(text));
        return std::nullopt;
    }
    for (const auto& [key, value] : *entries) {
        if (!IsAllowedKey(key)) {
            *error = QStringLiteral("The connection text may not set %1.").arg(key);
            return std::nullopt;
        }
        if (!CheckValue(key, value, error))
            return std::nullopt;
        if (IsKey(key, "DRIVER") && !IsAccessDriverName(value) && !ListedDriver(value)) {
            *error = QStringLiteral("The connection text names the driver %1, which is not installed.").arg(value);
            return std::nullopt;
        }
    }
    return entries;
}

const QString* FindValue(const ConnectionEntries& entries, const char* key)
{
    for (const auto& [name, value] : entries)
        if (IsKey(name, key))
            return &value;
    return nullptr;
}

// Whether the entries' driver, or the driver of their data source, is a
// library whose file name starts with libraryStart.
bool ReachesDriverLibrary(const ConnectionEntries& entries, const QString& libraryStart)
{
    const auto isThatDriver = [&](const QString& driver) {
        const auto listed = ListedDriver(driver);
        const QString library = listed ? listed->library : driver; // a data source may name the library itself
        return QFileInfo(library).fileName().startsWith(libraryStart, Qt::CaseInsensitive);
    };
    if (const QString* driver = FindValue(entries, "DRIVER"); driver && isThatDriver(*driver))
        return true;
    const QString* dataSource = FindValue(entries, "DSN");
    return dataSource && isThatDriver(OdbcDataSourceValue(*dataSource, "Driver"));
}

// Whether the entries, or their data source, name MDBTools' driver.
bool NamesAccessDriver(const ConnectionEntries& entries)
{
    if (const QString* driver = FindValue(entries, "DRIVER"))
        return IsAccessDriverName(*driver);
    const QString* dataSource = FindValue(entries, "DSN");
    return dataSource && IsAccessDriverName(OdbcDataSourceValue(*dataSource, "Driver"));
}

// Whether the entries reach an SQLite database through an SQLite ODBC driver.
bool ReachesSqlite(const ConnectionEntries& entries)
{
    return ReachesDriverLibrary(entries, QStringLiteral("libsqlite"));
}

// What PostgreSQL's driver is told, whatever the stored text says: booleans
// as booleans (else the texts "1" and "0"), and rows fetched through a
// cursor a chunk at a time (else the whole result comes into memory before
// the first row, beyond the record memory limit and any Cancel).
void SetPostgresDriverOptions(ConnectionEntries& entries)
{
    if (!ReachesDriverLibrary(entries, QStringLiteral("psqlodbc")))
        return;
    const std::pair<QString, QString> options[] = {
        { QStringLiteral("BoolsAsChar"), QStringLiteral("0") },
        { QStringLiteral("UseDeclareFetch"), QStringLiteral("1") },
        { QStringLiteral("Fetch"), QString::number(kPostgresRowsPerFetch) },
    };
    for (const auto& option : options) {
        std::erase_if(
            entries, [&](const auto& entry) { return entry.first.compare(option.first, Qt::CaseInsensitive) == 0; });
        entries.push_back(option);
    }
}

// An SQLite database given as a path or a "file:" address, as the address
// that opens that file read-only; nothing, with an error, when no such file
// exists (SQLite would create it).
std::optional<QString> ReadOnlySqliteAddress(const QString& database, QString* error)
{
    const QString path = database.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)
        ? QUrl::fromEncoded(database.toUtf8()).toLocalFile() // any "?mode=..." of its own is dropped
        : database;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        *error = QStringLiteral("The database file %1 does not exist.").arg(path.isEmpty() ? database : path);
        return std::nullopt;
    }
    return SqliteFileAddress(QFileInfo(path).absoluteFilePath()) + QStringLiteral("?mode=ro");
}

// An SQLite database is opened read-only and never made: each database the
// entries (or their data source) name becomes a read-only file address of an
// existing file, and the driver is told not to create one (and to read its
// integers whole).
bool OpenSqliteReadOnly(ConnectionEntries& entries, QString* error)
{
    if (!ReachesSqlite(entries))
        return true;
    bool named = false;
    for (auto& [key, value] : entries) {
        if (!IsKey(key, "DATABASE") || value == u":memory:")
            continue;
        named = true;
        const auto address = ReadOnlySqliteAddress(value, error);
        if (!address)
            return false;
        value = *address;
    }
    const QString* dataSource = FindValue(entries, "DSN");
    const QString listed = !named && dataSource ? OdbcDataSourceValue(*dataSource, "Database") : QString();
    if (!listed.isEmpty() && listed != u":memory:") {
        const auto address = ReadOnlySqliteAddress(listed, error);
        if (!address)
            return false;
        entries.emplace_back(QStringLiteral("Database"), *address);
    }
    std::erase_if(entries, [](const auto& entry) { return IsKey(entry.first, "NOCREAT"); });
    entries.emplace_back(QStringLiteral("NoCreat"), QStringLiteral("1"));
    // SQLite's integers have 64 bits; without this the driver calls them
    // 32-bit integers and they are read cut.
    std::erase_if(entries, [](const auto& entry) { return IsKey(entry.first, "BIGINT"); });
    entries.emplace_back(QStringLiteral("BigInt"), QStringLiteral("1"));
    return true;
}

// Entries for a source without "=": a database file or a data source name.
std::optional<ConnectionEntries> FileOrNameEntries(std::int32_t kind, const QString& source, QString* error)
{
    const QFileInfo file(source);
    if (kind == pellanor::DbKindAccess || file.isFile()) {
        if (!file.isFile()) {
            *error = QStringLiteral("The database file %1 does not exist.").arg(source);
            return std::nullopt;
        }
        if (kind != pellanor::DbKindAccess)
            return ConnectionEntries { { QStringLiteral("DRIVER"), QStringLiteral("SQLite3") },
                { QStringLiteral("Database"), file.absoluteFilePath() } };
        if (!CheckValue(QStringLiteral("DBQ"), source, error))
            return std::nullopt;
        return ConnectionEntries { { QStringLiteral("DRIVER"), QStringLiteral("MDBTools") },
            { QStringLiteral("DBQ"), source } };
    }
    if (source.contains(u';') || source.contains(u'{') || source.contains(u'}')) {
        *error = QStringLiteral("\"%1\" is no data source name.").arg(source);
        return std::nullopt;
    }
    return ConnectionEntries { { QStringLiteral("DSN"), source } };
}

} // namespace

QString MaskPasswords(const QString& connectionText)
{
    QString masked = connectionText;
    return masked.replace(PasswordEntry(), QStringLiteral("\\1\\2=***"));
}

QString StripPasswords(const QString& connectionText)
{
    QString stripped = connectionText;
    stripped.replace(PasswordEntry(), QStringLiteral("\\1"));
    stripped.replace(QRegularExpression(QStringLiteral(";{2,}")), QStringLiteral(";"));
    if (stripped.startsWith(u';'))
        stripped.remove(0, 1);
    if (stripped.endsWith(u';'))
        stripped.chop(1);
    return stripped;
}

std::optional<ConnectionEntries> ParseConnectionText(const QString& text)
{
    ConnectionEntries entries;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf(u'=', i);
        const qsizetype semicolon = text.indexOf(u';', i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A piece without "=": only blanks are allowed there.
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            if (!text.mid(i, end - i).trimmed().isEmpty())
                return std::nullopt;
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, equals - i).trimmed();
        qsizetype j = equals + 1;
        SkipBlanks(text, j);
        QString value;
        if (j < text.size() && text[j] == u'{') {
            ++j;
            auto braced = ReadBracedValue(text, j);
            if (!braced)
                return std::nullopt;
            value = std::move(*braced);
            SkipBlanks(text, j);
            if (j < text.size() && text[j] != u';')
                return std::nullopt;
        } else {
            const qsizetype end = text.indexOf(u';', j);
            value = text.mid(j, (end < 0 ? text.size() : end) - j).trimmed();
            j = end < 0 ? text.size() : end;
        }
        entries.emplace_back(key, value);
        i = j + 1;
    }
    return entries;
}

bool CheckConnectionText(const QString& text, QString* error)
{
    return CheckedEntries(text, error).has_value();
}

QString JoinConnectionEntries(const ConnectionEntries& entries)
{
    QStringList pieces;
    for (const auto& [key, value] : entries)
        pieces.append(IsKey(key, "DRIVER") ? QStringLiteral("%1={%2}").arg(key, value) : key + u'=' + value);
    return pieces.join(u';');
}

QString SqliteFileAddress(const QString& path)
{
    // "file:///x" for /x, "file:///C:/x" for a drive letter, "file:x" for a
    // relative path.
    QString address = QStringLiteral("file:");
    if (QFileInfo(path).isAbsolute())
        address += path.startsWith(u'/') ? QStringLiteral("//") : QStringLiteral("///");
    for (const char byte : path.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '~' || c == ':')
            address += QChar(c);
        else
            address += u'%' + QString::number(c, 16).rightJustified(2, u'0').toUpper();
    }
    return address;
}

std::optional<QString> QtOdbcDatabaseName(const QString& connectionText, QString* error)
{
    if (connectionText.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive)) {
        *error = QStringLiteral("The connection text %1 cannot be used: it holds \".dsn\".")
                     .arg(MaskPasswords(connectionText));
        return std::nullopt;
    }
    if (connectionText.contains(QStringLiteral("DRIVER="), Qt::CaseInsensitive)
        || connectionText.contains(QStringLiteral("SERVER="), Qt::CaseInsensitive))
        return connectionText;
    if (connectionText.startsWith(QStringLiteral("DSN="), Qt::CaseInsensitive))
        return connectionText.mid(4); // Qt puts "DSN=" back
    *error = QStringLiteral("The connection text %1 names neither a driver nor a data source.")
                 .arg(MaskPasswords(connectionText));
    return std::nullopt;
}

QString OdbcConnectionText(const Definition& definition, QString* error)
{
    const QString source = definition.source.trimmed();
    if (source.isEmpty()) {
        *error = QStringLiteral("The connection names no data source.");
        return {};
    }
    // An existing file is a file even when its name holds "=".
    const bool text = source.contains(u'=') && !QFileInfo(source).isFile();
    auto entries = text ? CheckedEntries(source, error) : FileOrNameEntries(definition.kind, source, error);
    if (!entries)
        return {};
    if (!definition.dbName.isEmpty() && !HasKey(*entries, "DATABASE")) {
        if (!CheckValue(QStringLiteral("DATABASE"), definition.dbName, error))
            return {};
        entries->emplace_back(QStringLiteral("DATABASE"), definition.dbName);
    }
    // An Access file is read without a driver: none is looked up for it.
    if (!NamesAccessDriver(*entries)) {
        if (!OpenSqliteReadOnly(*entries, error))
            return {};
        SetPostgresDriverOptions(*entries);
    }
    if (!HasKey(*entries, "DRIVER")) // a data source name leads, as Qt expects it
        std::stable_partition(
            entries->begin(), entries->end(), [](const auto& entry) { return IsKey(entry.first, "DSN"); });
    return JoinConnectionEntries(*entries);
}

bool ReachesAccess(const QString& connectionText)
{
    const auto entries = ParseConnectionText(connectionText);
    return entries
        && (NamesAccessDriver(*entries)
            || ReachesDriverLibrary(*entries, QStringLiteral("libmdbodbc"))); // another name for the driver
}

QString AccessFilePath(const QString& connectionText)
{
    const auto entries = ParseConnectionText(connectionText);
    if (!entries)
        return {};
    for (const char* key : { "DBQ", "DATABASE" })
        if (const QString* path = FindValue(*entries, key); path && !path->isEmpty())
            return *path;
    const QString* dataSource = FindValue(*entries, "DSN");
    if (!dataSource)
        return {};
    for (const char* key : { "DBQ", "Database" })
        if (QString path = OdbcDataSourceValue(*dataSource, key); !path.isEmpty())
            return path;
    return {};
}

} // namespace rowvane
