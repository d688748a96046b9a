// Runs every test class of the print dialog in one program, with settings in
// a folder of its own and the real printer communication library loaded.
#include "tests/support/test_classes.h"
#include "tests/print_dialogs/print_dialog/print_dialog_tests.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    pellanor::Cfg_Open(QStringLiteral("Qvz"), pellanor::Cfg_DefaultFilePath());
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    if (!LoadPortlinq(QStringLiteral(PORTLINQ_DIR), [](const QString& text) { qWarning("%s", qPrintable(text)); }))
        return 1;
    const int result = RunTestClasses<PortPagesTest, PrintDialogTest, LockTest, SendFileTest>(argc, argv);
    pellanor::Cfg_Close();
    return result;
}
