/*
 * Checks the steps that turn text data into a table, on strings and bytes held in memory: decoding
 * bytes to text, splitting text into rows of cells, and making field names from a header row.
 * Splitting is tried with different delimiters and then at its row and cell limits, where it gives
 * no rows but a message. Decoding is tried first with the encoding found from the bytes and then
 * with one chosen by the caller. The tests share no state, so they can run in any order.
 */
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
    // A blank line gives no row, as in "x,\"y\"\n\n1,2", but a delimiter at the end of a line
    // opens one more, empty cell: "a||b|c||" has three cells, and its single bar stays text. A
    // lone carriage return ends a row too.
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
        // The limit of 100 rows is far above what these cases hold, so it plays no part here.
        const auto rows = rowvane::SplitDelimitedText(c.text, c.delimiter, 100, &error);
        // Fatal, because the next line dereferences the optional, which holds nothing after a
        // refusal.
        ASSERT_TRUE(rows) << c.delimiter.toStdString() << ": " << error.toStdString();
        // The qualified name calls the support function that makes the rows comparable; Rows alone
        // is this file's type alias.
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
    // Both limits are inclusive. Two rows of two cells count 4 + 2 = 6, so they pass at 6 and fail
    // at 5. Nine commas make ten cells, and their row makes eleven, one over ten. The line break
    // after "3" starts no fourth row, whereas the "4" does.
    const Case cases[] = {
        { "1\n2\n3\n", 3, 100, {} },
        { "1\n2\n3\n4", 3, 100, rowvane::TooManyRowsMessage(3) },
        { "a,b\nc,d\n", 10, 6, {} },
        { "a,b\nc,d\n", 10, 5, rowvane::TooManyCellsMessage() },
        { ",,,,,,,,,\n", 10, 10, rowvane::TooManyCellsMessage() },
    };
    for (const Case& c : cases) {
        QString error;
        // A result and a message exclude each other: a case that is read must leave the error
        // empty, which the comparison after this one checks.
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
    // Both byte orders are written by hand, independent of any encoder. 名 is U+540D, so it becomes
    // 0D 54 in little-endian and 54 0D in big-endian.
    for (const QChar c : text) {
        utf16le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    }
    // These bytes are not valid UTF-8, since C3 needs a continuation byte from 80 to BF and FB is
    // none. That is what lets the last check below reach GB18030 without a mark.
    const QByteArray gb = QByteArray("\xC3\xFB\xB3\xC6,\xCA\xFD\xC1\xBF"); // 名称,数量 in GB18030
    // Compared with literal bytes, so that an encoder and a decoder wrong in the same way could
    // not pass together.
    EXPECT_EQ(rowvane::ToGb18030(text), gb);
    EXPECT_EQ(rowvane::DecodeTextFile(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    EXPECT_EQ(rowvane::DecodeTextFile(utf16le), text);
    EXPECT_EQ(rowvane::DecodeTextFile(utf16be), text);
    EXPECT_EQ(rowvane::DecodeTextFile(text.toUtf8()), text);
    EXPECT_EQ(rowvane::DecodeTextFile(gb), text);
}

TEST(TextSource, ChosenEncodingIsUsedAsItIs)
{
    using rowvane::TextEncoding;
    const QString text = QStringLiteral("名称,数量");
    QByteArray utf16le; // no byte-order mark: found from the bytes it would be read as UTF-8
    for (const QChar c : text)
        utf16le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    const QByteArray gbLikeUtf8("\xC3\xA9"); // valid UTF-8 "é", in GB18030 one other character
    struct Case {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        QString expected;
    };
    const Case cases[] = {
        { "UTF-16 without a mark", utf16le, TextEncoding::Utf16, text },
        { "UTF-16 with its mark", QByteArray("\xFF\xFE") + utf16le, TextEncoding::Utf16, text },
        { "GB18030 bytes that are valid UTF-8", gbLikeUtf8, TextEncoding::Gb18030, rowvane::FromGb18030(gbLikeUtf8) },
        { "the same bytes found from the file", gbLikeUtf8, TextEncoding::Detect, QStringLiteral("é") },
        { "UTF-8 skips its mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), TextEncoding::Utf8, text },
    };
    // The two cases with these bytes can only tell the encodings apart if GB18030 reads them
    // differently, so this is made sure of first.
    ASSERT_NE(rowvane::FromGb18030(gbLikeUtf8), QStringLiteral("é"));
    for (const Case& c : cases)
        EXPECT_EQ(rowvane::DecodeTextFile(c.bytes, c.encoding), c.expected) << c.what;

    // Names as a connection keeps them; any other name is found from the file.
    for (TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Gb18030, TextEncoding::Utf16 })
        EXPECT_EQ(rowvane::TextEncodingNamed(rowvane::TextEncodingName(encoding)), encoding);
    // The name is also accepted in lower case.
    EXPECT_EQ(rowvane::TextEncodingNamed(QStringLiteral("utf-16")), TextEncoding::Utf16);
    EXPECT_EQ(rowvane::TextEncodingNamed(QString()), TextEncoding::Detect);
    // An unknown name is no error; like a null one, it falls back to detection.
    EXPECT_EQ(rowvane::TextEncodingNamed(QStringLiteral("stock")), TextEncoding::Detect);
}

TEST(TextSource, FieldNamesFillGapsAndRepeats)
{
    // A gap takes F and its position, counted from 1, and so does a column past the end of the
    // list, here F5. Repeats are found without regard to case but keep their own spelling, with
    // the number of the occurrence added: "id" is the second Id and "Id" the third.
    EXPECT_EQ(rowvane::MakeFieldNames({ "Id", "", "id", "Id" }, 5), QStringList({ "Id", "F2", "id_2", "Id_3", "F5" }));
    EXPECT_EQ(rowvane::MakeFieldNames({}, 2), QStringList({ "F1", "F2" }));
}

} // namespace
