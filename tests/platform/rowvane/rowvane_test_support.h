#pragma once
// Shared helpers of the Rowvane tests: connections made through the Ado_
// calls, values read the way the program reads them.
#include "platform/rowvane/reader_process.h"
#include "platform/rowvane/rowvane.h"
#include "tests/support/database_fixtures.h"
#include "tests/support/test_files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace rowvane_test {

struct Description {
    int kind = pellanor::DbKindText;
    QString source;
    QString usedTables;
    int hdr = 0;
    rowvane::RecordCounter counter {};
    QString dbName = {};
};

// A new handle described by SetDbStruct, as a label's reconnection does it.
int Describe(const Description& description);
int Describe(int handle, const Description& description);

std::u16string Value(int handle, const std::u16string& field);
std::vector<std::u16string> FieldNames(int handle);
// Why each connection of rowvane::UpdateRecordsTogether was not read (empty: read).
std::vector<QString> ReadErrors(const std::vector<int>& handles);
std::vector<QString> TableNames(int handle);
// The tables a workbook lists, as the wizard offers them; the reason alone
// when it cannot be read.
std::vector<QString> WorkbookTables(const QString& path);

// Reads one field of every record in turn: UpdateRecord, then the value,
// then Increase, count times.
std::vector<std::u16string> Walk(int handle, const std::u16string& field, int count);

using pellanor::testing::WriteFile;

struct Column {
    std::u16string name;
    std::vector<std::u16string> values; // as the producing program shows them
};

// Every value of every column of the described source, read record by
// record (the fields are exactly these columns).
void ExpectColumns(const Description& description, const std::vector<Column>& columns, const std::string& what,
    const QString& password = {});

// A zip archive of the given parts (name, text), as .xlsx workbooks are.
void WriteZip(const QString& path, const std::map<std::string, std::string>& parts);

// Every row of a row store, as texts.
std::vector<QStringList> Rows(const rowvane::RowStore& store);

// The test's own ODBC driver list and data sources (tests/support).
using pellanor::testing::AddDataSource;
using pellanor::testing::OdbcDriverFolder;
using pellanor::testing::StockDsnPath;
using pellanor::testing::UseOwnDriverList;

// Runs statements on a database of the test (not through Rowvane).
void Execute(const QString& driver, const QString& databaseName, const QStringList& statements);

// While it lives, files are read by the stand-in for a file reader gone
// wrong (runaway_reader.cpp), within the given bounds.
struct StandInReader {
    explicit StandInReader(const rowvane::ReaderBounds& bounds)
    {
        rowvane::SetFileReaderForTesting(rowvane::ReaderProgramPath(QStringLiteral("rowvane_runaway_reader")), bounds);
    }
    ~StandInReader() { rowvane::SetFileReaderForTesting({}, {}); }
    StandInReader(const StandInReader&) = delete;
    StandInReader& operator=(const StandInReader&) = delete;
};

// A line of /proc/self/status ("VmRSS", "VmHWM") in bytes.
std::size_t StatusBytes(const std::string& key);
// Makes the peak of resident memory what is resident now; false when the
// system does not offer that.
bool ResetPeakMemory();

// Bounds the stand-in reader passes soon: 64 MB of data, half a second
// without a frame, 64 KB of warnings.
inline rowvane::ReaderBounds StoppingBounds()
{
    rowvane::ReaderBounds bounds;
    bounds.memoryBytes = std::size_t { 64 } << 20;
    bounds.quietMilliseconds = 500;
    return bounds;
}

// How the stand-in reader goes wrong (the word it is given) and, within
// StoppingBounds, what the file then says ("%1": the file); none: the file's
// own refusal, as when the reader finds it damaged.
struct ReaderGoneWrong {
    const char* word;
    const char* message;
};
inline constexpr ReaderGoneWrong kReadersGoneWrong[] = {
    { "allocating", "The file %1 could not be read: its reading was stopped." }, // aborts at its memory bound
    { "crashing", "The file %1 could not be read: its reading was stopped." },
    { "killed", "The file %1 could not be read: its reading was stopped." }, // as the out-of-memory killer does
    { "warning", "The file %1 could not be read: its reading was stopped when its warnings passed 64 KB." },
    { "silent", "The file %1 could not be read: its reading was stopped after 0.5 seconds without progress." },
    { "faulting", nullptr }, // reports the file damaged
    { "plain", nullptr }, // ends by itself without a word
};

// A one-sheet workbook with the given shared strings and sheet data (the
// XML inside <sst> and <sheetData>; an empty text leaves the part out).
std::map<std::string, std::string> BoundsBook(const std::string& strings, const std::string& sheetData);

} // namespace rowvane_test
