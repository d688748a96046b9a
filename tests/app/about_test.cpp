// The About box and the help and video commands.
#include "tests/app/app_tests.h"

#include "app/about_dlg.h"
#include "app/command_table.h"
#include "config/config_store.h"
#include "app/main_frame.h"
#include "tests/app/app_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pellanor;

namespace {

// Catches what the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        // Qt finds the slot by the name "open", so renaming it would break the catching. The file
        // and javascript schemes are caught too: an address wrongly let through is then recorded
        // instead of reaching the desktop.
        for (const char* scheme : { "http", "https", "file", "javascript" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        // The handlers are global to the process, so they are given back for the tests that
        // follow.
        for (const char* scheme : { "http", "https", "file", "javascript" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Reads the run mode back from the settings file itself.
int RunModeOnDisk()
{
    // A second store opened on the same path reads what was written, not the value held in memory
    // behind the Cfg_ functions.
    ConfigStore store;
    store.Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    return store.GetInt(ConfigKey::RunMode);
}

} // namespace

// Checks the box's texts, then that choosing a run mode writes it to disk without waiting for the
// box to close.
void AboutTest::aboutBoxStoresTheRunModeAtOnce()
{
    // Starting at 0 gives the Down key below a change to make, from entry 0 to entry 1.
    Cfg_SetRunMode(0);
    CAboutDlg dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Pellanor"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("idc_1"))->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("idc_1281"))->text(), QStringLiteral("Run mode"));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("idc_1244"))->isHidden());
    const QString version = dialog.findChild<QLabel*>(QStringLiteral("idc_1210"))->text();
    // Four digits, two pairs after slashes, then four pairs after dots, as in
    // VER:0000/00/00.00.00.00.00; the anchors allow nothing around it.
    QVERIFY2(QRegularExpression(QStringLiteral("^VER:\\d{4}/\\d\\d/\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d$"))
                 .match(version)
                 .hasMatch(),
        qPrintable(version));
    auto* runMode = dialog.findChild<QComboBox*>(QStringLiteral("idc_1030"));
    QCOMPARE(runMode->count(), 2);
    QCOMPARE(runMode->itemText(0), QStringLiteral("Normal mode"));
    QCOMPARE(runMode->currentIndex(), 0);

    // Chosen with the keyboard, then the box closed with its close button.
    runMode->setFocus();
    QTest::keyClick(runMode, Qt::Key_Down);
    QCOMPARE(runMode->currentIndex(), 1);
    // Read while the box is still open, which proves that the choice itself stores the mode.
    QCOMPARE(RunModeOnDisk(), 1);
    dialog.close();
    // Closing counts as a rejection, yet the mode stays at 1: rejecting does not take the choice
    // back.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(RunModeOnDisk(), 1);
    // The setting is shared by the tests, so each one that changes it puts 0 back.
    Cfg_SetRunMode(0);
}

void AboutTest::storedRunModeOutOfRangeShowsNoSelection()
{
    // The list has entries 0 and 1, so 2 is the first value past its end.
    Cfg_SetRunMode(2);
    {
        CAboutDlg dialog;
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("idc_1030"))->currentIndex(), -1);
    }
    // Showing no selection must not overwrite the stored value, even once the box has been
    // destroyed.
    QCOMPARE(Cfg_GetRunMode(), 2);
    Cfg_SetRunMode(0);
}

void AboutTest::aboutCommandRunsTheBox()
{
    ShellFixture shell(QStringLiteral("Chinese"));
    QString title;
    // Queued before the command is triggered, because the modal box blocks trigger until it
    // closes. The timer fires inside the box's own event loop, notes the title and presses OK.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* about = qobject_cast<CAboutDlg*>(modal)) {
            title = about->windowTitle();
            about->findChild<QPushButton*>(QStringLiteral("idc_1"))->click();
        }
    });
    shell.frame->Action(cmd::AboutButton)->trigger();
    // The title stays empty if no About box was the active modal window, so this also proves that
    // the command opened it.
    QCOMPARE(title, QStringLiteral("关于 Pellanor"));
}

void AboutTest::helpOpensThePagesBesideTheProgram()
{
    UrlCatcher catcher;
    ScriptedPrompts prompts;
    SetUiPrompts(&prompts);
    QTemporaryDir program;
    // The folder is still empty: nothing may be opened, and one message naming Help is expected.
    OpenHelpFile(program.path());
    QCOMPARE(catcher.opened.size(), 0);
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.shown[0].contains(QStringLiteral("Help")));

    QVERIFY(QDir(program.path()).mkdir(QStringLiteral("Help")));
    // An empty page is enough, as the test looks at the address opened and not at the content.
    QFile page(program.filePath(QStringLiteral("Help/index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    OpenHelpFile(program.path());
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl::fromLocalFile(page.fileName()) });
    // Still the one message from the first call, so the successful call showed none.
    QCOMPARE(prompts.shown.size(), 1);
    SetUiPrompts(nullptr);
}

void AboutTest::videoOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://video.example.org/pellanor?list=1") << true;
    QTest::newRow("http") << QStringLiteral("http://video.example.org/pellanor") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    // The scheme is accepted but the host is empty, so a check of the scheme alone would not pass
    // this row.
    QTest::newRow("no host") << QStringLiteral("https:///path") << false;
    // Without a scheme the text is a relative address, although it looks like a web site.
    QTest::newRow("relative") << QStringLiteral("video.example.org/pellanor") << false;
    QTest::newRow("empty") << QString() << false;
}

void AboutTest::videoOpensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // The temporary settings object is destroyed at the end of the statement, which writes the
    // address out before the command runs.
    QSettings(MainWindowSettingsOrganization(), QStringLiteral("Pellanor"))
        .setValue(QStringLiteral("VideoAddress"), address);
    UrlCatcher catcher;
    ShellFixture shell;
    shell.app->RunCommand(cmd::Video);
    QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(catcher.opened[0], QUrl(address));
    // A refused address gives exactly one message and an opened one gives none, so a refusal is
    // never silent.
    QCOMPARE(shell.prompts.shown.size(), opens ? 0 : 1);
}

#include "about_test.moc"
