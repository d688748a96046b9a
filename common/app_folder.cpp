#include "common/app_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pellanor {

namespace {

bool IsWritableFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString WithoutTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// "<name>." and six letters or digits, as the temporary files of a save are named.
bool IsWriteTempOf(const QString& candidate, const QString& targetName)
{
    constexpr int kSuffixLength = 6;
    if (candidate.size() != targetName.size() + 1 + kSuffixLength || !candidate.startsWith(targetName)
        || candidate.at(targetName.size()) != QLatin1Char('.'))
        return false;
    for (int i = targetName.size() + 1; i < candidate.size(); ++i) {
        const QChar c = candidate.at(i);
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

} // namespace

QString ProgramDataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("PELLANOR_HOME");
    if (!fromEnvironment.isEmpty()) {
        QDir().mkpath(fromEnvironment);
        return WithoutTrailingSlash(fromEnvironment);
    }
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        if (IsWritableFolder(programFolder))
            return WithoutTrailingSlash(programFolder);
    }
    QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty())
        dataFolder = QDir::homePath() + QStringLiteral("/.local/share");
    dataFolder += QStringLiteral("/Pellanor");
    QDir().mkpath(dataFolder);
    return dataFolder;
}

QString ProgramDataFile(const QString& name)
{
    return ProgramDataFolder() + QLatin1Char('/') + name;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    // Unbuffered: a short or failed write shows in write()'s result. With a
    // buffer, a write that fails at commit time was not seen by QSaveFile and
    // the cut file replaced the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(data) != data.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

int RemoveStaleWriteTemps(const QString& path, std::chrono::seconds age)
{
    const QFileInfo target(path);
    const QString targetName = target.fileName();
    if (targetName.isEmpty())
        return 0;
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-age.count());
    int removed = 0;
    const QFileInfoList entries = target.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!IsWriteTempOf(entry.fileName(), targetName) || entry.lastModified().toUTC() > staleBefore)
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace pellanor
