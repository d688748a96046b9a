#pragma once
// A label's database connection to a CSV file, as tests and benchmarks make
// one.
#include "common/records/db_connection_record.h"

#include <QByteArray>
#include <QString>

namespace pellanor::testing {

// Writes text as the comma-separated file at path; false when it cannot.
bool WriteCsvFile(const QString& path, const QByteArray& text);

// The connection record of a comma-separated text file whose first row
// names the fields, under alias.
DbConnectionRecord CsvConnectionRecord(const QString& path, const QString& alias = {});

// Opens record's file through the database layer: a new handle in
// record.AdoHandle, described, connected, opened and on its first record.
// False when connecting or opening fails.
bool OpenCsvConnection(DbConnectionRecord& record);

} // namespace pellanor::testing
