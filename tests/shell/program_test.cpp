// The built program: it starts with its main window and, asked to end, closes
// it as the close button does and exits with code 0.
#include "tests/shell/shell_tests.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

void ProgramTest::startsAndEndsCleanly()
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PELLANOR_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PELLANOR_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // Still running once its window is up.
    QVERIFY(!program.waitForFinished(1500));
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The window's state was kept when it closed.
    const QString settings = home.filePath(QStringLiteral("config/Pellanor标签打印设计/Pellanor.conf"));
    QVERIFY2(QFileInfo::exists(settings), qPrintable(settings));
    QSettings stored(settings, QSettings::IniFormat);
    QVERIFY(!stored.value(QStringLiteral("MainWindow/State")).toByteArray().isEmpty());
}
