#include "platform/rowvane/source_table.h"

#include "common/text/code_page.h"

#include <QSet>
#include <QStringDecoder>

namespace rowvane {

using pellanor::CodePageToWide;
using pellanor::NarrowText;
using pellanor::WideText;
using pellanor::WideToCodePage;

QStringList MakeFieldNames(const QStringList& header, int columnCount)
{
    QStringList names;
    QSet<QString> taken;
    for (int column = 0; column < columnCount; ++column) {
        QString name = column < header.size() ? header[column].trimmed() : QString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(column + 1);
        const QString base = name;
        for (int k = 2; taken.contains(name.toLower()); ++k)
            name = QStringLiteral("%1_%2").arg(base).arg(k);
        taken.insert(name.toLower());
        names.append(name);
    }
    return names;
}

QString FromGb18030(const QByteArray& bytes)
{
    const WideText wide = CodePageToWide(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return QString::fromStdU16String(wide.text);
}

QByteArray ToGb18030(const QString& text)
{
    const NarrowText narrow = WideToCodePage(text.toStdU16String());
    return QByteArray(narrow.bytes.data(), static_cast<qsizetype>(narrow.bytes.size()));
}

QString DecodeTextFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromGb18030(bytes);
}

QString TooManyRowsMessage(std::size_t maxRows)
{
    return QStringLiteral("The table has more than %1 records and is too large to read.").arg(maxRows);
}

std::optional<std::vector<QStringList>> SplitDelimitedText(
    const QString& text, const QString& delimiter, std::size_t maxRows, QString* error)
{
    const bool quoting = delimiter.contains(u'"');
    QString separator = delimiter;
    separator.remove(u'"');
    const bool byWhitespace = separator.isEmpty() && !quoting;
    if (separator.isEmpty() && quoting)
        separator = QStringLiteral(",");

    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool fieldStarted = false; // the line has content, so it is a row
    auto endField = [&] {
        row.append(field);
        field.clear();
    };
    auto endLine = [&]() -> bool {
        if (byWhitespace ? !field.isEmpty() : (fieldStarted || !row.isEmpty()))
            endField();
        if (!row.isEmpty()) {
            if (rows.size() >= maxRows) {
                if (error)
                    *error = TooManyRowsMessage(maxRows);
                return false;
            }
            rows.push_back(std::move(row));
        }
        row = QStringList();
        field.clear();
        fieldStarted = false;
        return true;
    };

    const qsizetype length = text.size();
    const QStringView all(text);
    auto isBreak = [&](qsizetype at) {
        const QChar c = text[at];
        if (c == u'\r' || c == u'\n')
            return true;
        return byWhitespace ? (c == u' ' || c == u'\t') : (c == separator[0] && all.mid(at).startsWith(separator));
    };
    qsizetype i = 0;
    while (i < length) {
        const QChar c = text[i];
        if (quoting && c == u'"' && field.isEmpty()) {
            // A quoted field: up to the closing quote; "" stands for one quote.
            fieldStarted = true;
            ++i;
            for (;;) {
                const qsizetype quote = text.indexOf(u'"', i);
                if (quote < 0) {
                    field += all.mid(i);
                    i = length;
                    break;
                }
                field += all.mid(i, quote - i);
                i = quote + 1;
                if (i < length && text[i] == u'"') {
                    field += u'"';
                    ++i;
                    continue;
                }
                break;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (!endLine())
                return std::nullopt;
            i += (c == u'\r' && i + 1 < length && text[i + 1] == u'\n') ? 2 : 1;
            continue;
        }
        if (isBreak(i)) {
            // A separator (or a blank between columns).
            if (!byWhitespace || !field.isEmpty())
                endField();
            fieldStarted = fieldStarted || !byWhitespace;
            i += byWhitespace ? 1 : separator.size();
            continue;
        }
        // Plain text up to the next separator or line end, in one piece.
        qsizetype end = i + 1;
        while (end < length && !isBreak(end))
            ++end;
        fieldStarted = true;
        field += all.mid(i, end - i);
        i = end;
    }
    if (!endLine())
        return std::nullopt;
    return rows;
}

} // namespace rowvane
