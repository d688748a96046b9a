// Start-up in this process: the language and version tables, the first
// document, a missing Portlinq and the single-instance lock.
#include "tests/app/app_tests.h"

#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/usb_printers.h"
#include "app/child_frame.h"
#include "config/config_store.h"
#include "app/main_frame.h"
#include "app/app_texts.h"
#include "app/single_instance.h"
#include "app/skelvane_app.h"
#include "tests/app/app_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace pellanor;

namespace {

// An application object started as the program starts, with recording work
// areas, scripted prompts, a welcome dialog that answers welcomeAnswer and a
// program folder without Portlinq.
struct StartedApp {
    explicit StartedApp(int welcomeAnswer)
    {
        CallLog().clear();
        SetUiPrompts(&prompts);
        app = std::make_unique<CSkelvaneApp>();
        app->SetWorkAreaFactory([](QWidget* parent) { return new RecordingWorkArea(parent); });
        app->SetProgramFolder(emptyFolder.path());
        app->SetFirstStartDialogRunner([this, welcomeAnswer] {
            ++welcomeRuns;
            return welcomeAnswer;
        });
        app->DialogHooks().openLabel = [this](QString&, int&) {
            ++openDialogRuns;
            return false;
        };
    }
    ~StartedApp()
    {
        app->ExitInstance();
        app.reset();
        SetUiPrompts(nullptr);
    }

    QTemporaryDir emptyFolder;
    ScriptedPrompts prompts;
    std::unique_ptr<CSkelvaneApp> app;
    int welcomeRuns = 0;
    int openDialogRuns = 0;
};

} // namespace

void StartupTest::cleanup()
{
    // Start-up's end closes the settings the other tests use.
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    Cfg_SetLastOpenFile(QString());
    Lang_LoadLanguage(QStringLiteral("English"));
}

void StartupTest::languageFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("China") << "zh_CN"
                           << "Chinese";
    QTest::newRow("Taiwan") << "zh_TW"
                            << "English";
    QTest::newRow("Hong Kong") << "zh_HK"
                               << "English";
    QTest::newRow("Singapore") << "zh_SG"
                               << "English";
    QTest::newRow("United States") << "en_US"
                                   << "English";
    QTest::newRow("C") << "C"
                       << "English";
}

void StartupTest::languageFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QCOMPARE(LanguageForLocale(QLocale(locale)), language);
}

void StartupTest::versionCodes_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("code");
    QTest::newRow("9x below 10") << 1 << 4 << 0 << 1;
    QTest::newRow("9x 10") << 1 << 4 << 10 << 2;
    QTest::newRow("9x above 10") << 1 << 4 << 90 << 3;
    QTest::newRow("NT 3") << 2 << 3 << 51 << 4;
    QTest::newRow("NT 4") << 2 << 4 << 0 << 5;
    QTest::newRow("NT 5.0") << 2 << 5 << 0 << 6;
    QTest::newRow("NT 5.1") << 2 << 5 << 1 << 7;
    QTest::newRow("NT 5.2") << 2 << 5 << 2 << 12;
    QTest::newRow("CE") << 3 << 5 << 0 << 8;
    QTest::newRow("other platform") << 7 << 1 << 0 << 9;
    QTest::newRow("6.0") << 2 << 6 << 0 << 10;
    QTest::newRow("6.1") << 2 << 6 << 1 << 11;
    QTest::newRow("6.2") << 2 << 6 << 2 << 13;
    QTest::newRow("6.3") << 2 << 6 << 3 << 14;
    QTest::newRow("10.0") << 2 << 10 << 0 << 15;
    QTest::newRow("10.0 on another platform") << 7 << 10 << 0 << 15;
    QTest::newRow("NT 6.4") << 2 << 6 << 4 << 0;
    QTest::newRow("NT 10.1") << 2 << 10 << 1 << 0;
}

void StartupTest::versionCodes()
{
    QFETCH(int, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, code);
    QCOMPARE(GetOsVersionCode(platform, major, minor), code);
    // This system counts as the newest row, so the language step runs.
    QCOMPARE(GetOsVersionCode(), 15);
}

void StartupTest::firstDocument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lastFile");
    QTest::addColumn<int>("welcomeAnswer");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("welcomeRuns");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");

    const QString current = QDir::currentPath();
    QTest::newRow("argument beats the last file")
        << QStringList { "/labels/a.pvb" } << "/labels/b.pvb" << -1 << true << 0 << "/labels/a.pvb"
        << "";
    QTest::newRow("options are no file") << QStringList { "--verbose", "/labels/a.pvb" } << "" << -1 << true << 0
                                         << "/labels/a.pvb"
                                         << "";
    QTest::newRow("relative argument") << QStringList { "rel.pvx" } << "" << -1 << true << 0 << current + "/rel.pvx"
                                       << "";
    QTest::newRow("last file") << QStringList {} << "/labels/b.pvb" << -1 << true << 0 << "/labels/b.pvb"
                               << "";
    // The work area opens it and reports what it cannot read; no welcome.
    QTest::newRow("missing last file") << QStringList {} << "/no/such/c.pvb" << -1 << true << 0 << "/no/such/c.pvb"
                                       << "";
    QTest::newRow("welcome: new label") << QStringList {} << "" << 1 << true << 1 << "" << Lang_Text(40203) + "1";
    QTest::newRow("welcome: open") << QStringList {} << "" << 2 << true << 1 << ""
                                   << "";
    QTest::newRow("welcome: template") << QStringList {} << "" << 3 << true << 1 << ""
                                       << Lang_Text(pellanor::kTextNewTemplateTitle).arg(1);
    QTest::newRow("welcome: quit") << QStringList {} << "" << 0 << false << 1 << ""
                                   << "";
    QTest::newRow("welcome: Esc, Enter or close box") << QStringList {} << "" << -1 << false << 1 << ""
                                                      << "";
}

void StartupTest::firstDocument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, lastFile);
    QFETCH(int, welcomeAnswer);
    QFETCH(bool, runs);
    QFETCH(int, welcomeRuns);
    QFETCH(QString, opened);
    QFETCH(QString, title);

    Cfg_SetLastOpenFile(lastFile);
    StartedApp started(welcomeAnswer);
    const CSkelvaneApp::StartResult result = started.app->InitInstance(arguments);
    QCOMPARE(result, runs ? CSkelvaneApp::StartResult::Run : CSkelvaneApp::StartResult::Quit);
    QCOMPARE(started.welcomeRuns, welcomeRuns);
    CMainFrame* frame = started.app->MainFrame();
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    QVERIFY(frame->windowState() & Qt::WindowMaximized);

    const QStringList opens = CallLog().filter(QStringLiteral("OpenLabelFile"));
    if (opened.isEmpty()) {
        QVERIFY2(opens.isEmpty(), qPrintable(opens.join(u' ')));
    } else {
        QCOMPARE(opens, QStringList { QStringLiteral(":OpenLabelFile(%1,0)").arg(opened) });
        QCOMPARE(frame->Children().size(), 1);
    }
    QCOMPARE(started.openDialogRuns, welcomeAnswer == 2 ? 1 : 0);
    if (!title.isEmpty()) {
        QCOMPARE(frame->Children().size(), 1);
        QCOMPARE(static_cast<RecordingWorkArea*>(frame->Children().first()->WorkArea())->title, title);
    }
    if (!runs)
        QVERIFY(frame->Children().isEmpty());
}

// The last opened file is forgotten while a start opens it; the open
// records it again once it has opened (the work area does, which this
// recording one does not). A start ended before that, as when a file takes
// too long to open, does not open it again: the next start offers the
// welcome dialog.
void StartupTest::aLastFileNotOpenedToTheEndIsNotReopened()
{
    Cfg_SetLastOpenFile(QStringLiteral("/labels/slow.pvb"));
    {
        StartedApp started(-1);
        QCOMPARE(started.app->InitInstance({}), CSkelvaneApp::StartResult::Run);
        QCOMPARE(CallLog().filter(QStringLiteral("OpenLabelFile")),
            QStringList { QStringLiteral(":OpenLabelFile(/labels/slow.pvb,0)") });
    }
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    QStringList lastFiles;
    Cfg_GetLastOpenFile(&lastFiles);
    QCOMPARE(lastFiles.value(0), QString());

    StartedApp next(0);
    QCOMPARE(next.app->InitInstance({}), CSkelvaneApp::StartResult::Quit);
    QCOMPARE(next.welcomeRuns, 1);
    QVERIFY(CallLog().filter(QStringLiteral("OpenLabelFile")).isEmpty());
}

void StartupTest::missingPortlinqIsReportedOnce()
{
    Cfg_SetLastOpenFile(QStringLiteral("/labels/b.pvb"));
    StartedApp started(-1);
    QCOMPARE(started.app->InitInstance({}), CSkelvaneApp::StartResult::Run);
    QCOMPARE(started.prompts.shown, QStringList { Lang_Text(kTextPortlinqLoadFailed) });
    QVERIFY(!g_PortlinqEntryPoints.QVZ_FindActiveUsb);
    CMainFrame* frame = started.app->MainFrame();
    QVERIFY(frame->isVisible());
    QVERIFY(frame->windowState() & Qt::WindowMaximized);
    // No watch runs, so no report ever comes.
    QVERIFY(!frame->StartUsbWatch());
    QTest::qWait(300);
    QVERIFY(CallLog().filter(QStringLiteral("Printers")).isEmpty());
    // The font boxes were filled: the faces, then the printer's fonts; the
    // standard sizes.
    QVERIFY(frame->FontNameCombo()->count() > static_cast<int>(started.app->BitmapFonts().size()));
    QCOMPARE(frame->FontNameCombo()->itemText(frame->FontNameCombo()->count() - 1),
        started.app->BitmapFonts().back().displayName);
    QCOMPARE(frame->FontSizeCombo()->count(), 20);
}

void StartupTest::discoveryReportsReachTheWorkArea()
{
#ifdef STUB_PORTLINQ_DIR
    Cfg_SetLastOpenFile(QStringLiteral("/labels/b.pvb"));
    StartedApp started(-1);
    started.app->SetProgramFolder(QStringLiteral(STUB_PORTLINQ_DIR));
    QCOMPARE(started.app->InitInstance({}), CSkelvaneApp::StartResult::Run);
    QVERIFY(started.prompts.shown.isEmpty());
    // The stand-in reports two printers, then none, from its own thread; the
    // work area hears of the newest report at least.
    QTRY_VERIFY(CallLog().contains(QStringLiteral(":Printers(0:)")));
    QCOMPARE(CallLog().filter(QStringLiteral("Printers")).last(), QStringLiteral(":Printers(0:)"));
    QCOMPARE(g_UsbPrinters.GetSize(), 0);
    started.app->ExitInstance();
    // Nothing comes after the end.
    const qsizetype calls = CallLog().size();
    QTest::qWait(100);
    QCOMPARE(CallLog().size(), calls);
#else
    QSKIP("no stand-in Portlinq in this build");
#endif
}

// The desktop's cache tools, here stand-ins that note their start and then
// wait to be released, do not hold up the window: they start once the
// event loop runs, and the start-up does not wait for them to end.
void StartupTest::cacheToolsDoNotHoldUpTheWindow()
{
    QTemporaryDir tools;
    QTemporaryDir dataHome;
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "name=$(basename \"$0\")\n"
                                          "echo \"$1\" > \"%1/$name.started\"\n"
                                          "i=0\n"
                                          "while [ ! -e \"%1/release\" ] && [ $i -lt 100 ]; do\n"
                                          "  sleep 0.1; i=$((i + 1))\n"
                                          "done\n"
                                          "touch \"%1/$name.done\"\n")
                               .arg(tools.path());
    const QStringList names { QStringLiteral("update-mime-database"), QStringLiteral("update-desktop-database") };
    for (const QString& name : names) {
        QFile tool(tools.filePath(name));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(script.toUtf8());
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    qputenv("PATH", tools.path().toLocal8Bit() + ':' + path);
    // New data folders: the file types are written there, so the caches are
    // out of date.
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        QFile(tools.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly);
        qputenv("PATH", path);
        qputenv("XDG_DATA_HOME", data);
    });
    const auto marker = [&](const QString& name, const char* what) {
        return tools.filePath(name + QLatin1Char('.') + QLatin1String(what));
    };

    Cfg_SetLastOpenFile(QStringLiteral("/labels/a.pvb"));
    StartedApp started(-1);
    QCOMPARE(started.app->InitInstance({}), CSkelvaneApp::StartResult::Run);
    QVERIFY(started.app->MainFrame()->isVisible());
    for (const QString& name : names) {
        QVERIFY2(!QFile::exists(marker(name, "done")), qPrintable(name));
        QVERIFY2(!QFile::exists(marker(name, "started")), qPrintable(name));
    }
    // Generous bounds, only against a hang.
    for (const QString& name : names)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(name, "started")), 10000);
    const auto folderOf = [&](const QString& name) {
        QFile started(marker(name, "started"));
        return started.open(QIODevice::ReadOnly) ? QString::fromUtf8(started.readAll()).trimmed() : QString();
    };
    QCOMPARE(folderOf(names[0]), dataHome.path() + QStringLiteral("/mime"));
    QCOMPARE(folderOf(names[1]), dataHome.path() + QStringLiteral("/applications"));
    QVERIFY(QFile(tools.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly));
    for (const QString& name : names)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(name, "done")), 10000);
}

void StartupTest::lockIsHeldUntilGivenBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("com.gorvath.skelvane"));
    SingleInstanceLock first;
    SingleInstanceLock second;
    QVERIFY(first.TryLock(path));
    QVERIFY(!second.TryLock(path));
    first.Unlock();
    QVERIFY(second.TryLock(path));

    // A start while this process holds the program's lock ends at once.
    SingleInstanceLock running;
    QVERIFY(running.TryLock(SingleInstanceLockPath()));
    StartedApp started(1);
    QCOMPARE(started.app->InitInstance({}), CSkelvaneApp::StartResult::Failed);
    QVERIFY(!started.app->MainFrame());
    QCOMPARE(started.welcomeRuns, 0);
    QVERIFY(started.prompts.shown.isEmpty());
}

// Lock files left behind, whatever they hold, do not block a start once
// their owner is gone: cut short before anything was written, damaged, from
// a process that has ended, naming a process id that is in use again (this
// one), or written on a host of another name (a container's).
void StartupTest::lockWhoseOwnerIsGoneNeverBlocks()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    QVERIFY(ended.waitForFinished(10000));
    const QByteArray endedPid = QByteArray::number(ended.processId());
    const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char* name;
        QByteArray contents;
    } leftBehind[] = {
        { "empty", {} },
        { "damaged", "\x01\x02 not a lock" },
        { "ended process", endedPid + '\n' + ownName + '\n' + host + '\n' },
        { "process id in use again", ownPid + '\n' + ownName + '\n' + host + '\n' },
        { "another host name", ownPid + '\n' + ownName + "\nanother-host\n" },
    };
    for (const auto& left : leftBehind) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("com.gorvath.skelvane"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(left.contents);
        file.close();
        SingleInstanceLock lock;
        QVERIFY2(lock.TryLock(path), left.name);
        SingleInstanceLock second; // and the new owner holds it
        QVERIFY2(!second.TryLock(path), left.name);
    }
}

namespace {

// Every file under the test's home folder (settings, the window's QSettings,
// the program's data) -> its bytes; the single-instance lock is no setting.
QMap<QString, QByteArray> SettingFiles()
{
    QMap<QString, QByteArray> files;
    const QString home = QString::fromLocal8Bit(qgetenv("PELLANOR_HOME"));
    QDirIterator entries(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (QFileInfo(path).fileName() == QFileInfo(SingleInstanceLockPath()).fileName())
            continue;
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return files;
}

} // namespace

// A start that finds the program running ends at the lock and changes no
// setting of the running program: its saved workspace, look, last file and
// settings file stay byte for byte. A normal end keeps the workspace too.
void StartupTest::aStartThatFindsTheProgramRunningChangesNoSetting()
{
    const auto windowSettings = [] { return QSettings(MainWindowSettingsOrganization(), QStringLiteral("Pellanor")); };
    const auto saveWorkspace = [&] {
        QSettings settings = windowSettings();
        settings.setValue(QStringLiteral("MainWindow/State"), QByteArray("saved state"));
        settings.setValue(QStringLiteral("MainWindow/ToolBars"), QByteArray("saved bars"));
        settings.setValue(QStringLiteral("ApplicationLook"), 215);
    };
    const auto cleanUp = qScopeGuard([&] {
        windowSettings().remove(QStringLiteral("ApplicationLook"));
        ClearWorkspaceState();
    });

    saveWorkspace();
    {
        Cfg_SetLastOpenFile(QStringLiteral("/labels/b.pvb"));
        StartedApp started(-1);
        QCOMPARE(started.app->InitInstance({}), CSkelvaneApp::StartResult::Run);
        started.app->ExitInstance();
        QCOMPARE(windowSettings().value(QStringLiteral("MainWindow/State")).toByteArray(), QByteArray("saved state"));
    }

    saveWorkspace();
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    Cfg_SetLastOpenFile(QStringLiteral("/labels/running.pvb"));
    const QMap<QString, QByteArray> before = SettingFiles();
    QVERIFY(!before.isEmpty());
    {
        SingleInstanceLock running;
        QVERIFY(running.TryLock(SingleInstanceLockPath()));
        StartedApp started(1);
        QCOMPARE(started.app->InitInstance({}), CSkelvaneApp::StartResult::Failed);
        started.app->ExitInstance();
    }
    const QMap<QString, QByteArray> after = SettingFiles();
    QCOMPARE(after.keys(), before.keys());
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key()));
    QCOMPARE(windowSettings().value(QStringLiteral("MainWindow/ToolBars")).toByteArray(), QByteArray("saved bars"));
    QStringList lastFiles;
    Cfg_GetLastOpenFile(&lastFiles);
    QCOMPARE(lastFiles.value(0), QStringLiteral("/labels/running.pvb"));
}
