/*
 * Looks up interface texts by number in a tab-separated table held in the program's Qt resources,
 * where each row carries both languages. The table is built on the first lookup and not changed
 * afterwards, so it is read without a lock. The language flag can change at any time and is read
 * and written under its mutex.
 */
#include "platform/vocabra/vocabra.h"

#include "common/text/wide_field.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace {

struct Texts {
    QString chinese;
    QString english;
};

// A row is split at line breaks and tabs, so a text has to spell these two out as backslash-n and
// backslash-t.
QString Unescape(QString text)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return text;
}

QHash<int, Texts> LoadTable()
{
    QHash<int, Texts> table;
    QFile file(QStringLiteral(":/vocabra/texts/texts.tsv"));
    // An empty table makes each lookup give its "#<id>" form.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString content = QString::fromUtf8(file.readAll());
    for (const QString& line : content.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool isNumber = false;
        const int id = fields.value(0).toInt(&isNumber);
        // A stray tab inside a text gives four fields, and the whole row is dropped.
        if (!isNumber || fields.size() != 3)
            continue;
        // When an id comes twice, the later row wins.
        table.insert(id, { Unescape(fields[1]), Unescape(fields[2]) });
    }
    return table;
}

const QHash<int, Texts>& Table()
{
    static const QHash<int, Texts> table = LoadTable();
    return table;
}

std::mutex g_languageMutex;
bool g_chinese = false;

} // namespace

bool Lang_LoadLanguage(const QString& name)
{
    const bool chinese = name == QLatin1String("Chinese");
    if (!chinese && name != QLatin1String("English"))
        return false;
    std::lock_guard lock(g_languageMutex);
    g_chinese = chinese;
    return true;
}

QString Lang_CurrentLanguage()
{
    std::lock_guard lock(g_languageMutex);
    return g_chinese ? QStringLiteral("Chinese") : QStringLiteral("English");
}

QString Lang_Text(int id)
{
    bool chinese = false;
    {
        // Held just to copy the flag, so a first call that loads the table doesn't block the
        // others here.
        std::lock_guard lock(g_languageMutex);
        chinese = g_chinese;
    }
    const auto it = Table().constFind(id);
    if (it == Table().constEnd())
        return QStringLiteral("#%1").arg(id);
    return chinese ? it->chinese : it->english;
}

const char16_t* Lang_GetResContent(int id, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return buffer;
    // Cut to the buffer, never keeping half of a surrogate pair.
    pellanor::WriteWideField(buffer, static_cast<std::size_t>(capacity), Lang_Text(id));
    return buffer;
}
