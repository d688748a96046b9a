#include "app/signal_close.h"

#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace pellanor {

namespace {

bool g_ended = false;
// True while a termination request closes windows: what they ask (a save
// question, a file chooser after Yes) runs in a loop inside that close.
bool g_closingOnRequest = false;
// How often the close waits 10 ms for the loops of closed dialogs to return.
constexpr int kUnwindTries = 100;

// Every event loop returns, and any the start-up would still run returns at
// once: the program ends instead of going on without a window.
void EndProgram()
{
    g_ended = true;
    QCoreApplication::exit(0);
}

void EndAsCloseButtonWould(const QPointer<QWidget>& mainWindow, int triesLeft)
{
    // The request before is still asking: the question up returns as
    // Cancel, nothing is saved and the program ends.
    if (g_closingOnRequest) {
        EndProgram();
        return;
    }
    const QScopedValueRollback closing(g_closingOnRequest, true);
    while (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            return;
    }
    // A dialog closed here leaves its own event loop only after this call.
    // What its caller does then (a print job's keyboard question handing
    // back its answer, so that the job can end) comes first: the window is
    // closed from the loop outside. A loop that does not return is not
    // waited for long.
    if (QThread::currentThread()->loopLevel() > 1 && triesLeft > 0) {
        QTimer::singleShot(10, qApp, [mainWindow, triesLeft] { EndAsCloseButtonWould(mainWindow, triesLeft - 1); });
        return;
    }
    if (!mainWindow || !mainWindow->close())
        return;
    EndProgram();
}

} // namespace

void EndOnTerminationRequest(QWidget* mainWindow)
{
    EndAsCloseButtonWould(mainWindow, kUnwindTries);
}

#ifdef Q_OS_UNIX
namespace {

int g_signalSocket[2] = { -1, -1 };

// Only writes one byte: the rest runs in the event loop.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[0], &byte, 1);
}

} // namespace

void CloseOnTerminationSignals(QWidget* mainWindow)
{
    if (g_signalSocket[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [window = QPointer<QWidget>(mainWindow)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_signalSocket[1], &byte, 1);
        EndOnTerminationRequest(window);
    });
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}

void IgnoreFileSizeLimitSignal()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

bool EndedOnTerminationSignal()
{
    return g_ended;
}
#else
void CloseOnTerminationSignals(QWidget*) { }

void IgnoreFileSizeLimitSignal() { }

bool EndedOnTerminationSignal()
{
    return false;
}
#endif

} // namespace pellanor
