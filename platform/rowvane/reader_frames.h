#pragma once
// What a reader process (a file read outside the program, see
// reader_process.h) writes to its standard output: frames of one kind byte,
// a 32-bit little-endian payload length and the payload. Texts are UTF-16LE;
// a row is its cells one after another, each a 32-bit little-endian count of
// UTF-16 code units and those units. Plain C++, shared by the program and the
// file reader (file_reader/).
//
// An .xls workbook's frames carry its cells as the workbook shows them: a
// worksheet is kSheet (32-bit rows, 32-bit columns, the name), then a
// kSheetRow for each row that holds a value (32-bit row, then each such
// cell: 32-bit column and its text).
#include <cstdint>
#include <string>
#include <string_view>

namespace rowvane::frames {

enum Kind : char {
    kTableName = 'L', // payload: a table's name (a table list)
    kTableStart = 'B', // payload: the name of the table whose rows follow
    kRow = 'R', // payload: a row; the first after kTableStart names the fields
    kFault = 'F', // payload: one Fault byte, then a text (a table's name, or none)
    kDone = 'Z', // no payload: everything asked for was written
    kSheet = 'S', // payload: a worksheet's extent and name, whose rows follow
    kSheetRow = 'C', // payload: a worksheet's row, its cells with values
};

enum Fault : std::uint8_t {
    kNotAccess = 1, // the file is no Access database
    kDamaged = 2, // the file is an Access database, damaged
    kValueTooLong = 3, // a value of the named table is too long to read
    kNotWorkbook = 4, // the file is no .xls workbook that can be read
    kEncrypted = 5, // the workbook is protected by a password
    kExcel95WithoutSheets = 6, // an Excel 5.0/95 workbook whose sheets cannot be found
    kTooManyCells = 7, // a workbook holds more cells than may be read
    kTooMuchText = 8, // a workbook holds more text than may be read
    kOutOfMemory = 9, // the reading needed more memory than the reader's bound; text: the bound in MB
};

// No frame is longer: a longer length means a broken stream.
constexpr std::uint32_t kMaxPayload = 256u << 20;

inline void Append32(std::string& payload, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        payload += static_cast<char>(value >> shift);
}

// UTF-16 code units, little-endian.
inline void AppendText(std::string& payload, std::u16string_view text)
{
    for (const char16_t unit : text) {
        payload += static_cast<char>(unit & 0xFF);
        payload += static_cast<char>(unit >> 8);
    }
}

} // namespace rowvane::frames
