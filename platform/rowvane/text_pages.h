#pragma once
// A text file read a piece at a time and split as a text connection splits
// it, for showing its first rows at once however long the file is. Pieces
// end at a line break outside quotes; the encoding is decided by the first
// piece (a byte-order mark, else UTF-8 when that piece is valid UTF-8, else
// GB18030).
#include "platform/rowvane/row_store.h"
#include "platform/rowvane/source_table.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace rowvane {

class TextFilePages {
public:
    static constexpr std::size_t kPieceBytes = 256 * 1024;
    // The first piece: a screenful of rows or more, read at once.
    static constexpr std::size_t kFirstPieceBytes = 16 * 1024;

    // Opens the file and reads its first piece; the encoding is found from
    // that piece unless one is given.
    bool Open(const QString& path, const QString& delimiter, bool firstRowNames, QString* error,
        TextEncoding encoding = TextEncoding::Detect);
    // Reads the next piece (at least pieceBytes, more when a line or a quoted
    // field runs on); false at the end of the file or on an error.
    bool ReadMore(std::size_t pieceBytes = kPieceBytes);
    bool AtEnd() const { return atEnd_; }
    QString Error() const { return error_; }

    // The field names: the first row's when it holds them, else F1... .
    QStringList FieldNames() const;
    // The most fields of any row read so far (at least the names').
    int Width() const { return width_; }
    std::size_t RowCount() const { return rowCount_; }
    // A cell of a record (the row of names not counted); empty beyond it.
    QString Cell(std::size_t row, int column) const;

private:
    bool ReadPiece(std::size_t pieceBytes);
    qsizetype CutAt(const QByteArray& bytes) const;
    QString Decode(const QByteArray& bytes);

    QFile file_;
    QString delimiter_;
    bool quoting_ = false;
    bool firstRowNames_ = false;
    TextEncoding encoding_ = TextEncoding::Detect; // Detect until the first piece decides
    qint64 left_ = 0; // bytes of the file as it was opened, not yet read
    QByteArray carry_; // read, not yet split
    bool atEnd_ = false;
    QString error_;
    QStringList header_;
    bool headerTaken_ = false;
    int width_ = 0;
    std::vector<RowStore> pieces_;
    std::vector<std::size_t> pieceStarts_; // the first record of each piece
    std::size_t rowCount_ = 0;
};

} // namespace rowvane
