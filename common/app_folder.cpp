/*
 * Chooses the folder for the program's own files and replaces files there or elsewhere without
 * exposing a half-written one. A save goes through a randomly named temporary beside the target:
 * write, sync, copy permissions, close, rename, in that order. A successful save then sweeps old
 * temporaries of the same target, recognised by the same name pattern that creates them. The name
 * builder and the matcher must therefore change together.
 */
#include "common/app_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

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
    // The size test keeps the root folder "/" intact; "/opt/x//" becomes "/opt/x".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

constexpr int kTempTagLength = 6;
constexpr QLatin1String kTempEnding(".pellanor-saving");

// "<name>.<six letters or digits>.pellanor-saving", as the temporary files of
// a save are named: an ending no file of the user's has, so that a stale one
// can be removed beside any file.
bool IsWriteTempOf(const QString& candidate, const QString& targetName)
{
    // The length test comes first so that the indexing below stays in range. For target "a.PVB" a
    // match has 5 + 1 + 6 + 16 = 28 characters, with the tag at indexes 6 to 11.
    if (candidate.size() != targetName.size() + 1 + kTempTagLength + kTempEnding.size()
        || !candidate.startsWith(targetName) || !candidate.endsWith(kTempEnding)
        || candidate.at(targetName.size()) != QLatin1Char('.'))
        return false;
    for (int i = targetName.size() + 1; i <= targetName.size() + kTempTagLength; ++i) {
        const QChar c = candidate.at(i);
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

QString TempNameFor(const QFileInfo& target)
{
    static constexpr char kTagLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tag;
    // The minus one leaves out the array's terminating zero, so the index runs from 0 to 61.
    for (int i = 0; i < kTempTagLength; ++i)
        tag += QLatin1Char(kTagLetters[QRandomGenerator::global()->bounded(int(sizeof kTagLetters) - 1)]);
    return target.absolutePath() + QLatin1Char('/') + target.fileName() + QLatin1Char('.') + tag + kTempEnding;
}

} // namespace

QString ProgramDataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("PELLANOR_HOME");
    if (!fromEnvironment.isEmpty()) {
        QDir().mkpath(fromEnvironment);
        return WithoutTrailingSlash(fromEnvironment);
    }
    // applicationDirPath() needs an application object. A call made before one exists skips the
    // program's folder and can give a different answer from a later call.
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
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The temporary file is our own (created new, never an existing one);
    // unbuffered, so that a short or failed write shows in write()'s result.
    const QFileInfo target(path);
    QFile temp;
    // NewOnly refuses a name already taken, so each of the up to 16 attempts draws a fresh tag.
    for (int attempt = 0; attempt < 16 && !temp.isOpen(); ++attempt) {
        temp.setFileName(TempNameFor(target));
        temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }
    if (!temp.isOpen())
        return fail(temp.errorString());
    const auto discard = [&temp, &fail](const QString& why) {
        temp.remove();
        return fail(why);
    };
    // The sync precedes the rename so that the target's name does not come to stand for data that
    // has not reached the disk.
    if (temp.write(data) != data.size() || ::fsync(temp.handle()) != 0)
        return discard(temp.errorString());
    // A file written again keeps its permissions; a new one has the usual
    // ones (the umask's).
    if (target.exists() && !temp.setPermissions(QFile::permissions(path)))
        return discard(temp.errorString());
    temp.close();
    // The POSIX rename replaces an existing target in one step, where QFile::rename would refuse.
    // The errno text is built before discard removes the temporary, which could change errno.
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return discard(QString::fromLocal8Bit(std::strerror(errno)));
    // Copies left by writes that were stopped before their rename.
    RemoveStaleWriteTemps(path);
    return true;
}

int RemoveStaleWriteTemps(const QString& path, std::chrono::seconds age)
{
    const QFileInfo target(path);
    const QString targetName = target.fileName();
    // A path ending in '/' has no file name, and an empty name would match temporaries of no
    // particular target.
    if (targetName.isEmpty())
        return 0;
    // With an age of 60 seconds at 12:00:30, files modified after 11:59:30 stay.
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-age.count());
    int removed = 0;
    // Hidden files are listed because the temporaries of a target such as ".x" also start with a
    // dot.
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
