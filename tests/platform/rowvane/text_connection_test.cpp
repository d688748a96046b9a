/*
 * Drives text data connections through the Ado_ calls against small files in a temporary folder,
 * and checks the field names, record values and error texts that come back. The usual path is to
 * describe a connection, which yields a handle, then connect, open, read by that handle and
 * release it. Some tests go straight from describing to reading, so the rows must arrive without
 * an explicit connect or open. FindConnection gives access to the object behind a handle where a
 * test needs its last error, row count or row limit. Excel, OLE DB and UDL descriptions appear
 * only in cases that must fail.
 */
#include "tests/platform/rowvane/rowvane_test_support.h"

#include "platform/rowvane/source_table.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

namespace {

using namespace rowvane_test;

// Row 0 is the title row and the rest are records. The comma inside "nut, small" shows whether
// quoting is honoured, and the Chinese name shows whether the UTF-8 bytes are decoded properly.
const std::vector<QStringList> kItems = {
    { "Name", "Qty" },
    { "bolt", "3" },
    { "nut, small", "12" },
    { "螺钉", "7" },
};

// Builds the file that a given delimiter setting should be able to read. A double quote in the
// setting means quoted fields, and whatever remains after removing the quotes is the separator:
// both ," and ", give a comma with quoted fields. Without a title the loop starts at row 1, so the
// records are the same either way.
QByteArray DelimitedFile(const QString& delimiter, bool withTitle)
{
    const bool quoted = delimiter.contains(u'"');
    QString separator = delimiter;
    separator.remove(u'"');
    // Only the empty setting gets here among the delimiters tested. It is written as three blanks,
    // so the reader has to treat a run of blanks as one separator to find two fields.
    if (separator.isEmpty())
        separator = quoted ? QStringLiteral(",") : QStringLiteral("   ");
    QString text;
    for (std::size_t r = withTitle ? 0 : 1; r < kItems.size(); ++r) {
        QStringList fields;
        // The loop variable is a copy, because the replacements below must not alter the shared
        // kItems.
        for (QString field : kItems[r]) {
            if (!quoted && separator != u',')
                field.replace(QStringLiteral(", "), QStringLiteral("_")); // keep the field whole
            else if (!quoted)
                field.remove(u',');
            fields.append(quoted ? QStringLiteral("\"%1\"").arg(field) : field);
        }
        // Lines end in CR LF here, while the other tests write a bare LF, so both endings are
        // covered.
        text += fields.join(separator) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

TEST(TextConnection, EveryDelimiterWithAndWithoutTitleRow)
{
    QTemporaryDir dir;
    // The empty QString stands for a connection with no delimiter set, which is expected to split
    // on blanks.
    const QString delimiters[] = { QStringLiteral(",\""), QStringLiteral("\","), QStringLiteral(","),
        QStringLiteral("\t"), QString(), QStringLiteral("|") };
    for (const QString& delimiter : delimiters) {
        for (const int hdr : { 1, 0 }) {
            SCOPED_TRACE("delimiter [" + delimiter.toStdString() + "] title row " + std::to_string(hdr));
            const QString path = dir.filePath(QStringLiteral("items.txt"));
            WriteFile(path, DelimitedFile(delimiter, hdr == 1));
            const int handle = Describe({ pellanor::DbKindText, path, delimiter, hdr, {} });
            EXPECT_EQ(Ado_GetDbType(handle), pellanor::DbKindText);
            ASSERT_EQ(Ado_Connect(handle), 0) << rowvane::FindConnection(handle)->LastError().toStdString();
            EXPECT_EQ(TableNames(handle), std::vector<QString> { QStringLiteral("items.txt") });
            ASSERT_EQ(Ado_Open(handle, 0), 0);

            // Without a title row the fields are named by position, starting at F1.
            const std::u16string name = hdr ? u"Name" : u"F1";
            const std::u16string qty = hdr ? u"Qty" : u"F2";
            EXPECT_EQ(FieldNames(handle), (std::vector<std::u16string> { name, qty }));
            // The expected text follows what DelimitedFile wrote: the comma survives only inside
            // quotes, is dropped for a plain comma separator, and becomes an underscore together
            // with its blank otherwise.
            const std::u16string second = delimiter.contains(u'"') ? u"nut, small"
                : delimiter == u","                                ? u"nut small"
                                                                   : u"nut_small";
            // There are three records with or without a title, so the fourth step runs past the
            // end and must read as <空>.
            EXPECT_EQ(Walk(handle, name, 4), (std::vector<std::u16string> { u"bolt", second, u"螺钉", u"<空>" }));
            Ado_Release(handle);
        }
    }
}

TEST(TextConnection, ReadsTheEncodingItNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.txt"));
    QByteArray utf16le; // no byte-order mark
    // The low byte goes first, making this little-endian: the comma, U+002C, becomes 2C 00.
    for (const QChar c : QStringLiteral("名称,数量\n螺钉,7\n"))
        utf16le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    WriteFile(path, utf16le);
    const int chosen = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {}, QStringLiteral("UTF-16") });
    ASSERT_EQ(Ado_Connect(chosen), 0) << rowvane::FindConnection(chosen)->LastError().toStdString();
    ASSERT_EQ(Ado_Open(chosen, 0), 0);
    EXPECT_EQ(FieldNames(chosen), (std::vector<std::u16string> { u"名称", u"数量" }));
    EXPECT_EQ(Walk(chosen, u"名称", 1), std::vector<std::u16string> { u"螺钉" });
    Ado_Release(chosen);
    // Without a name (every connection stored before the choice) the bytes
    // decide, as they always did: these are not read as UTF-16.
    const int found = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, {} });
    ASSERT_EQ(Ado_Connect(found), 0);
    ASSERT_EQ(Ado_Open(found, 0), 0);
    EXPECT_NE(FieldNames(found), (std::vector<std::u16string> { u"名称", u"数量" }));
    Ado_Release(found);
}

// The file holds 0 to 50 in tens, so a value divided by ten is its zero-based record number. That
// makes each expected list a direct trace of the counter.
TEST(TextConnection, StepsByFrequencyStepLimitAndDirection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.csv"));
    QByteArray text = "N\n";
    for (int i = 0; i < 6; ++i)
        text += QByteArray::number(i * 10) + "\n";
    WriteFile(path, text);

    struct Case {
        const char* what;
        rowvane::RecordCounter counter;
        std::vector<std::u16string> values;
    };
    auto counter = [](int cur, int dir, int step, int freq, int limit, int reset, int autoReset) {
        rowvane::RecordCounter c;
        c.CurRecord = cur, c.IncreaseDir = dir, c.IncreaseStep = step, c.ChangeFreq = freq;
        c.MaxLimit = limit, c.ResetVal = reset, c.AutoReset = autoReset;
        return c;
    };
    // With frequency 2 and step 2 each record serves two labels before moving on by two: 0, 0, 20,
    // 20, 40. With limit 3 and reset 1, record 3 is not shown; the counter goes 1, 2 and back to
    // 1. Going backward from 1 with reset 5, the step below 0 lands on record 5, which holds 50.
    // Without auto reset, running off either end reads as <空>.
    const Case cases[] = {
        { "forward to past the end", counter(3, 1, 1, 1, 100000, 0, 0), { u"30", u"40", u"50", u"<空>", u"<空>" } },
        { "step 2, two labels each", counter(0, 1, 2, 2, 100000, 0, 0), { u"0", u"0", u"20", u"20", u"40" } },
        { "backward past the start", counter(2, -1, 1, 1, 100000, 0, 0), { u"20", u"10", u"0", u"<空>" } },
        { "auto reset at the limit", counter(1, 1, 1, 1, 3, 1, 1), { u"10", u"20", u"10", u"20" } },
        { "backward auto reset", counter(1, -1, 1, 1, 100000, 5, 1), { u"10", u"0", u"50", u"40" } },
    };
    for (const Case& c : cases) {
        const int handle = Describe({ pellanor::DbKindText, path, QStringLiteral(","), 1, c.counter });
        EXPECT_EQ(Walk(handle, u"N", static_cast<int>(c.values.size())), c.values) << c.what;
        Ado_Release(handle);
    }
}

TEST(TextConnection, RowsAreReadAgainOnlyWhenTheDescriptionChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    WriteFile(path, "V\nold\n");
    Description description { pellanor::DbKindText, path, QStringLiteral(","), 1, {} };
    const int handle = Describe(description);
    Ado_UpdateRecord(handle);
    EXPECT_EQ(Value(handle, u"V"), u"old");

    WriteFile(path, "V\nnew\n");
    // Passing the existing handle describes the same connection again instead of making a new one.
    Describe(handle, description); // the same description: the rows read stay
    Ado_UpdateRecord(handle);
    EXPECT_EQ(Value(handle, u"V"), u"old");

    // Turning the title off makes "V" the first record, under the name F1. The next record must be
    // "new", which proves that the file itself was read again and the old rows were not merely
    // relabelled.
    description.hdr = 0; // another description: read again
    Describe(handle, description);
    Ado_UpdateRecord(handle);
    EXPECT_EQ(Value(handle, u"F1"), u"V");
    Ado_IncreaseParameter(handle);
    Ado_UpdateRecord(handle);
    EXPECT_EQ(Value(handle, u"F1"), u"new");
    Ado_Release(handle);
}

TEST(TextConnection, FailuresAreReportedAndValuesReadEmpty)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.csv"));
    WriteFile(big, "N\n1\n2\n3\n");
    struct Case {
        const char* what;
        Description description;
        std::size_t rowLimit;
        QString message;
    };
    // The UDL case names a file that exists, so its message has to come from the kind of source
    // and not from a missing file. The row limit case has three records against a limit of 2.
    const Case cases[] = {
        { "missing file", { pellanor::DbKindText, dir.filePath(QStringLiteral("none.csv")), ",", 1, {} },
            rowvane::kDefaultRowLimit,
            QStringLiteral("The database file %1 does not exist.").arg(dir.filePath(QStringLiteral("none.csv"))) },
        { "OLE DB", { pellanor::DbKindOleDb, QStringLiteral("Provider=X"), "", 0, {} }, rowvane::kDefaultRowLimit,
            QStringLiteral("OLE DB and UDL data sources cannot be reached on this system.") },
        { "UDL", { pellanor::DbKindUdl, big, "", 0, {} }, rowvane::kDefaultRowLimit,
            QStringLiteral("OLE DB and UDL data sources cannot be reached on this system.") },
        { "too many rows", { pellanor::DbKindText, big, ",", 1, {} }, 2, rowvane::TooManyRowsMessage(2) },
        { "a folder is no workbook", { pellanor::DbKindExcel, dir.path(), "Sheet1$;", 0, {} },
            rowvane::kDefaultRowLimit,
            QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(dir.path()) },
    };
    for (const Case& c : cases) {
        const int handle = Describe(c.description);
        const auto connection = rowvane::FindConnection(handle);
        // The limit has to be set before Ado_Open, since that is the call expected to fail on it.
        connection->SetRowLimit(c.rowLimit);
        EXPECT_NE(Ado_Open(handle, 0), 0) << c.what;
        EXPECT_EQ(connection->LastError(), c.message) << c.what;
        // Updating after a failed open must leave no record behind, so values and field names are
        // checked only afterwards.
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"N"), u"<空>") << c.what;
        EXPECT_TRUE(FieldNames(handle).empty()) << c.what;
        Ado_Release(handle);
    }
    // An unknown handle answers like a connection without records.
    EXPECT_EQ(Value(-5, u"N"), u"<空>");
    EXPECT_NE(Ado_Connect(-5), 0);
}

TEST(TextConnection, OnlyOrdinaryFilesAreReadAndNoFurtherThanTheirSize)
{
    // A named pipe would block the reader until someone writes; /dev/zero and
    // /proc/self/pagemap never end (the latter calls itself a regular file of
    // no bytes, so it is read as exactly that: empty).
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto notOrdinary = [](const QString& path) {
        return QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(path);
    };
    const QString pagemap = QStringLiteral("/proc/self/pagemap");
    struct Case {
        int kind;
        QString path;
        std::optional<QString> message; // none: read as an empty file
    };
    // The pagemap path separates the two kinds: no bytes make a valid text source without records,
    // but not a workbook, so only the Excel case carries a message.
    const Case cases[] = {
        { pellanor::DbKindText, pagemap, std::nullopt },
        { pellanor::DbKindExcel, pagemap, QStringLiteral("The file %1 is not an Excel workbook.").arg(pagemap) },
        { pellanor::DbKindText, pipe, notOrdinary(pipe) },
        { pellanor::DbKindExcel, pipe, notOrdinary(pipe) },
        { pellanor::DbKindText, dir.path(), notOrdinary(dir.path()) },
        { pellanor::DbKindText, QStringLiteral("/dev/zero"), notOrdinary(QStringLiteral("/dev/zero")) },
        { pellanor::DbKindExcel, QStringLiteral("/dev/zero"), notOrdinary(QStringLiteral("/dev/zero")) },
    };
    for (const Case& c : cases) {
        const QString what = QStringLiteral("%1 as kind %2").arg(c.path).arg(c.kind);
        const int handle = Describe({ c.kind, c.path, c.kind == pellanor::DbKindText ? "," : "Sheet1$;", 0, {} });
        const auto connection = rowvane::FindConnection(handle);
        // An absent message means success, so both calls must return 0 exactly when none is
        // expected. Here connecting must already fail, and the message is compared after opening
        // too, so the second failure has to report the same reason.
        EXPECT_EQ(Ado_Connect(handle) == 0, !c.message) << what.toStdString();
        EXPECT_EQ(Ado_Open(handle, 0) == 0, !c.message) << what.toStdString();
        EXPECT_EQ(connection->LastError(), c.message.value_or(QString())) << what.toStdString();
        // Zero rows holds for the accepted empty file as well as for the refused paths.
        EXPECT_EQ(connection->RowCount(), 0u) << what.toStdString();
        Ado_Release(handle);
    }
}

} // namespace
