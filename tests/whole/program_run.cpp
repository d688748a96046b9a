/*
 * Starts the driven program as a child process and blocks until it ends or its time runs out. The
 * child gets a copy of the caller's environment with home, settings, locale and driver variables
 * replaced, so a run neither reads nor changes the user's own files there. What it wrote is read
 * only after it has ended, and goes back to the caller with its exit code.
 */
#include "tests/whole/program_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace whole {

Run Drive(const QTemporaryDir& home, const QString& path, const QStringList& arguments, const QString& file,
    const RunSettings& settings)
{
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    // The XDG rules require the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PELLANOR_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("LANG"), settings.locale);
    // LC_ALL overrides LANG and every other LC_ variable, so none inherited from the caller can
    // mix in another language.
    environment.insert(QStringLiteral("LC_ALL"), settings.locale);
    if (!settings.shots.isEmpty())
        environment.insert(QStringLiteral("PELLANOR_DRIVE_SHOTS"), QStringLiteral("%1-%2").arg(settings.shots, path));
    // The close-box path sends its request over the X11 connection, which only this platform
    // plugin provides.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    environment.insert(QStringLiteral("PELLANOR_DRIVE"), path);
    environment.insert(QStringLiteral("PELLANOR_DRIVE_FILE"), file);
    // Inserted last, so a caller's variable wins over any set above.
    environment.insert(settings.extra);
    QProcess program;
    program.setProcessEnvironment(environment);
    if (!settings.folder.isEmpty())
        program.setWorkingDirectory(settings.folder);
    program.start(QStringLiteral(PELLANOR_DRIVEN), arguments);
    Run run;
    // The driver gives up on its own well before this.
    if (!program.waitForStarted() || !program.waitForFinished(240000)) {
        program.kill();
        program.waitForFinished();
    }
    if (program.exitStatus() == QProcess::NormalExit)
        run.exitCode = program.exitCode();
    run.output = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

} // namespace whole
