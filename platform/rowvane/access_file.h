#pragma once
// Access databases (.mdb, .accdb) read with MDBTools' own library: the tables
// a file holds, and the records "SELECT *" over its used tables gives. Its
// ODBC driver is not used: it lacks calls that Qt's ODBC plugin makes before
// every query, so through it no record is ever read.
#include "platform/rowvane/connection.h"
#include "platform/rowvane/record_cursor.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace rowvane {

class RecordRoom;

// The file's own tables in the order it keeps them, without Access's system
// tables (MSys...).
std::optional<std::vector<TableInfo>> ReadAccessTables(const QString& path, QString* error);

// The records over the used tables that the file holds (several join), each
// value as text: numbers as Access shows them, booleans TRUE/FALSE, date and
// time as "yyyy-MM-dd HH:mm:ss"; OLE objects and binary fields read empty.
// With a room, the file is judged by its size before it is read, as a workbook is.
std::unique_ptr<RecordSet> ReadAccessRecords(const QString& path, const QStringList& usedTables, std::size_t rowLimit,
    QString* error, RecordRoom* room = nullptr);

} // namespace rowvane
