#pragma once
// What a reader process (a file read outside the program, see
// reader_process.h) writes to its standard output: frames of one kind byte,
// a 32-bit little-endian payload length and the payload. Texts are UTF-16LE;
// a row is its cells one after another, each a 32-bit little-endian count of
// UTF-16 code units and those units. Plain C++, shared by the program and the
// file reader (file_reader/).
//
// An .xls workbook's frames carry FreeXL's values as it gives them, its
// texts in its own UTF-8 bytes: a sheet is kSheet (32-bit rows, 32-bit
// columns, the name), then a kSheetRow for each row that holds a value
// (32-bit row, then each such cell: 32-bit column, a CellType byte and its
// value).
#include <cstdint>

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

// A worksheet cell's value, after its type byte.
enum CellType : char {
    kCellInteger = 'i', // 32-bit, two's complement
    kCellNumber = 'd', // an IEEE double's 64 bits
    kCellText = 't', // 32-bit byte count, then the UTF-8 bytes
};

enum Fault : std::uint8_t {
    kNotAccess = 1, // the file is no Access database
    kDamaged = 2, // the file is an Access database, damaged
    kValueTooLong = 3, // a value of the named table is too long to read
    kNotWorkbook = 4, // FreeXL cannot open the file as an .xls workbook
};

// No frame is longer: a longer length means a broken stream.
constexpr std::uint32_t kMaxPayload = 256u << 20;

} // namespace rowvane::frames
