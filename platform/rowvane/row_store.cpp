/*
 * Finds cells through two index arrays over one text buffer. cellEnds_ holds where each cell's
 * text stops, and rowStarts_ the number of each ended row's first cell. With a row of ab and c,
 * then a row of d, cellEnds_ is 2, 3, 4, rowStarts_ is 0, 2 and openRowStart_ is 3. Cells belong
 * to the row that EndRow closes after them.
 */
#include "platform/rowvane/row_store.h"

#include <algorithm>

namespace rowvane {

void RowStore::EndRow()
{
    rowStarts_.push_back(openRowStart_);
    openRowStart_ = static_cast<Offset>(cellEnds_.size());
}

void RowStore::AddRow(std::initializer_list<std::u16string_view> cells)
{
    for (const std::u16string_view cell : cells) {
        Append(cell);
        EndCell();
    }
    EndRow();
}

void RowStore::AddRow(const QStringList& cells)
{
    for (const QString& cell : cells) {
        Append(QStringView(cell));
        EndCell();
    }
    EndRow();
}

std::size_t RowStore::CellCount(std::size_t row) const
{
    // The last row has no successor, so it stops where the open row begins. The row must be below
    // RowCount().
    const std::size_t end = row + 1 < rowStarts_.size() ? rowStarts_[row + 1] : openRowStart_;
    return end - rowStarts_[row];
}

std::size_t RowStore::Width() const
{
    std::size_t width = 0;
    for (std::size_t row = 0; row < rowStarts_.size(); ++row)
        width = std::max(width, CellCount(row));
    return width;
}

std::u16string_view RowStore::Cell(std::size_t row, std::size_t column) const
{
    if (row >= rowStarts_.size() || column >= CellCount(row))
        return {};
    const std::size_t cell = std::size_t { rowStarts_[row] } + column;
    // Ends run on across rows: for d in that example, cell is 2 and its text goes from 3 to 4.
    const std::size_t start = cell == 0 ? 0 : cellEnds_[cell - 1];
    return std::u16string_view(reinterpret_cast<const char16_t*>(text_.utf16()) + start, cellEnds_[cell] - start);
}

QStringList RowStore::RowTexts(std::size_t row) const
{
    QStringList texts;
    for (std::size_t column = 0; column < CellCount(row); ++column) {
        const std::u16string_view cell = Cell(row, column);
        texts.append(QString::fromUtf16(cell.data(), static_cast<qsizetype>(cell.size())));
    }
    return texts;
}

void RowStore::DropFirstRow()
{
    // Only the row's start goes. Its text and cell ends stay, because later rows refer to cells by
    // absolute number.
    if (!rowStarts_.empty())
        rowStarts_.erase(rowStarts_.begin());
}

namespace {

// Gives back a quarter or more left unused; less is not worth a copy.
template <typename Container>
void TrimSlack(Container& items)
{
    // With 100 items, a capacity of 125 stays and 126 is shrunk.
    if (items.capacity() > items.size() + items.size() / 4)
        items.shrink_to_fit();
}

} // namespace

void RowStore::Trim()
{
    TrimSlack(text_);
    TrimSlack(cellEnds_);
    TrimSlack(rowStarts_);
}

std::size_t RowStore::Bytes() const
{
    return static_cast<std::size_t>(text_.capacity()) * sizeof(QChar)
        + (cellEnds_.capacity() + rowStarts_.capacity()) * sizeof(Offset);
}

} // namespace rowvane
