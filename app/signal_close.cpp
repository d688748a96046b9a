#include "app/signal_close.h"

#include "model/ui_prompts.h"
#include "app/widget_prompts.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#endif
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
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
    SetProgramEndRequested(true);
    while (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal) {
            SetProgramEndRequested(false);
            return;
        }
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
    if (!mainWindow || !mainWindow->close()) {
        SetProgramEndRequested(false);
        return;
    }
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

#if QT_CONFIG(xcb)
namespace {

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Hears the window manager's close request for the main window (its close
// box, WM_DELETE_WINDOW) while long work runs under its progress dialog: Qt
// drops a close that a modal window blocks, so it is caught here, before
// Qt sees it, and taken as a request to end the program.
class CloseBoxDuringLongWork final : public QObject, public QAbstractNativeEventFilter {
public:
    CloseBoxDuringLongWork(QWidget* mainWindow, xcb_connection_t* connection)
        : QObject(mainWindow),
          m_mainWindow(mainWindow),
          m_protocols(InternAtom(connection, "WM_PROTOCOLS")),
          m_deleteWindow(InternAtom(connection, "WM_DELETE_WINDOW"))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~CloseBoxDuringLongWork() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !m_mainWindow || !WidgetPrompts::LongWorkRunning())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow
            || client->window != m_mainWindow->internalWinId())
            return false;
        // Not from inside the window system's event handling.
        QTimer::singleShot(0, m_mainWindow, [window = m_mainWindow] { EndOnTerminationRequest(window); });
        return true;
    }

private:
    QPointer<QWidget> m_mainWindow;
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

} // namespace

void EndOnCloseBoxDuringLongWork(QWidget* mainWindow)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        new CloseBoxDuringLongWork(mainWindow, x11->connection());
}
#else
void EndOnCloseBoxDuringLongWork(QWidget*) { }
#endif

bool EndedOnTerminationSignal()
{
    return g_ended;
}
#else
void CloseOnTerminationSignals(QWidget*) { }

void EndOnCloseBoxDuringLongWork(QWidget*) { }

void IgnoreFileSizeLimitSignal() { }

bool EndedOnTerminationSignal()
{
    return false;
}
#endif

} // namespace pellanor
