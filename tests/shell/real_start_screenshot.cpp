// Starts the built program on the X display this runs on (Xvfb) with a last
// opened file, so that no welcome dialog comes, and saves the whole screen
// once its window is up: <build>/screenshots/real-start-<zh|en>.png.
#include "config/config_store.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Gives the program a fresh home for this run, starts it under the given locale and saves the
// screen; suffix only names the picture. True needs a started program, a saved picture and exit
// code 0.
bool Shoot(const QString& locale, const QString& suffix)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    // The XDG rules want the runtime folder to be open to its owner only.
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The settings hold a last opened file.
    pellanor::Cfg_Open(QStringLiteral("Qvz"), data + QStringLiteral("/Pellanor.xml"));
    pellanor::Cfg_SetLastOpenFile(QStringLiteral("/labels/last.pvb"));
    // This process is done with the settings before the program starts on the same data folder.
    pellanor::Cfg_Close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PELLANOR_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    // LC_ALL overrides LANG and the other LC_ variables, so a locale set on the machine running
    // this cannot change the language.
    environment.insert(QStringLiteral("LANG"), locale);
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PELLANOR_PROGRAM), {});
    if (!program.waitForStarted())
        return false;
    // A fixed wait, as nothing here tells when the window is drawn; a slower start needs a longer
    // one.
    QTest::qWait(3000);
    // Window 0 stands for the whole screen. It must be grabbed before terminate, while the window
    // is still up.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    program.terminate();
    program.waitForFinished(10000);
    const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(QStringLiteral("real-start-%1.png").arg(suffix));
    if (screen.isNull() || !screen.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return program.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // The && stops after a failed first run, so the English picture is made only when the Chinese
    // one succeeded.
    const bool ok = Shoot(QStringLiteral("zh_CN.UTF-8"), QStringLiteral("zh"))
        && Shoot(QStringLiteral("en_US.UTF-8"), QStringLiteral("en"));
    return ok ? 0 : 1;
}
