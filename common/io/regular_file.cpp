#include "common/io/regular_file.h"

#include <QFile>
#include <QFileInfo>

namespace pellanor {

RegularFileRead ReadRegularFile(const QString& path, qint64 maxSize, QByteArray* bytes)
{
    bytes->clear();
    // Checked before opening: opening a named pipe for reading waits for a writer.
    const QFileInfo info(path);
    if (!info.exists())
        return RegularFileRead::Missing;
    if (!info.isFile())
        return RegularFileRead::NotRegular;
    QFile file(info.canonicalFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return RegularFileRead::Missing;
    // The file may have been replaced between the check and the open: what
    // was opened is checked again and read no further than its size.
    const qint64 size = file.size();
    if (file.isSequential())
        return RegularFileRead::NotRegular;
    if (size > maxSize)
        return RegularFileRead::TooLarge;
    QByteArray data = file.read(size);
    if (data.size() != size)
        return RegularFileRead::Incomplete;
    *bytes = std::move(data);
    return RegularFileRead::Ok;
}

} // namespace pellanor
