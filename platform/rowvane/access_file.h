#pragma once
// Access databases (.mdb, .accdb) read with MDBTools' own library (libmdb)
// in the file reader, a program of its own (reader_process.h): the
// library can loop or allocate without end inside a damaged file, and only
// a process of its own can be bounded and ended then. The tables a file
// holds, and the records "SELECT *" over its used tables gives. MDBTools'
// ODBC driver is neither used nor needed.
#include "platform/rowvane/connection.h"
#include "platform/rowvane/reader_process.h"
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
// value as text: numbers as Access shows them (Single 7, Double 15
// significant digits, "." before the decimals), booleans TRUE/FALSE, date and
// time as "yyyy-MM-dd HH:mm:ss"; OLE objects and binary fields read empty.
// A damaged file is refused with a message that says so, never read in part.
// With a room, the rows are counted in it as they come.
std::unique_ptr<RecordSet> ReadAccessRecords(const QString& path, const QStringList& usedTables, std::size_t rowLimit,
    QString* error, RecordRoom* room = nullptr);

// Why a damaged Access file is not read.
QString DamagedAccessFileMessage(const QString& path);

} // namespace rowvane
