// Runs every test class of page setup in one program.
#include "tests/support/test_classes.h"
#include "tests/print_dialogs/page_setup_tests.h"

#include "platform/vocabra/vocabra.h"
#include "config/config_store.h"

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv)
{
    // Settings and data files of the run stay in a folder of its own.
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    pellanor::Cfg_Open(QStringLiteral("Qvz"), pellanor::Cfg_DefaultFilePath());
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    const int result
        = RunTestClasses<RulesTest, PaperPageTest, PrinterPageTest, LayoutPageTest, PicturePageTest, DialogTest>(
            argc, argv);
    pellanor::Cfg_Close();
    return result;
}
