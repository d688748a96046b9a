#include "common/app_folder.h"

#include <QCoreApplication>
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

} // namespace pellanor
