#include "platform/rowvane/text_pages.h"

#include "platform/rowvane/source_table.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace rowvane {

bool TextFilePages::Open(
    const QString& path, const QString& delimiter, bool firstRowNames, QString* error, TextEncoding encoding)
{
    file_.setFileName(path);
    encoding_ = encoding;
    delimiter_ = delimiter;
    quoting_ = DelimiterQuotes(delimiter);
    firstRowNames_ = firstRowNames;
    // Only a regular file, checked before opening (opening a named pipe waits
    // for a writer) and again once open, and read no further than its size
    // then: a device or a file in /proc could go on without end.
    if (!QFileInfo(path).isFile() || !file_.open(QIODevice::ReadOnly) || file_.isSequential()) {
        file_.close();
        error_ = QStringLiteral("The file %1 cannot be read.").arg(path);
        atEnd_ = true;
        if (error)
            *error = error_;
        return false;
    }
    left_ = file_.size();
    ReadPiece(kFirstPieceBytes);
    if (error)
        *error = error_;
    return error_.isEmpty();
}

bool TextFilePages::ReadMore(std::size_t pieceBytes)
{
    if (atEnd_ || !error_.isEmpty())
        return false;
    return ReadPiece(pieceBytes);
}

// Where a piece may end: just past its last line break that lies outside
// quotes; 0 when there is none.
qsizetype TextFilePages::CutAt(const QByteArray& bytes) const
{
    qsizetype cut = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoting_ && c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted)
            cut = i + 1;
    }
    return cut;
}

QString TextFilePages::Decode(const QByteArray& bytes)
{
    if (encoding_ == TextEncoding::Utf16)
        return DecodeTextFile(bytes, encoding_); // the whole file, with its mark
    if (encoding_ == TextEncoding::Detect) {
        if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            encoding_ = bytes.startsWith("\xEF\xBB\xBF") ? TextEncoding::Utf8 : TextEncoding::Utf16;
            return DecodeTextFile(bytes);
        }
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8(bytes);
        if (!utf8.hasError()) {
            encoding_ = TextEncoding::Utf8;
            return text;
        }
        encoding_ = TextEncoding::Gb18030;
    }
    // A chosen UTF-8 skips its mark at the start of the file.
    return DecodeTextFile(bytes, encoding_);
}

bool TextFilePages::ReadPiece(std::size_t pieceBytes)
{
    // UTF-16 files have no byte-wise line breaks: they are read whole.
    for (;;) {
        const bool whole = encoding_ == TextEncoding::Utf16;
        const QByteArray more = file_.read(whole ? left_ : std::min(left_, static_cast<qint64>(pieceBytes)));
        carry_ += more;
        left_ -= more.size();
        atEnd_ = left_ <= 0 || more.isEmpty();
        if (encoding_ == TextEncoding::Detect && (carry_.startsWith("\xFF\xFE") || carry_.startsWith("\xFE\xFF"))) {
            encoding_ = TextEncoding::Utf16;
            continue;
        }
        if (atEnd_ || CutAt(carry_) > 0)
            break;
    }
    const qsizetype cut = atEnd_ ? carry_.size() : CutAt(carry_);
    const QByteArray piece = carry_.left(cut);
    carry_.remove(0, cut);
    auto rows = SplitDelimitedText(Decode(piece), delimiter_, std::numeric_limits<std::size_t>::max(), &error_);
    if (!rows)
        return false;
    if (firstRowNames_ && !headerTaken_ && rows->RowCount() > 0) {
        header_ = rows->RowTexts(0);
        rows->DropFirstRow();
    }
    headerTaken_ = headerTaken_ || rows->RowCount() > 0 || !firstRowNames_;
    width_ = std::max({ width_, static_cast<int>(rows->Width()), static_cast<int>(header_.size()) });
    if (rows->RowCount() > 0) {
        pieceStarts_.push_back(rowCount_);
        rowCount_ += rows->RowCount();
        pieces_.push_back(std::move(*rows));
    }
    return true;
}

QStringList TextFilePages::FieldNames() const
{
    return MakeFieldNames(header_, width_);
}

QString TextFilePages::Cell(std::size_t row, int column) const
{
    if (row >= rowCount_ || column < 0)
        return {};
    const auto piece = std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), row) - pieceStarts_.begin() - 1;
    const std::u16string_view cell
        = pieces_[std::size_t(piece)].Cell(row - pieceStarts_[std::size_t(piece)], std::size_t(column));
    return QString::fromUtf16(cell.data(), static_cast<qsizetype>(cell.size()));
}

} // namespace rowvane
