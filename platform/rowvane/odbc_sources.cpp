/*
 * Asks the ODBC driver manager what is installed, and reads facts from, or runs statements on, a
 * connection that Qt has already opened. The listing functions each allocate an environment handle
 * of their own, walk the entries and free it, so they share no state and need no open database.
 * The connection functions borrow the native handle from Qt's driver through one helper and leave
 * it to Qt to close. Session settings go through the statement runner, whose SQLSTATE decides
 * whether a failure matters.
 */
#include "platform/rowvane/odbc_sources.h"

#include <QSqlDriver>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <iterator>

namespace rowvane {

QStringList OdbcDataSourceNames()
{
    QStringList names;
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return names;
    // The driver manager refuses to list anything on an environment whose ODBC version has not
    // been set, so this comes before the first fetch.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(
        environment, direction, name, sizeof name, &nameLength, description, sizeof description, &descriptionLength))) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(name));
        // The linear search keeps the listed order, which a set would lose.
        if (!text.isEmpty() && !names.contains(text))
            names.append(text);
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return names;
}

std::vector<OdbcDriver> OdbcDrivers()
{
    std::vector<OdbcDriver> drivers;
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return drivers;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[256];
    SQLCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(
        environment, direction, name, sizeof name, &nameLength, attributes, sizeof attributes, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        OdbcDriver driver { QString::fromUtf8(reinterpret_cast<const char*>(name)), {} };
        // "key=value" pieces, each ended by a zero byte, the list by another.
        const char* end = reinterpret_cast<const char*>(attributes) + sizeof attributes;
        // For "Driver=/a.so", zero, "Setup=/b.so", zero, zero, the first step is 12 + 1 bytes, the
        // second piece is passed over, and the empty third ends the walk; the library becomes
        // "/a.so". The bound at end also stops a list that filled the buffer without its closing
        // zero.
        for (const char* piece = reinterpret_cast<const char*>(attributes); piece < end && *piece;
             piece += qstrnlen(piece, end - piece) + 1) {
            const QString entry = QString::fromUtf8(piece, qstrnlen(piece, end - piece));
            if (entry.startsWith(QStringLiteral("Driver="), Qt::CaseInsensitive))
                driver.library = entry.mid(7);
        }
        if (!driver.name.isEmpty())
            drivers.push_back(std::move(driver));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return drivers;
}

QString OdbcDataSourceValue(const QString& dataSource, const char* key)
{
    char value[1024] = {};
    const QByteArray section = dataSource.toUtf8();
    // Zero means a missing or empty entry and a negative result a failure; all of them give an
    // empty string.
    if (SQLGetPrivateProfileString(section.constData(), key, "", value, sizeof value, "ODBC.INI") <= 0)
        return {};
    return QString::fromUtf8(value, qstrnlen(value, sizeof value));
}

namespace {

// The ODBC connection handle under an open Qt ODBC connection; null when
// there is none.
SQLHDBC ConnectionHandle(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The type check guards the cast below: a Qt driver for another database wraps a different
    // handle type, and a missing driver gives an invalid variant.
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return SQL_NULL_HDBC;
    return *static_cast<const SQLHDBC*>(handle.constData());
}

} // namespace

QString OdbcProductName(const QSqlDatabase& database)
{
    const SQLHDBC connection = ConnectionHandle(database);
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!connection || !SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

std::optional<OdbcFailure> RunOdbcStatement(const QSqlDatabase& database, const QString& statement)
{
    const SQLHDBC connection = ConnectionHandle(database);
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (!connection || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle)))
        return OdbcFailure { {}, QStringLiteral("The database connection is not open.") };
    // unixODBC's wide characters are UTF-16, as QString's.
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    // The call takes a non-const pointer, so it gets a copy; SQL_NTS relies on the zero that ends
    // QString's data.
    QString text = statement;
    const SQLRETURN result = SQLExecDirectW(handle, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
    std::optional<OdbcFailure> failure;
    // SQL_NO_DATA is no failure: an UPDATE or DELETE that touches no row returns it.
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLWCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        // The diagnostic belongs to the statement handle, so it is read before the handle is
        // freed. The buffer length counts characters here, not bytes.
        SQLGetDiagRecW(SQL_HANDLE_STMT, handle, 1, state, &native, message, std::size(message), &length);
        failure = OdbcFailure { QString::fromUtf16(reinterpret_cast<const char16_t*>(state)),
            QString::fromUtf16(reinterpret_cast<const char16_t*>(message)).simplified() };
    }
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    return failure;
}

std::optional<QString> ApplySessionSettings(const QSqlDatabase& database, const QStringList& settings)
{
    // "undefined object": PostgreSQL's "unrecognized configuration parameter".
    const QString unknownSetting = QStringLiteral("42704");
    // A closed connection fails with an empty state, which differs from 42704, so it ends the loop
    // at the first setting.
    for (const QString& setting : settings)
        if (const auto failure = RunOdbcStatement(database, setting); failure && failure->state != unknownSetting)
            return failure->message;
    return std::nullopt;
}

} // namespace rowvane
