#pragma once
// Rows of text cells kept in one buffer: a cell is a stretch of the buffer, a
// row a run of cells. A table read this way takes little more memory than its
// text, however many cells it has.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rowvane {

class RowStore {
public:
    // Cells and rows are found by 32-bit offsets, half the room of 64-bit
    // ones; the text stays well below what they reach.
    using Offset = std::uint32_t;
    static constexpr std::size_t kMaxText = std::size_t { 1 } << 31;

    // Adds text to the cell being built.
    void Append(QStringView piece) { text_.append(piece); }
    void Append(std::u16string_view piece) { Append(QStringView(piece.data(), static_cast<qsizetype>(piece.size()))); }
    // Ends the cell being built (an empty one when nothing was added).
    void EndCell() { cellEnds_.push_back(static_cast<Offset>(text_.size())); }

    // For a reader that lays out the text itself (in the buffer it read, say):
    // ends a cell where the text it hands over later with AdoptText reaches
    // textEnd characters.
    void EndCellAt(std::size_t textEnd) { cellEnds_.push_back(static_cast<Offset>(textEnd)); }
    void AdoptText(QString text) { text_ = std::move(text); }
    // Ends the row being built: it holds the cells ended since the last row.
    void EndRow();
    void AddRow(std::initializer_list<std::u16string_view> cells);
    void AddRow(const QStringList& cells);

    // Whether the text has reached the most a store can hold; a reader must
    // stop adding then.
    bool Full() const { return static_cast<std::size_t>(text_.size()) >= kMaxText; }

    std::size_t RowCount() const { return rowStarts_.size(); }
    // Cells ended in the row being built.
    std::size_t OpenRowCells() const { return cellEnds_.size() - openRowStart_; }
    std::size_t CellCount(std::size_t row) const;
    std::size_t TotalCells() const { return cellEnds_.size(); }
    // The most cells of any row.
    std::size_t Width() const;
    // Empty beyond the row's cells.
    std::u16string_view Cell(std::size_t row, std::size_t column) const;
    QStringList RowTexts(std::size_t row) const;

    // Forgets the first row (a row of field names once they are taken).
    void DropFirstRow();
    // Gives back what growing left unused.
    void Trim();
    // The memory the rows take.
    std::size_t Bytes() const;

private:
    QString text_;
    std::vector<Offset> cellEnds_; // where each cell's text ends; it starts where the one before ends
    std::vector<Offset> rowStarts_; // each row's first cell
    Offset openRowStart_ = 0; // the first cell of the row being built
};

} // namespace rowvane
