/*
 * Turns the bytes of a text file into a string, splits such a string into rows of cells, and makes
 * the field names that go with them. A chosen encoding wins over a byte-order mark, and a mark
 * over trying UTF-8 and then GB18030. The splitter works through one text: its loop picks a step
 * by the next character, and the steps share a read position, a write position and the first
 * error, which ends the loop.
 */
#include "platform/rowvane/source_table.h"

#include "common/text/code_page.h"
#include "platform/rowvane/reading_cancel.h"

#include <QSet>
#include <QStringDecoder>

#include <cstring>

namespace rowvane {

using pellanor::CodePageToWide;
using pellanor::NarrowText;
using pellanor::WideText;
using pellanor::WideToCodePage;

// columnCount decides how many names come back, however long the header is. Names are compared
// without case: "ID", "id" and a blank over three columns give ID, id_2 and F3.
QStringList MakeFieldNames(const QStringList& header, int columnCount)
{
    QStringList names;
    QSet<QString> taken;
    for (int column = 0; column < columnCount; ++column) {
        QString name = column < header.size() ? header[column].trimmed() : QString();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(column + 1);
        const QString base = name;
        // Counts on until the name is free, as a suffixed name may itself stand in the header:
        // "a", "a_2", "a" give a, a_2, a_3.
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

TextEncoding TextEncodingNamed(const QString& name)
{
    for (TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Gb18030, TextEncoding::Utf16 })
        if (name.compare(TextEncodingName(encoding), Qt::CaseInsensitive) == 0)
            return encoding;
    return TextEncoding::Detect;
}

QString TextEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Gb18030: return QStringLiteral("GB18030");
    case TextEncoding::Utf16: return QStringLiteral("UTF-16");
    case TextEncoding::Detect: break;
    }
    return {};
}

QString DecodeTextFile(const QByteArray& bytes, TextEncoding encoding)
{
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const bool utf16Mark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // A mark settles the encoding only when none was chosen. Without one it stays Detect and
    // passes the switch to the trial below.
    if (encoding == TextEncoding::Detect)
        encoding = utf8Mark ? TextEncoding::Utf8 : utf16Mark ? TextEncoding::Utf16 : TextEncoding::Detect;
    switch (encoding) {
    case TextEncoding::Utf8: return QString::fromUtf8(utf8Mark ? bytes.mid(3) : bytes);
    case TextEncoding::Gb18030: return FromGb18030(bytes);
    case TextEncoding::Utf16: {
        QStringDecoder decoder(bytes.startsWith("\xFE\xFF") ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        return decoder(utf16Mark ? bytes.mid(2) : bytes);
    }
    case TextEncoding::Detect: break;
    }
    // UTF-8 goes first, as GB18030 text seldom happens to be valid UTF-8; one malformed sequence
    // sends the whole text to GB18030.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromGb18030(bytes);
}

// An empty delimiter means columns parted by blanks, where a quote is an ordinary character.
// TextFilePages asks this too before it cuts a piece, so both agree on which line breaks are
// quoted.
bool DelimiterQuotes(const QString& delimiter)
{
    return !delimiter.isEmpty();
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

// One pass over a text file. The cells are laid out in the file's own
// buffer as it is read: a cell never takes more room than its source text,
// so it is written at or before the place it was read from, and the buffer
// becomes the row store's text.
class DelimitedSplitter {
public:
    DelimitedSplitter(QString text, const QString& delimiter, std::size_t maxRows, std::size_t maxCells)
        : text_(std::move(text)),
          data_(text_.data()),
          view_(data_, text_.size()),
          maxRows_(maxRows),
          maxCells_(maxCells)
    {
        separator_ = delimiter;
        // A quote is no part of the separator: ;" parts at semicolons, and a lone quote leaves
        // nothing, so the comma stands in.
        separator_.remove(u'"');
        quoting_ = DelimiterQuotes(delimiter);
        byWhitespace_ = !quoting_;
        if (separator_.isEmpty() && quoting_)
            separator_ = QStringLiteral(",");
    }

    std::optional<RowStore> Split(QString* error);

private:
    bool IsBreak(qsizetype at) const;
    void ReadQuoted();
    void ReadPlain();
    void AddText(qsizetype from, qsizetype length);
    bool EndField();
    bool EndLine();

    // Must stay declared before data_ and view_, which are set from it. The non-const data() gives
    // it an unshared buffer, so writing there leaves other copies of the string alone.
    QString text_;
    QChar* data_;
    const QStringView view_; // what is read: always past what is written
    QString separator_;
    bool quoting_ = false;
    bool byWhitespace_ = false;
    const std::size_t maxRows_;
    const std::size_t maxCells_;
    RowStore rows_;
    qsizetype at_ = 0; // read from here
    qsizetype written_ = 0; // cells' text so far
    qsizetype fieldLength_ = 0; // of the field being read
    bool fieldStarted_ = false; // the line has content, so it is a row
    QString error_;
};

std::optional<RowStore> DelimitedSplitter::Split(QString* error)
{
    const qsizetype length = view_.size();
    while (at_ < length) {
        const QChar c = view_[at_];
        // A quote opens a quoted field only while the field has no text; in ab"c it is plain.
        if (quoting_ && c == u'"' && fieldLength_ == 0) {
            ReadQuoted();
        } else if (c == u'\r' || c == u'\n') {
            if (!EndLine())
                break;
            at_ += (c == u'\r' && at_ + 1 < length && view_[at_ + 1] == u'\n') ? 2 : 1;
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
    // The last line may lack a line break. After a final break nothing is open, and this adds no
    // row.
    if (error_.isEmpty())
        EndLine();
    if (!error_.isEmpty()) {
        if (error)
            *error = error_;
        return std::nullopt;
    }
    text_.truncate(written_);
    rows_.AdoptText(std::move(text_));
    rows_.Trim();
    return std::move(rows_);
}

bool DelimitedSplitter::IsBreak(qsizetype at) const
{
    const QChar c = view_[at];
    if (c == u'\r' || c == u'\n')
        return true;
    // separator_ has a first character here, since the constructor fills it in unless blanks part
    // the columns.
    return byWhitespace_ ? (c == u' ' || c == u'\t') : (c == separator_[0] && view_.mid(at).startsWith(separator_));
}

// A quoted field: up to the closing quote; "" stands for one quote.
void DelimitedSplitter::ReadQuoted()
{
    fieldStarted_ = true;
    ++at_;
    for (;;) {
        const qsizetype quote = view_.indexOf(u'"', at_);
        // A quote that is never closed takes in the rest of the text, line breaks included.
        if (quote < 0) {
            AddText(at_, view_.size() - at_);
            at_ = view_.size();
            return;
        }
        // The closing quote, or the first of a pair that stands for one.
        const bool doubled = quote + 1 < view_.size() && view_[quote + 1] == u'"';
        // For "a""b" the first turn adds a and one quote and skips the second quote; the next turn
        // adds b and ends the field.
        AddText(at_, quote - at_ + (doubled ? 1 : 0));
        at_ = quote + (doubled ? 2 : 1);
        if (!doubled)
            return;
    }
}

// Plain text up to the next separator or line end, in one piece.
void DelimitedSplitter::ReadPlain()
{
    // The first character is taken untested, since Split has ruled out a break there; so each call
    // moves at_ on.
    qsizetype end = at_ + 1;
    while (end < view_.size() && !IsBreak(end))
        ++end;
    fieldStarted_ = true;
    AddText(at_, end - at_);
    at_ = end;
}

void DelimitedSplitter::AddText(qsizetype from, qsizetype length)
{
    if (from != written_)
        std::memmove(data_ + written_, data_ + from, static_cast<std::size_t>(length) * sizeof(QChar));
    written_ += length;
    fieldLength_ += length;
}

bool DelimitedSplitter::EndField()
{
    // Both limits are checked before the cell is added, and each row counts as one more cell: with
    // maxCells 10 and 2 rows done, a total of 6 makes 6+1+2+1 = 10 and passes, while 7 fails.
    if (rows_.OpenRowCells() >= kMaxFields)
        error_ = TooManyFieldsMessage();
    else if (rows_.TotalCells() + 1 + rows_.RowCount() + 1 > maxCells_) // with this cell and its row
        error_ = TooManyCellsMessage();
    if (!error_.isEmpty())
        return false;
    rows_.EndCellAt(static_cast<std::size_t>(written_));
    fieldLength_ = 0;
    return true;
}

bool DelimitedSplitter::EndLine()
{
    // A blank line makes no row. With a separator, "a," gets its second, empty cell here, and a
    // line holding just a pair of quotes gives one empty cell; with blanks, trailing ones add no
    // cell.
    if ((byWhitespace_ ? fieldLength_ > 0 : (fieldStarted_ || rows_.OpenRowCells() > 0)) && !EndField())
        return false;
    if (rows_.OpenRowCells() > 0) {
        if (rows_.RowCount() >= maxRows_) {
            error_ = TooManyRowsMessage(maxRows_);
            return false;
        }
        // Asked once a row, so a long text can be stopped midway; the rows so far are then given
        // up.
        if (ReadingCancelled()) {
            error_ = ReadingCancelledMessage();
            return false;
        }
        rows_.EndRow();
    }
    fieldLength_ = 0;
    fieldStarted_ = false;
    return true;
}

} // namespace

std::optional<RowStore> SplitDelimitedText(
    QString text, const QString& delimiter, std::size_t maxRows, QString* error, std::size_t maxCells)
{
    return DelimitedSplitter(std::move(text), delimiter, maxRows, maxCells).Split(error);
}

} // namespace rowvane
