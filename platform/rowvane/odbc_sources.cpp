#include "platform/rowvane/odbc_sources.h"

#include <sql.h>
#include <sqlext.h>

namespace rowvane {

QStringList OdbcDataSourceNames()
{
    QStringList names;
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return names;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(
        environment, direction, name, sizeof name, &nameLength, description, sizeof description, &descriptionLength))) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(name));
        if (!text.isEmpty() && !names.contains(text))
            names.append(text);
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return names;
}

} // namespace rowvane
