// A text file read piece by piece gives the records the whole file gives,
// wherever the pieces end, in every encoding the reader knows.
#include "platform/rowvane/source_table.h"
#include "platform/rowvane/text_pages.h"
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

namespace {

using namespace rowvane_test;

// Every record of the pages, read with pieces of pieceBytes.
std::vector<QStringList> PagedRecords(
    const QString& path, const QString& delimiter, bool names, std::size_t pieceBytes, QStringList* fieldNames)
{
    rowvane::TextFilePages pages;
    QString error;
    // EXPECT rather than ASSERT, as gtest's fatal macros only compile in functions that return
    // void.
    EXPECT_TRUE(pages.Open(path, delimiter, names, &error)) << error.toStdString();
    // ReadMore does the work, so the loop needs no body. It also returns false after a failed
    // Open, so the end of the loop alone does not show that the file was read; Error() is checked
    // for that.
    while (pages.ReadMore(pieceBytes)) { }
    EXPECT_TRUE(pages.Error().isEmpty()) << pages.Error().toStdString();
    std::vector<QStringList> records;
    for (std::size_t row = 0; row < pages.RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < pages.Width(); ++column)
            cells.append(pages.Cell(row, column));
        // Cells are asked for up to the width of the pages, so a short record comes back padded:
        // "4;5" among three columns gives "4", "5", "". Trimming lets it equal the two expected
        // cells, but also hides empty cells that end a record in the file itself.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        records.push_back(cells);
    }
    *fieldNames = pages.FieldNames();
    return records;
}

struct Case {
    const char* name;
    QByteArray bytes;
    QString delimiter;
    bool names;
    QStringList fieldNames;
    // Expected records must be written without empty cells at their end, since PagedRecords
    // removes them.
    std::vector<QStringList> records;
};

TEST(TextPages, PiecesGiveTheWholeFilesRecords)
{
    QStringEncoder gb18030("GB18030");
    // The encoder writes no byte-order mark by default, so the utf-16 case puts FF FE in front
    // itself.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const QString chinese = QStringLiteral("名称,数量\n螺钉,3\n\"螺母\n大\",12\n");
    // In the first case the blank line gives no record, while ",last" keeps its empty first cell
    // because only trailing ones are trimmed.
    const Case cases[] = {
        { "quoted breaks and doubled quotes", "a,b\n\"x\ny\",\"say \"\"hi\"\"\"\r\nplain,2\n\n,last\n",
            QStringLiteral(",\""), true, { "a", "b" }, { { "x\ny", "say \"hi\"" }, { "plain", "2" }, { "", "last" } } },
        { "without names", "1;2;3\n4;5\n", QStringLiteral(";"), false, { "F1", "F2", "F3" },
            { { "1", "2", "3" }, { "4", "5" } } },
        { "gb18030", gb18030(chinese), QStringLiteral(",\""), true, { "名称", "数量" },
            { { "螺钉", "3" }, { "螺母\n大", "12" } } },
        { "utf-8 with a mark", "\xEF\xBB\xBF" + chinese.toUtf8(), QStringLiteral(",\""), true, { "名称", "数量" },
            { { "螺钉", "3" }, { "螺母\n大", "12" } } },
        { "utf-16", "\xFF\xFE" + QByteArray(utf16(chinese)), QStringLiteral(",\""), true, { "名称", "数量" },
            { { "螺钉", "3" }, { "螺母\n大", "12" } } },
        { "names only", "a,b\n", QStringLiteral(","), true, { "a", "b" }, {} },
        { "empty", "", QStringLiteral(","), true, {}, {} },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteFile(path, c.bytes);
        // One byte at a time cuts through multi-byte characters, byte-order marks, CR LF pairs and
        // doubled quotes. Five is odd, so its cuts also fall inside UTF-16 units. The largest
        // piece holds any of these files whole, which gives the result the small pieces must
        // match.
        for (std::size_t piece : { std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(64 * 1024) }) {
            QStringList names;
            const auto records = PagedRecords(path, c.delimiter, c.names, piece, &names);
            EXPECT_EQ(records, c.records) << c.name << ", pieces of " << piece;
            EXPECT_EQ(names, c.fieldNames) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(TextPages, MissingAndUnordinaryFilesSaySo)
{
    // A named pipe would block the opening; /dev/zero never ends.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    // Fatal on failure: without the pipe its path would merely be missing, and the loop below
    // would pass without trying a pipe.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path :
        { QStringLiteral("/nonexistent/items.csv"), pipe, dir.path(), QStringLiteral("/dev/zero") }) {
        rowvane::TextFilePages pages;
        QString error;
        EXPECT_FALSE(pages.Open(path, QStringLiteral(","), true, &error)) << path.toStdString();
        EXPECT_EQ(error, QStringLiteral("The file %1 cannot be read.").arg(path));
        EXPECT_EQ(pages.RowCount(), 0u);
        // A loop over ReadMore must end at once on pages that never opened.
        EXPECT_FALSE(pages.ReadMore());
    }
}

TEST(TextPages, AFileIsReadNoFurtherThanItsSizeWhenOpened)
{
    // /proc/self/pagemap calls itself a regular file of no bytes, yet reading
    // it goes on for hundreds of gigabytes.
    rowvane::TextFilePages pages;
    QString error;
    // Opening has to succeed here, unlike for /dev/zero above, because this path reports itself as
    // a regular file.
    ASSERT_TRUE(pages.Open(QStringLiteral("/proc/self/pagemap"), QStringLiteral(","), false, &error))
        << error.toStdString();
    // The loop ends quickly only if the size of zero found at opening limits the reading.
    while (pages.ReadMore(1024 * 1024)) { }
    EXPECT_TRUE(pages.AtEnd());
    EXPECT_EQ(pages.RowCount(), 0u);
}

} // namespace
