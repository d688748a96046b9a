/*
 * Converts a folder path to its stored bytes and back, picks the folder where browsing starts, and
 * steps from a folder to its parent. Reading and writing both find the file through DataFolderOr,
 * so they must be given the same dataFolder to meet in the same place.
 */
#include "app/open_label/path_ini.h"

#include "common/app_folder.h"

#include <QDir>
#include <QFile>

namespace {

constexpr char kPathIniName[] = "Path.ini";

QString DataFolderOr(const QString& dataFolder)
{
    return dataFolder.isEmpty() ? pellanor::ProgramDataFolder() : dataFolder;
}

} // namespace

QByteArray PathIniBytes(const QString& folder)
{
    QByteArray bytes;
    bytes.reserve(folder.size() * 2);
    for (const QChar c : folder) {
        // Low byte first whatever the machine's byte order: "/a" becomes 2F 00 61 00.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString FolderFromPathIniBytes(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // An odd last byte is dropped. The unsigned casts keep bytes above 7F from spreading their
    // sign into the high half.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text.left(text.lastIndexOf(u'/') + 1);
}

QString ReadStartFolder(const QString& dataFolder)
{
    const QString folder = DataFolderOr(dataFolder);
    QFile file(folder + u'/' + QLatin1String(kPathIniName));
    if (file.open(QIODevice::ReadOnly)) {
        const QString remembered = FolderFromPathIniBytes(file.readAll());
        if (!remembered.isEmpty())
            return remembered;
    }
    const QString temp = folder + QStringLiteral("/temp/");
    QDir().mkpath(temp);
    return temp;
}

bool WriteRememberedFolder(const QString& folder, const QString& dataFolder)
{
    return pellanor::WriteFileAtomically(
        DataFolderOr(dataFolder) + u'/' + QLatin1String(kPathIniName), PathIniBytes(folder));
}

QString ParentFolder(const QString& folder)
{
    // The separator before the final one; the root's own '/' counts.
    const qsizetype last = folder.endsWith(u'/') ? folder.size() - 1 : folder.size();
    if (last <= 0)
        return folder;
    // For "/home/u/x/" last is 9 and the search from 8 finds 7, which gives "/home/u/".
    const qsizetype previous = folder.lastIndexOf(u'/', last - 1);
    if (previous < 0)
        return folder;
    return folder.left(previous + 1);
}
