#include "platform/rowvane/source_table.h"
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<QStringList>;

TEST(TextSource, SplitsByEveryStoredDelimiterForm)
{
    struct Case {
        QString delimiter;
        QString text;
        Rows rows;
    };
    const Case cases[] = {
        // Comma with quotes (either order): quoted fields may hold the
        // separator, doubled quotes and line breaks.
        { QStringLiteral(",\""), QStringLiteral("a,\"b,c\"\r\n\"say \"\"hi\"\"\",\"two\nlines\"\n"),
            { { "a", "b,c" }, { "say \"hi\"", "two\nlines" } } },
        { QStringLiteral("\","), QStringLiteral("x,\"y\"\n\n1,2"), { { "x", "y" }, { "1", "2" } } },
        // Any separator alone quotes as spreadsheets write it; a quote
        // inside a field is text.
        { QStringLiteral(","), QStringLiteral("a,\"b\",\n,c 5\"\n"), { { "a", "b", "" }, { "", "c 5\"" } } },
        { QStringLiteral("\t"), QStringLiteral("a\tb c\r1\t2\r"), { { "a", "b c" }, { "1", "2" } } },
        { QStringLiteral("\t"), QStringLiteral("\"香蕉 \"\"进口\"\"\"\t\"x\ty\"\n\"two\r\nlines\"\t3"),
            { { "香蕉 \"进口\"", "x\ty" }, { "two\r\nlines", "3" } } },
        { QStringLiteral(";"), QStringLiteral("\"a;b\";\"c\nd\"\ne;f"), { { "a;b", "c\nd" }, { "e", "f" } } },
        // Fixed width: columns by runs of spaces and tabs.
        { QString(), QStringLiteral("  id   name\n  7    bolt  \n"), { { "id", "name" }, { "7", "bolt" } } },
        // A user's delimiter, several characters long.
        { QStringLiteral("||"), QStringLiteral("a||b|c||"), { { "a", "b|c", "" } } },
        { QStringLiteral(";\""), QStringLiteral("\"a;b\";c"), { { "a;b", "c" } } },
    };
    for (const Case& c : cases) {
        QString error;
        const auto rows = rowvane::SplitDelimitedText(c.text, c.delimiter, 100, &error);
        ASSERT_TRUE(rows) << c.delimiter.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(rowvane_test::Rows(*rows), c.rows) << "delimiter [" << c.delimiter.toStdString() << "]";
    }
}

TEST(TextSource, RefusesMoreRowsOrCellsThanTheLimit)
{
    struct Case {
        QString text;
        std::size_t maxRows;
        std::size_t maxCells; // rows count as one each
        QString message; // empty: read
    };
    const Case cases[] = {
        { "1\n2\n3\n", 3, 100, {} },
        { "1\n2\n3\n4", 3, 100, rowvane::TooManyRowsMessage(3) },
        { "a,b\nc,d\n", 10, 6, {} },
        { "a,b\nc,d\n", 10, 5, rowvane::TooManyCellsMessage() },
        { ",,,,,,,,,\n", 10, 10, rowvane::TooManyCellsMessage() },
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(rowvane::SplitDelimitedText(c.text, QStringLiteral(","), c.maxRows, &error, c.maxCells).has_value(),
            c.message.isEmpty())
            << c.text.toStdString();
        EXPECT_EQ(error.toStdString(), c.message.toStdString());
    }
}

TEST(TextSource, ByteOrderMarkThenUtf8ThenGb18030)
{
    const QString text = QStringLiteral("名称,数量");
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    for (const QChar c : text) {
        utf16le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    }
    const QByteArray gb = QByteArray("\xC3\xFB\xB3\xC6,\xCA\xFD\xC1\xBF"); // 名称,数量 in GB18030
    EXPECT_EQ(rowvane::ToGb18030(text), gb);
    EXPECT_EQ(rowvane::DecodeTextFile(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    EXPECT_EQ(rowvane::DecodeTextFile(utf16le), text);
    EXPECT_EQ(rowvane::DecodeTextFile(utf16be), text);
    EXPECT_EQ(rowvane::DecodeTextFile(text.toUtf8()), text);
    EXPECT_EQ(rowvane::DecodeTextFile(gb), text);
}

TEST(TextSource, FieldNamesFillGapsAndRepeats)
{
    EXPECT_EQ(rowvane::MakeFieldNames({ "Id", "", "id", "Id" }, 5), QStringList({ "Id", "F2", "id_2", "Id_3", "F5" }));
    EXPECT_EQ(rowvane::MakeFieldNames({}, 2), QStringList({ "F1", "F2" }));
}

} // namespace
