// Runs every test class of the shell in one program, with the settings in a
// temporary folder.
#include "tests/support/test_classes.h"
#include "tests/app/app_tests.h"
#include "tests/app/customize_tests.h"

#include "platform/vocabra/vocabra.h"
#include "config/config_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv)
{
    // Declared before the application object so that it is destroyed after it, and the folder is
    // removed only once the windows are gone. The variables must be set before QApplication, which
    // already reads its environment while being built.
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    // Qt expects the runtime directory to be open to its owner alone.
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    pellanor::Cfg_Open(QStringLiteral("Qvz"), pellanor::Cfg_DefaultFilePath());
    // The result is kept in a variable because the settings have to be closed after the last test
    // and before main returns.
    const int result = RunTestClasses<MainFrameTest, CommandsTest, AboutTest, ProgramTest, WelcomeTest, FontListTest,
        UsbListTest, StartupTest, ToolBarCustomizeTest, ReadingCloseTest>(argc, argv);
    pellanor::Cfg_Close();
    return result;
}
