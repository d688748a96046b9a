#pragma once
// Rows of text cells kept in one buffer: a cell is a stretch of the buffer, a
// row a run of cells. A table read this way takes little more memory than its
// text, however many cells it has.
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rowvane {

class RowStore {
public:
    // Adds text to the cell being built.
    void Append(std::u16string_view piece) { text_.append(piece); }
    void Append(QStringView piece) { Append(std::u16string_view(reinterpret_cast<const char16_t*>(piece.utf16()), static_cast<std::size_t>(piece.size()))); }
    // Ends the cell being built (an empty one when nothing was added).
    void EndCell() { cellEnds_.push_back(text_.size()); }
    // Ends the row being built: it holds the cells ended since the last row.
    void EndRow();
    void AddRow(std::initializer_list<std::u16string_view> cells);
    void AddRow(const QStringList& cells);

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
    void ReserveText(std::size_t characters) { text_.reserve(characters); }
    // Gives back what growing left unused.
    void Trim();
    // The memory the rows take.
    std::size_t Bytes() const;

private:
    std::u16string text_;
    std::vector<std::size_t> cellEnds_; // where each cell's text ends; it starts where the one before ends
    std::vector<std::size_t> rowStarts_; // each row's first cell
    std::size_t openRowStart_ = 0; // the first cell of the row being built
};

} // namespace rowvane
