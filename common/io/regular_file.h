#pragma once
// Reading a whole file that the user named. Only a regular file is read
// (after following links), and only as many bytes as it held when it was
// opened: a device such as /dev/zero would otherwise be read without end and
// a named pipe would block the program until someone writes to it.
#include <QByteArray>
#include <QString>

namespace pellanor {

enum class RegularFileRead {
    Ok,
    Missing, // no such file, or it cannot be opened
    NotRegular, // a folder, device, pipe or socket
    TooLarge, // larger than the caller allows
    Incomplete, // fewer bytes came than the file held
};

// Reads the whole of a regular file of at most maxSize bytes into *bytes
// (left empty on failure).
RegularFileRead ReadRegularFile(const QString& path, qint64 maxSize, QByteArray* bytes);

} // namespace pellanor
