/*
 * Prepares a CSV file as a label's database connection in three steps: write the file, describe it
 * in a record, then open that record through the Ado functions. The record carries the state
 * between the steps, and opening it stores the new handle there.
 */
#include "tests/support/csv_connection.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/rowvane.h"

#include <QFile>

namespace pellanor::testing {

bool WriteCsvFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

DbConnectionRecord CsvConnectionRecord(const QString& path, const QString& alias)
{
    DbConnectionRecord record = NewDbConnectionRecord();
    record.DbType = DbKindText;
    // An empty alias leaves the one that NewDbConnectionRecord set.
    if (!alias.isEmpty())
        WriteWideField(record.DbAlias, alias);
    WriteWideField(record.Source, path);
    WriteWideField(record.UsedTables, QStringLiteral(","));
    record.Hdr = 1;
    return record;
}

bool OpenCsvConnection(DbConnectionRecord& record)
{
    record.AdoHandle = Ado_CreateInstance();
    const AdoDbStruct description = MakeAdoDbStruct(record);
    Ado_SetDbStruct(record.AdoHandle, &description);
    // Opening is tried only once connecting has returned 0. The handle stays in the record when
    // either fails.
    if (Ado_Connect(record.AdoHandle) != 0 || Ado_Open(record.AdoHandle, 0) != 0)
        return false;
    Ado_UpdateRecord(record.AdoHandle);
    return true;
}

} // namespace pellanor::testing
