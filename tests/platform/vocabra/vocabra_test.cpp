/*
 * Checks the text lookup by numeric id in two languages, English and Chinese. The language in use
 * is shared by the whole process: Lang_LoadLanguage switches it, and Lang_Text and
 * Lang_GetResContent then read from it, so the fixture restores English after each test. One test
 * walks the table file at TEXT_TABLE_PATH and compares both columns with what the lookup returns.
 * Another reads a text from four threads while the main thread keeps switching the language.
 */
#include "platform/vocabra/vocabra.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Chooses a language for one test and goes back to English after it.
class Vocabra : public ::testing::Test {
protected:
    // The choice outlives a test, so without this reset one that ends in Chinese would break
    // TextsFollowTheLoadedLanguage, which expects English before it loads anything.
    void TearDown() override { Lang_LoadLanguage(QStringLiteral("English")); }
};

TEST_F(Vocabra, TextsFollowTheLoadedLanguage)
{
    EXPECT_EQ(Lang_CurrentLanguage(), QStringLiteral("English"));
    EXPECT_EQ(Lang_Text(10010), QStringLiteral("OK"));
    ASSERT_TRUE(Lang_LoadLanguage(QStringLiteral("Chinese")));
    EXPECT_EQ(Lang_Text(10010), QStringLiteral("确定"));
    EXPECT_EQ(Lang_Text(45020), QStringLiteral("关于 Pellanor"));
    // An unknown name keeps the language in use.
    EXPECT_FALSE(Lang_LoadLanguage(QStringLiteral("French")));
    // Names match by exact case: "chinese" is refused although "Chinese" was just loaded.
    EXPECT_FALSE(Lang_LoadLanguage(QStringLiteral("chinese")));
    EXPECT_EQ(Lang_CurrentLanguage(), QStringLiteral("Chinese"));
    ASSERT_TRUE(Lang_LoadLanguage(QStringLiteral("English")));
    EXPECT_EQ(Lang_Text(40205), QStringLiteral("Printers: ")) << "spaces at the end are part of the text";
}

TEST_F(Vocabra, MissingIdShowsItsNumber)
{
    EXPECT_EQ(Lang_Text(99999), QStringLiteral("#99999"));
    EXPECT_EQ(Lang_Text(-1), QStringLiteral("#-1"));
}

TEST_F(Vocabra, BufferCopyIsCutAndTerminated)
{
    char16_t buffer[4] = { u'x', u'x', u'x', u'x' };
    // The size counts the terminator, so 4 units hold "Run" and its closing zero.
    EXPECT_EQ(Lang_GetResContent(45023, buffer, 4), buffer);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("Run"));
    Lang_GetResContent(10010, buffer, 4);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("OK"));
    buffer[0] = u'y';
    Lang_GetResContent(10010, buffer, 0);
    EXPECT_EQ(buffer[0], u'y') << "no room, nothing written";
}

// Every line of the table is an id with both texts, and no id comes twice;
// the compiled-in table answers every one of them.
TEST_F(Vocabra, EveryTableLineHasBothLanguages)
{
    QFile file(QStringLiteral(TEXT_TABLE_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<int> seen;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        SCOPED_TRACE(line.toStdString());
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Stops the test here because the reads of fields[1] and fields[2] below need three
        // columns.
        ASSERT_EQ(fields.size(), 3);
        bool isNumber = false;
        const int id = fields[0].toInt(&isNumber);
        ASSERT_TRUE(isNumber);
        EXPECT_FALSE(seen.contains(id)) << "duplicate id";
        seen.insert(id);
        EXPECT_FALSE(fields[1].trimmed().isEmpty());
        EXPECT_FALSE(fields[2].trimmed().isEmpty());
        // The table writes a line break and a tab as backslash-n and backslash-t.
        const auto unescaped = [](QString text) {
            return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                .replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        };
        Lang_LoadLanguage(QStringLiteral("Chinese"));
        EXPECT_EQ(Lang_Text(id), unescaped(fields[1]));
        Lang_LoadLanguage(QStringLiteral("English"));
        EXPECT_EQ(Lang_Text(id), unescaped(fields[2]));
    }
    // Without this, a table that is empty or holds just comments would pass with nothing compared.
    EXPECT_FALSE(seen.isEmpty());
}

TEST_F(Vocabra, TextsCanBeReadWhileTheLanguageChanges)
{
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                const QString text = Lang_Text(10010);
                // A reader may see either language, but never a mix or an empty text.
                if (text != QStringLiteral("OK") && text != QStringLiteral("确定"))
                    ADD_FAILURE() << text.toStdString();
            }
        });
    }
    // The last round, i = 1999, is odd and leaves Chinese loaded; TearDown switches back.
    for (int i = 0; i < 2000; ++i)
        Lang_LoadLanguage(i % 2 ? QStringLiteral("Chinese") : QStringLiteral("English"));
    for (std::thread& reader : readers)
        reader.join();
}

} // namespace
