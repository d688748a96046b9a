#pragma once
// The records of text files and workbooks. The stored query of a file
// connection is "SELECT *" over its used tables: over one table it is that
// table as it is, read straight into the row store; over several it joins
// them, which an in-memory SQLite database does for us.
#include "platform/rowvane/connection.h"
#include "platform/rowvane/source_table.h"

#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace rowvane {

bool IsFileKind(std::int32_t kind);

class RecordRoom;

// The tables a file holds: every sheet of a workbook, or the text file as one
// table named after the file. One row more than rowLimit may be read: the
// row of field names. With a room, what the reading will hold is estimated
// from the file's size first (a text file's bytes and its text decoded, two
// bytes a character; a workbook's bytes and as much again for its cells),
// and a file that would pass the record memory limit is refused before it
// is read.
std::optional<std::vector<SourceTable>> ReadFileTables(
    const Definition& definition, std::size_t rowLimit, QString* error, RecordRoom* room = nullptr);
std::vector<TableInfo> TableInfos(const std::vector<SourceTable>& tables);

// The records the stored query gives over the file's tables.
std::unique_ptr<RecordSet> ReadFileRecords(const Definition& definition, std::vector<SourceTable> tables,
    std::size_t rowLimit, QString* error, RecordRoom* room = nullptr);

// "SELECT *" over one table, without a database.
std::unique_ptr<RecordSet> WholeTableRecords(
    SourceTable table, bool firstRowNames, std::size_t rowLimit, QString* error);
// "SELECT *" over the used tables (several join), run in an in-memory SQLite
// database the tables are loaded into; the rows the join gives are counted
// in room (when given) as they come.
std::unique_ptr<RecordSet> SqliteRecords(std::vector<SourceTable> tables, const QStringList& used, bool firstRowNames,
    std::size_t rowLimit, QString* error, RecordRoom* room = nullptr);

} // namespace rowvane
