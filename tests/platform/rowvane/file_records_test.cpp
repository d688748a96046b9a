// A single table is read straight into the row store; it must give exactly
// the field names and rows that "SELECT *" over it in SQLite gives.
#include "platform/rowvane/file_records.h"
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace rowvane_test;

// Every value of every record, field names first.
std::vector<std::vector<std::u16string>> Contents(const rowvane::RecordSet& records)
{
    // The field names go in as row zero, so one comparison covers names and records, and a result
    // without records still yields one entry.
    std::vector<std::vector<std::u16string>> contents { records.fieldNames };
    for (std::size_t row = 0; row < records.rows.RowCount(); ++row) {
        std::vector<std::u16string> values;
        // The width comes from the field names, not from the source line: with three names, three
        // cells are read for every row, even one whose line held a single value.
        for (std::size_t column = 0; column < records.fieldNames.size(); ++column)
            values.emplace_back(records.rows.Cell(row, column));
        contents.push_back(std::move(values));
    }
    return contents;
}

// Each case is written to a file and parsed once; the same parsed tables then go through all three
// ways of reading, so a difference can only come from the steps after parsing.
TEST(FileRecords, DirectReadingGivesWhatSqliteGives)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        // Passed on as the definition's usedTables; the case with runs of blanks leaves it empty.
        QString delimiter;
        int hdr;
    };
    const Case cases[] = {
        { "quoted separators, quotes and line breaks",
            "Name,Note\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",x\r\n", ",\"", 1 },
        { "empty fields and ragged rows", "A,B,C\n,,\n1\n1,2,3,4\n\n,x", ",", 1 },
        { "no title row", "1,2\n3\n", ",", 0 },
        { "title row only", "Name,Qty\r\n", ",\"", 1 },
        { "empty file", "", ",", 1 },
        { "byte-order mark and repeated names", "\xEF\xBB\xBFid,ID,,id\n1,2,3,4\n", ",", 1 },
        { "blank title cells", ",,\nx,y,z\n", ",", 1 },
        { "runs of blanks", "  id   name\n  7    bolt  \n", "", 1 },
        { "a user's separator and wide text", "名称||数量\n螺钉||7\n", "||", 1 },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One path serves every case, so WriteFile has to replace what the previous case left
        // there.
        const QString path = dir.filePath(QStringLiteral("shape.csv"));
        WriteFile(path, c.bytes);
        rowvane::Definition definition;
        definition.kind = pellanor::DbKindText;
        definition.source = path;
        definition.usedTables = c.delimiter;
        definition.hdr = c.hdr;
        QString error;
        const auto tables = rowvane::ReadFileTables(definition, 100, &error);
        // A failed ASSERT leaves the whole test, not just this case, which keeps the dereferences
        // below from touching a null result.
        ASSERT_TRUE(tables) << error.toStdString();
        const auto direct = rowvane::WholeTableRecords(tables->front(), c.hdr != 0, 100, &error);
        ASSERT_TRUE(direct) << error.toStdString();
        const auto throughSqlite = rowvane::SqliteRecords(*tables, { tables->front().name }, c.hdr != 0, 100, &error);
        ASSERT_TRUE(throughSqlite) << error.toStdString();
        // SQLite's answer is the expected value, so a new case needs only its bytes and settings,
        // no hand-written rows.
        EXPECT_EQ(Contents(*direct), Contents(*throughSqlite));
        // And the connection, which takes the direct way, reads the same.
        const auto viaConnection = rowvane::ReadFileRecords(definition, *tables, 100, &error);
        ASSERT_TRUE(viaConnection) << error.toStdString();
        EXPECT_EQ(Contents(*viaConnection), Contents(*throughSqlite));
    }
}

TEST(FileRecords, BothWaysRefuseTheSameTables)
{
    rowvane::SourceTable wide { QStringLiteral("wide"), {} };
    QStringList cells;
    // The bound is inclusive, which makes kMaxFields + 1 cells: one more than the limit, the
    // smallest table that must be refused.
    for (std::size_t i = 0; i <= rowvane::kMaxFields; ++i)
        cells.append(QString::number(i));
    wide.rows.AddRow(cells);
    rowvane::SourceTable tall { QStringLiteral("tall"), {} };
    // Four rows against the limit of 3 used below: without a title row that is four records, one
    // too many; with one, three records remain and just fit.
    for (int i = 0; i < 4; ++i)
        tall.rows.AddRow({ u"v" });
    struct Case {
        rowvane::SourceTable table;
        bool firstRowNames;
        // Empty means the table must be read; otherwise it is the exact refusal both ways must
        // report.
        QString message;
    };
    // The tables are copied in here, so their rows must be added before this point.
    const Case cases[] = {
        { wide, true, rowvane::TooManyFieldsMessage() }, { tall, false, rowvane::TooManyRowsMessage(3) },
        { tall, true, {} }, // the title row is no record
    };
    for (const Case& c : cases) {
        QString direct;
        QString throughSqlite;
        const bool directRead = rowvane::WholeTableRecords(c.table, c.firstRowNames, 3, &direct) != nullptr;
        const bool sqliteRead
            = rowvane::SqliteRecords({ c.table }, { c.table.name }, c.firstRowNames, 3, &throughSqlite) != nullptr;
        EXPECT_EQ(directRead, c.message.isEmpty()) << c.table.name.toStdString();
        EXPECT_EQ(sqliteRead, c.message.isEmpty()) << c.table.name.toStdString();
        // Also checks that a successful reading leaves the error empty. Compared as std::string so
        // that a mismatch prints as readable text.
        EXPECT_EQ(direct.toStdString(), c.message.toStdString());
        EXPECT_EQ(throughSqlite.toStdString(), c.message.toStdString());
    }
}

} // namespace
