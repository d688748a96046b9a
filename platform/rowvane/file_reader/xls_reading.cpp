// The .xls part of the file reader (main.cpp): every worksheet FreeXL lists
// in an Excel 97 and later workbook, with the values of its cells as FreeXL
// gives them. The program makes the workbook's tables from them, with what
// its own reading of the stream adds (xls_cached_cells.h).
#include "platform/rowvane/file_reader/frame_output.h"

#include <freexl.h>

#include <cstring>
#include <memory>

namespace {

using namespace rowvane;
using namespace rowvane::reader;

// Appends a cell's value; false for a cell without one.
bool AppendValue(std::string& payload, const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        payload += frames::kCellInteger;
        Append32(payload, static_cast<std::uint32_t>(cell.value.int_value));
        return true;
    case FREEXL_CELL_DOUBLE: {
        std::uint64_t bits;
        std::memcpy(&bits, &cell.value.double_value, sizeof bits);
        payload += frames::kCellNumber;
        Append32(payload, static_cast<std::uint32_t>(bits));
        Append32(payload, static_cast<std::uint32_t>(bits >> 32));
        return true;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        if (!cell.value.text_value)
            return false;
        const std::string_view text = cell.value.text_value;
        payload += frames::kCellText;
        Append32(payload, static_cast<std::uint32_t>(text.size()));
        payload += text;
        return true;
    }
    default: return false;
    }
}

// Writes the rows of the active worksheet that hold a value.
void WriteRows(const void* workbook, unsigned int rows, unsigned short columns)
{
    std::string payload;
    for (unsigned int row = 0; row < rows; ++row) {
        payload.clear();
        Append32(payload, row);
        bool hasValue = false;
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(workbook, row, column, &cell) != FREEXL_OK)
                continue;
            const std::size_t before = payload.size();
            Append32(payload, column);
            if (AppendValue(payload, cell))
                hasValue = true;
            else
                payload.resize(before);
        }
        if (hasValue)
            WriteFrame(frames::kSheetRow, payload);
    }
}

} // namespace

int rowvane::reader::ReadXls(const char* path)
{
    const void* handle = nullptr;
    const int opened = freexl_open(path, &handle);
    std::unique_ptr<const void, int (*)(const void*)> workbook(handle, freexl_close);
    // FreeXL says a workbook it could not take in (its memory ran out, or
    // a sheet's extent is past what it can hold) opened, without a handle.
    unsigned int sheetCount = 0;
    if (opened != FREEXL_OK || !handle || freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        return Fail(frames::kNotWorkbook);
    // FreeXL numbers its sheets with 16 bits.
    for (unsigned int sheet = 0; sheet < sheetCount && sheet <= 0xFFFF; ++sheet) {
        const auto index = static_cast<unsigned short>(sheet);
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(handle, index, &name) != FREEXL_OK
            || freexl_select_active_worksheet(handle, index) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            continue;
        std::string payload;
        Append32(payload, rows);
        Append32(payload, columns);
        if (name)
            payload += name;
        WriteFrame(frames::kSheet, payload);
        WriteRows(handle, rows, columns);
    }
    return Done();
}
