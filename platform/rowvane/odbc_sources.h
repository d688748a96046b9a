#pragma once
// The data source names unixODBC knows (the user's and the system's
// odbc.ini), for choosing one when a connection is defined.
#include <QStringList>

namespace rowvane {

// Every data source name, each once, in the order the driver manager lists
// them; empty when there is none or no driver manager.
QStringList OdbcDataSourceNames();

} // namespace rowvane
