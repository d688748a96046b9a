#pragma once
// What the ODBC installation lists: the data source names unixODBC knows (the
// user's and the system's odbc.ini), for choosing one when a connection is
// defined, and the drivers of odbcinst.ini, the only ones a connection text
// may name. And what an open connection says of the database it reached.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace rowvane {

// Every data source name, each once, in the order the driver manager lists
// them; empty when there is none or no driver manager.
QStringList OdbcDataSourceNames();

struct OdbcDriver {
    QString name;
    QString library; // the Driver entry: a file name or a path
};

// The drivers odbcinst.ini lists, with the library each names. Listing them
// loads none.
std::vector<OdbcDriver> OdbcDrivers();

// The value of key in the entry of a data source in odbc.ini (the user's or
// the system's); empty when there is none.
QString OdbcDataSourceValue(const QString& dataSource, const char* key);

// The name of the database product an open Qt ODBC connection reached, as its
// driver gives it ("PostgreSQL", "SQLite", ...); empty when it gives none.
QString OdbcProductName(const QSqlDatabase& database);

} // namespace rowvane
