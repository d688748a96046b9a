#pragma once
// What a reader process (a file read outside the program, see
// reader_process.h) writes to its standard output: frames of one kind byte,
// a 32-bit little-endian payload length and the payload. Texts are UTF-16LE;
// a row is its cells one after another, each a 32-bit little-endian count of
// UTF-16 code units and those units. Plain C++, shared by the program and the
// reader programs.
#include <cstdint>

namespace rowvane::frames {

enum Kind : char {
    kTableName = 'L', // payload: a table's name (a table list)
    kTableStart = 'B', // payload: the name of the table whose rows follow
    kRow = 'R', // payload: a row; the first after kTableStart names the fields
    kFault = 'F', // payload: one Fault byte, then a text (a table's name, or none)
    kDone = 'Z', // no payload: everything asked for was written
};

enum Fault : std::uint8_t {
    kNotAccess = 1, // the file is no Access database
    kDamaged = 2, // the file is an Access database, damaged
    kValueTooLong = 3, // a value of the named table is too long to read
};

// No frame is longer: a longer length means a broken stream.
constexpr std::uint32_t kMaxPayload = 256u << 20;

} // namespace rowvane::frames
