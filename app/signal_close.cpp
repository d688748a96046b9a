#include "app/signal_close.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace pellanor {

#ifdef Q_OS_UNIX
namespace {

int g_signalSocket[2] = { -1, -1 };
bool g_ended = false;

// Only writes one byte: the rest runs in the event loop.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[0], &byte, 1);
}

// Ends the program as its close button would. The dialogs and messages up
// are closed first, topmost first, as their close boxes would; one that
// stays open (a question answered Cancel) keeps the program running, and so
// does a Cancel at the main window's save question.
void EndOnTerminationSignal(QWidget* mainWindow)
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            return;
    }
    if (!mainWindow || !mainWindow->close())
        return;
    // Every event loop returns, and any the start-up would still run returns
    // at once: the program ends instead of going on without a window.
    g_ended = true;
    QCoreApplication::exit(0);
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
        EndOnTerminationSignal(window);
    });
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}

bool EndedOnTerminationSignal()
{
    return g_ended;
}
#else
void CloseOnTerminationSignals(QWidget*) { }

bool EndedOnTerminationSignal()
{
    return false;
}
#endif

} // namespace pellanor
