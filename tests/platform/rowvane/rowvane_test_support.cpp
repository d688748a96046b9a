/*
 * Carries out the steps the Rowvane tests share: describing connections, reading their fields and
 * tables through the Ado_ calls, writing workbook archives, preparing databases and measuring
 * memory. A connection goes through Describe, Ado_Connect and Ado_Open before Walk reads it record
 * by record; ExpectColumns runs that whole path and then releases its handle. Describe and the
 * small readers work on a handle that the caller has to release. BoundsBook makes the map of parts
 * that WriteZip turns into a file.
 */
#include "tests/platform/rowvane/rowvane_test_support.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/source_table.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>

namespace rowvane_test {

int Describe(int handle, const Description& description)
{
    pellanor::DbConnectionRecord record = pellanor::NewDbConnectionRecord();
    record.DbType = description.kind;
    pellanor::WriteWideField(record.Source, description.source);
    pellanor::WriteWideField(record.UsedTables, description.usedTables);
    pellanor::WriteWideField(record.DbName, description.dbName);
    record.Hdr = description.hdr;
    const auto& c = description.counter;
    record.CurRecord = c.CurRecord;
    record.IncreaseDir = c.IncreaseDir;
    record.MaxLimit = c.MaxLimit;
    record.ResetVal = c.ResetVal;
    record.IncreaseStep = c.IncreaseStep;
    record.ChangeFreq = c.ChangeFreq;
    record.ChangeCount = c.ChangeCount;
    record.AutoReset = c.AutoReset;
    const pellanor::AdoDbStruct structure = pellanor::MakeAdoDbStruct(record);
    Ado_SetDbStruct(handle, &structure);
    return handle;
}

int Describe(const Description& description)
{
    return Describe(Ado_CreateInstance(), description);
}

std::u16string Value(int handle, const std::u16string& field)
{
    // A value that does not fit in these 256 units cannot come back whole, so test values have to
    // stay shorter.
    char16_t buffer[256];
    Ado_GetFieldValue(handle, field.c_str(), buffer, std::size(buffer));
    return pellanor::ReadWideFieldU16(buffer, std::size(buffer));
}

std::vector<std::u16string> FieldNames(int handle)
{
    std::vector<AdoFieldEntry> entries;
    Ado_GetDbFieldList(handle, entries);
    std::vector<std::u16string> names;
    for (const auto& entry : entries)
        names.push_back(pellanor::ReadWideFieldU16(entry.FieldName, std::size(entry.FieldName)));
    return names;
}

std::vector<QString> TableNames(int handle)
{
    std::vector<AdoTableEntry> entries;
    Ado_GetDbTablesList(handle, entries);
    std::vector<QString> names;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.Flag, 0);
        // Table names arrive as GB18030 bytes, unlike the UTF-16 field names, and are decoded
        // before they can be compared.
        names.push_back(rowvane::FromGb18030(QByteArray(entry.TableName)));
    }
    return names;
}

// Ado_UpdateRecord comes before each value, so the first one belongs to the record the counter
// starts on. The handle stays where the last increase left it: a second Walk goes on from there
// unless the handle is described again.
std::vector<std::u16string> Walk(int handle, const std::u16string& field, int count)
{
    std::vector<std::u16string> values;
    for (int i = 0; i < count; ++i) {
        Ado_UpdateRecord(handle);
        values.push_back(Value(handle, field));
        Ado_IncreaseParameter(handle);
    }
    return values;
}

std::vector<QString> WorkbookTables(const QString& path)
{
    const int handle = Describe({ pellanor::DbKindExcel, path, {}, 0, {} });
    // Listing the tables takes only Ado_Connect, without Ado_Open. The error text is taken before
    // Ado_Release ends the connection.
    const std::vector<QString> names = Ado_Connect(handle) == 0
        ? TableNames(handle)
        : std::vector<QString> { rowvane::FindConnection(handle)->LastError() };
    Ado_Release(handle);
    return names;
}

void ExpectColumns(const Description& description, const std::vector<Column>& columns, const std::string& what,
    const QString& password)
{
    const int handle = Describe(description);
    const auto connection = rowvane::FindConnection(handle);
    connection->SetPassword(password);
    // A failed ASSERT leaves only this function; the calling test goes on with its next statement.
    ASSERT_EQ(Ado_Connect(handle), 0) << what << ": " << connection->LastError().toStdString();
    ASSERT_EQ(Ado_Open(handle, 0), 0) << what << ": " << connection->LastError().toStdString();
    std::vector<std::u16string> names;
    for (const Column& column : columns)
        names.push_back(column.name);
    EXPECT_EQ(FieldNames(handle), names) << what << ": " << connection->LastError().toStdString();
    for (const Column& column : columns) {
        // One read more than there are values: a column of three is walked four times, and the
        // fourth must give the text for no value. This catches rows beyond the expected ones.
        std::vector<std::u16string> expected = column.values;
        expected.push_back(u"<空>");
        Describe(handle, description); // from the first record again
        EXPECT_EQ(Walk(handle, column.name, int(expected.size())), expected)
            << what << ", field " << QString::fromStdU16String(column.name).toStdString();
    }
    Ado_Release(handle);
}

void WriteZip(const QString& path, const std::map<std::string, std::string>& parts)
{
    int code = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, text] : parts) {
        // The last argument, 0, leaves the buffer with the caller, and libzip reads it only when
        // zip_close writes the archive. The texts therefore have to outlive that call, which they
        // do because the loop refers to the map's own strings and makes no copies.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        // The quickest deflate: some parts unpack to hundreds of megabytes.
        ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::vector<QStringList> Rows(const rowvane::RowStore& store)
{
    std::vector<QStringList> rows;
    for (std::size_t row = 0; row < store.RowCount(); ++row)
        rows.push_back(store.RowTexts(row));
    return rows;
}

void Execute(const QString& driver, const QString& databaseName, const QStringList& statements)
{
    const QString name = QStringLiteral("setup");
    {
        // The inner block ends the database object and its queries first, since Qt requires that a
        // connection is no longer in use when removeDatabase is called. The fixed name is then
        // free for the next call.
        QSqlDatabase database = QSqlDatabase::addDatabase(driver, name);
        database.setDatabaseName(databaseName);
        ASSERT_TRUE(database.open()) << database.lastError().text().toStdString();
        for (const QString& statement : statements) {
            QSqlQuery query(database);
            ASSERT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

std::vector<QString> ReadErrors(const std::vector<int>& handles)
{
    std::vector<QString> errors;
    for (const rowvane::RecordsRead& read : rowvane::UpdateRecordsTogether(handles))
        errors.push_back(read.error);
    return errors;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in bytes.
std::size_t StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    std::size_t kilobytes = 0;
    // Reads word by word and takes a number only after the key with its colon has matched. The
    // file counts in kB, so 2048 becomes 2048 << 10, or 2097152 bytes. A missing key or an
    // unreadable file gives 0.
    while (status >> name)
        if (name == key + ':' && status >> kilobytes)
            return kilobytes << 10;
    return 0;
}

// Makes the peak of resident memory what is resident now; false when the
// system does not offer that.
bool ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Without the flush the 5 could still sit in the stream's buffer: a refusal by the system
    // would not show in good(), and the peak would be read before it was reset.
    clear.flush();
    // The two values come from separate reads of the file, so resident memory may shift between
    // them; a difference of 1 MB is allowed for that.
    return clear.good() && StatusBytes("VmHWM") <= StatusBytes("VmRSS") + (std::size_t { 1 } << 20);
}

// A one-sheet workbook with the given shared strings and sheet data (the
// XML inside <sst> and <sheetData>; an empty text leaves the part out).
std::map<std::string, std::string> BoundsBook(const std::string& strings, const std::string& sheetData)
{
    const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // The parts refer to each other: r:id rId1 in the workbook names the relationship whose
    // target, relative to xl/, is the path of the sheet. Change one and the others have to follow.
    std::map<std::string, std::string> parts {
        { "xl/workbook.xml",
            "<?xml version=\"1.0\"?><workbook" + ns
                + R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                  R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)" },
        { "xl/_rels/workbook.xml.rels",
            R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)" },
        { "xl/worksheets/sheet1.xml",
            "<?xml version=\"1.0\"?><worksheet" + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>" },
    };
    if (!strings.empty())
        parts["xl/sharedStrings.xml"] = "<?xml version=\"1.0\"?><sst" + ns + ">" + strings + "</sst>";
    return parts;
}

} // namespace rowvane_test
