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

QString TooManyFieldsMessage()
{
    return QStringLiteral("The table has more than %1 fields and is too large to read.").arg(kMaxFields);
}

QString TooManyCellsMessage()
{
    return QStringLiteral("The file holds too many cells and is too large to read.");
}

namespace {

// One pass over a text file, cells going straight into the row store.
class DelimitedSplitter {
public:
    DelimitedSplitter(const QString& text, const QString& delimiter, std::size_t maxRows, std::size_t maxCells)
        : text_(text)
        , quoting_(delimiter.contains(u'"'))
        , maxRows_(maxRows)
        , maxCells_(maxCells)
    {
        separator_ = delimiter;
        separator_.remove(u'"');
        byWhitespace_ = separator_.isEmpty() && !quoting_;
        if (separator_.isEmpty() && quoting_)
            separator_ = QStringLiteral(",");
        rows_.ReserveText(static_cast<std::size_t>(text.size()));
    }

    std::optional<RowStore> Split(QString* error);

private:
    bool IsBreak(qsizetype at) const;
    void ReadQuoted();
    void ReadPlain();
    void AddText(QStringView piece);
    bool EndField();
    bool EndLine();

    const QString& text_;
    QString separator_;
    const bool quoting_;
    bool byWhitespace_ = false;
    const std::size_t maxRows_;
    const std::size_t maxCells_;
    RowStore rows_;
    qsizetype at_ = 0;
    qsizetype fieldLength_ = 0; // of the field being read
    bool fieldStarted_ = false; // the line has content, so it is a row
    QString error_;
};

std::optional<RowStore> DelimitedSplitter::Split(QString* error)
{
    const qsizetype length = text_.size();
    while (at_ < length) {
        const QChar c = text_[at_];
        if (quoting_ && c == u'"' && fieldLength_ == 0) {
            ReadQuoted();
        } else if (c == u'\r' || c == u'\n') {
            if (!EndLine())
                break;
            at_ += (c == u'\r' && at_ + 1 < length && text_[at_ + 1] == u'\n') ? 2 : 1;
        } else if (IsBreak(at_)) {
            // A separator (or a blank between columns).
            if ((!byWhitespace_ || fieldLength_ > 0) && !EndField())
                break;
            fieldStarted_ = fieldStarted_ || !byWhitespace_;
            at_ += byWhitespace_ ? 1 : separator_.size();
        } else {
            ReadPlain();
        }
    }
    if (error_.isEmpty())
        EndLine();
    if (!error_.isEmpty()) {
        if (error)
            *error = error_;
        return std::nullopt;
    }
    rows_.Trim();
    return std::move(rows_);
}

bool DelimitedSplitter::IsBreak(qsizetype at) const
{
    const QChar c = text_[at];
    if (c == u'\r' || c == u'\n')
        return true;
    return byWhitespace_ ? (c == u' ' || c == u'\t') : (c == separator_[0] && QStringView(text_).mid(at).startsWith(separator_));
}

// A quoted field: up to the closing quote; "" stands for one quote.
void DelimitedSplitter::ReadQuoted()
{
    fieldStarted_ = true;
    ++at_;
    for (;;) {
        const qsizetype quote = text_.indexOf(u'"', at_);
        if (quote < 0) {
            AddText(QStringView(text_).mid(at_));
            at_ = text_.size();
            return;
        }
        AddText(QStringView(text_).mid(at_, quote - at_));
        at_ = quote + 1;
        if (at_ >= text_.size() || text_[at_] != u'"')
            return;
        AddText(u"\"");
        ++at_;
    }
}

// Plain text up to the next separator or line end, in one piece.
void DelimitedSplitter::ReadPlain()
{
    qsizetype end = at_ + 1;
    while (end < text_.size() && !IsBreak(end))
        ++end;
    fieldStarted_ = true;
    AddText(QStringView(text_).mid(at_, end - at_));
    at_ = end;
}

void DelimitedSplitter::AddText(QStringView piece)
{
    rows_.Append(piece);
    fieldLength_ += piece.size();
}

bool DelimitedSplitter::EndField()
{
    if (rows_.OpenRowCells() >= kMaxFields)
        error_ = TooManyFieldsMessage();
    else if (rows_.TotalCells() + rows_.RowCount() >= maxCells_)
        error_ = TooManyCellsMessage();
    if (!error_.isEmpty())
        return false;
    rows_.EndCell();
    fieldLength_ = 0;
    return true;
}

bool DelimitedSplitter::EndLine()
{
    if ((byWhitespace_ ? fieldLength_ > 0 : (fieldStarted_ || rows_.OpenRowCells() > 0)) && !EndField())
        return false;
    if (rows_.OpenRowCells() > 0) {
        if (rows_.RowCount() >= maxRows_) {
            error_ = TooManyRowsMessage(maxRows_);
            return false;
        }
        rows_.EndRow();
    }
    fieldLength_ = 0;
    fieldStarted_ = false;
    return true;
}

} // namespace

std::optional<RowStore> SplitDelimitedText(const QString& text, const QString& delimiter, std::size_t maxRows, QString* error,
                                           std::size_t maxCells)
{
    return DelimitedSplitter(text, delimiter, maxRows, maxCells).Split(error);
}

} // namespace rowvane
