// A real Access database (tests/support/access) read value for value, named
// each way a connection may name it.
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace rowvane_test;
using pellanor::testing::AccessFixturePath;

const std::vector<std::u16string> kMonitorFields
    = { u"ID", u"LineNumber", u"LinePassword", u"LineSpeed", u"EMail_Address", u"Graph_Day", u"Graph_Week",
          u"Graph_Month", u"Graph_Year", u"Graph_EMail", u"LastVisit", u"Comment" };
const std::vector<std::u16string> kMonitorRecord
    = { u"1", u"1234567890", u"12345678", u"33600", u"nobody@sunnyline.co.za", u"TRUE", u"TRUE", u"TRUE", u"TRUE",
          u"FALSE", u"2000-06-17 20:36:24", u"Example Circuit Added For Monitor Example To Potential New Clients" };

TEST(AccessFile, EveryTableFieldAndValueIsRead)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC driver list";
    const QString path = AccessFixturePath();
    ASSERT_TRUE(AddDataSource(QStringLiteral("rowvane-access"),
        { { QStringLiteral("Driver"), QStringLiteral("MDBTools") }, { QStringLiteral("Database"), path } }));
    struct Case {
        int kind;
        QString source;
    };
    const Case cases[] = {
        { pellanor::DbKindAccess, path }, // as the wizard stores a file
        { pellanor::DbKindAccess, QStringLiteral("DRIVER={MDBTools};DBQ=%1;UID=Admin").arg(path) }, // with a user
        { pellanor::DbKindOdbc, QStringLiteral("DSN=rowvane-access") }, // a data source of the driver
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const int handle = Describe({ c.kind, c.source, QStringLiteral("Monitor_Authenticate;"), 0, {} });
        const auto connection = rowvane::FindConnection(handle);
        ASSERT_EQ(Ado_Connect(handle), 0) << connection->LastError().toStdString();
        // The file's own table only: none of Access's MSys tables.
        EXPECT_EQ(TableNames(handle), std::vector<QString> { QStringLiteral("Monitor_Authenticate") });
        ASSERT_EQ(Ado_Open(handle, 0), 0) << connection->LastError().toStdString();
        EXPECT_EQ(FieldNames(handle), kMonitorFields);
        EXPECT_EQ(connection->RowCount(), 1u);
        Ado_UpdateRecord(handle);
        std::vector<std::u16string> record;
        for (const std::u16string& field : kMonitorFields)
            record.push_back(Value(handle, field));
        EXPECT_EQ(record, kMonitorRecord);
        // Past the last record there is none.
        Ado_IncreaseParameter(handle);
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"ID"), u"<空>");
        Ado_Release(handle);
    }
}

// A label's connections to one file are read at the same time, each its own
// reading.
TEST(AccessFile, ConnectionsReadTogether)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC driver list";
    const Description description { pellanor::DbKindAccess, AccessFixturePath(),
        QStringLiteral("Monitor_Authenticate;"), 0, {} };
    const std::vector<int> handles = { Describe(description), Describe(description), Describe(description) };
    EXPECT_EQ(ReadErrors(handles), std::vector<QString>(handles.size()));
    for (const int handle : handles) {
        EXPECT_EQ(Value(handle, u"EMail_Address"), u"nobody@sunnyline.co.za");
        Ado_Release(handle);
    }
}

TEST(AccessFile, WhatCannotBeReadSaysWhy)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC driver list";
    QTemporaryDir dir;
    const QString path = AccessFixturePath();
    const QString fifo = dir.filePath(QStringLiteral("pipe.mdb"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    struct Case {
        QString source;
        QString usedTables;
        std::size_t rowLimit;
        QString expected;
    };
    ASSERT_TRUE(AddDataSource(
        QStringLiteral("rowvane-access-nowhere"), { { QStringLiteral("Driver"), QStringLiteral("MDBTools") } }));
    const Case cases[] = {
        { QStringLiteral("DSN=rowvane-access-nowhere"), QStringLiteral("Monitor_Authenticate;"),
            rowvane::kDefaultRowLimit, QStringLiteral("The connection names no Access database file.") },
        { QStringLiteral("DRIVER={MDBTools};DBQ=") + fifo, QStringLiteral("Monitor_Authenticate;"),
            rowvane::kDefaultRowLimit,
            QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(fifo) },
        { path, QStringLiteral("MSysObjects;Nothing;"), rowvane::kDefaultRowLimit,
            QStringLiteral("None of the connection's tables is in the database %1.").arg(path) },
        { path, QStringLiteral("Monitor_Authenticate;"), 0, QStringLiteral("The table has more than 0 records") },
    };
    for (const Case& c : cases) {
        const int handle = Describe({ pellanor::DbKindAccess, c.source, c.usedTables, 0, {} });
        const auto connection = rowvane::FindConnection(handle);
        connection->SetRowLimit(c.rowLimit);
        EXPECT_NE(Ado_Open(handle, 0), 0) << c.source.toStdString();
        EXPECT_TRUE(connection->LastError().startsWith(c.expected)) << connection->LastError().toStdString();
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"ID"), u"<空>");
        Ado_Release(handle);
    }
}

} // namespace
