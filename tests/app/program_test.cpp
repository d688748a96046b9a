// The built program: it starts with its main window and, asked to end, closes
// it as the close button does and exits with code 0.
#include "tests/app/app_tests.h"

#include "app/signal_close.h"
#include "app/widget_prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// The program's home, settings, data and runtime folders, all in home.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PELLANOR_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environment;
}

void Start(QProcess& program, const QTemporaryDir& home)
{
    program.setProcessEnvironment(ProgramEnvironment(home));
    program.start(QStringLiteral(PELLANOR_PROGRAM), {});
}

} // namespace

void ProgramTest::startsAndEndsCleanly()
{
    QTemporaryDir home;
    QProcess program;
    Start(program, home);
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

void ProgramTest::secondStartEndsAtOnce()
{
    QTemporaryDir home;
    QProcess first;
    Start(first, home);
    QVERIFY(first.waitForStarted());
    QVERIFY(!first.waitForFinished(1500));
    QProcess second;
    Start(second, home);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
}

void ProgramTest::crashedInstanceDoesNotBlockTheNext()
{
    QTemporaryDir home;
    QProcess crashed;
    Start(crashed, home);
    QVERIFY(crashed.waitForStarted());
    QVERIFY(!crashed.waitForFinished(1500));
    crashed.kill(); // SIGKILL: the lock file stays behind
    QVERIFY(crashed.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("run/com.gorvath.skelvane"))));

    QProcess next;
    Start(next, home);
    QVERIFY(next.waitForStarted());
    QVERIFY2(!next.waitForFinished(1500), "the next start ended at once");
    next.terminate();
    QVERIFY(next.waitForFinished(10000));
    QCOMPARE(next.exitCode(), 0);
}

namespace {

// A main window that stays open when asked to close, noting whether busy
// (a dialog's loop, a load) was set then.
struct ClosingWindow : QWidget {
    bool busy = false;
    int closes = 0;
    bool closedWhileBusy = false;
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        closedWhileBusy = busy;
        event->ignore(); // the program goes on: the test ends it
    }
};

// Runs a loop standing for the program's own until the window was asked to
// close (or 20 s passed: a hang guard), calling poll every 10 ms before.
void RunUntilClosed(ClosingWindow& window, const std::function<void()>& poll = {})
{
    QEventLoop programLoop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (poll)
            poll();
        if (window.closes > 0)
            programLoop.quit();
    });
    check.start(10);
    QTimer::singleShot(20000, &programLoop, &QEventLoop::quit);
    programLoop.exec();
}

} // namespace

// A termination request while a dialog runs its own event loop inside the
// program's (a print job's keyboard question): the dialog is closed at once,
// the main window only once the dialog's loop has returned, so that what the
// dialog's caller does then (handing the job its answer) is not held up by
// the window's close, which waits for the job.
void ProgramTest::terminationClosesTheWindowOnceTheDialogsLoopHasReturned()
{
    ClosingWindow window;
    window.show();
    bool dialogClosed = false;
    QTimer::singleShot(0, &window, [&] {
        QDialog question(&window);
        question.setModal(true);
        QTimer::singleShot(0, &question, [&] { pellanor::EndOnTerminationRequest(&window); });
        window.busy = true;
        question.exec();
        window.busy = false;
        dialogClosed = true;
    });
    RunUntilClosed(window);
    QVERIFY(dialogClosed);
    QCOMPARE(window.closes, 1);
    QVERIFY(!window.closedWhileBusy);
}

// A request to end the program while a label's databases load: the load is
// cancelled, its dialog goes, and the window closes once the load has ended.
void ProgramTest::terminationCancelsALoadBeforeTheWindowCloses()
{
    ClosingWindow window;
    window.show();
    pellanor::WidgetPrompts prompts(0);
    std::atomic<bool> sawCancel { false };
    QTimer::singleShot(0, &window, [&] {
        window.busy = true;
        prompts.RunCancellable(QStringLiteral("Reading"), [&](const std::atomic<bool>& cancel) {
            while (!cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCancel = true;
        });
        window.busy = false;
    });
    bool requested = false;
    RunUntilClosed(window, [&] {
        if (!requested && qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            requested = true;
            pellanor::EndOnTerminationRequest(&window);
        }
    });
    QVERIFY(requested);
    QVERIFY(sawCancel);
    QCOMPARE(window.closes, 1);
    QVERIFY(!window.closedWhileBusy);
}
