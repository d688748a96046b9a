// The start-up path of the driven program, for the start-up benchmark:
//
//   startup  prints "main window shown" as soon as the main window is exposed,
//            then "ready" once the program shows what comes first: the
//            welcome dialog, or the label it opened (the argument or the last
//            file) drawn in its view. It then ends as a user would: Quit on
//            the welcome dialog, or the window closed.
//
// The moments are caught on the expose events and a 1 ms poll, not on the
// step runner's coarser poll.
//
//   terminate  started with a file that does not open: once the start-up
//              message about it is up, the program is sent SIGTERM, as the
//              system does at shut-down ("terminating"). It must then end on
//              its own; one whose event loop still runs 20 s later says
//              "still running after the terminate request" and ends with 3.
//
//   terminate-loading  the same, sent once the progress dialog of the start-up
//              label's databases loading is up.
//   close-box-loading  instead of SIGTERM, the main window gets the close
//              request a window manager sends when its close box is clicked
//              ("closing"), once that progress dialog is up.
//   terminate-twice  once a label is open, adds a text and sends SIGTERM;
//                    when the save question is up ("asked: <text>"), sends
//                    SIGTERM again. The program must then end without
//                    another question; one still running 20 s later ends
//                    with 3 as above.
#include "tests/whole/program_driver.h"

#include "design/label_view.h"
#include "design/work_area_view.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace driven {

namespace {

bool Exposed(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

class StartWatch : public QObject {
public:
    StartWatch() : QObject(QCoreApplication::instance())
    {
        QCoreApplication::instance()->installEventFilter(this);
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(1);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            CheckShown();
        return false;
    }

private:
    void CheckShown()
    {
        if (m_shown || !pellanor::theApp() || !Exposed(pellanor::theApp()->MainFrame()))
            return;
        m_shown = true;
        QCoreApplication::instance()->removeEventFilter(this);
        Say("main window shown");
    }

    void Poll()
    {
        CheckShown();
        if (!m_shown)
            return;
        if (auto* welcome = qobject_cast<QDialog*>(Window("dlg_486")); Exposed(welcome)) {
            Finish();
            welcome->reject();
        } else if (LabelOpenAndIdle()) {
            for (pellanor::CLabelView* view : ActiveWorkArea()->LabelViews())
                view->WaitForFrames();
            Finish();
            CloseMainWindow();
        }
    }

    void Finish()
    {
        m_poll.stop();
        Say("ready");
    }

    QTimer m_poll;
    bool m_shown = false;
};

} // namespace

Path StartupSteps()
{
    new StartWatch;
    return {};
}

namespace {

// Ends the run with code 3 should the program still run a while after a
// terminate request.
void ExpectTheEnd()
{
    QTimer::singleShot(20000, [] {
        Say("still running after the terminate request");
        std::_Exit(3);
    });
}

void Terminate()
{
    Say("terminating");
    ::kill(::getpid(), SIGTERM);
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Sends the main window the close request a window manager sends when the
// window's close box is clicked (WM_DELETE_WINDOW), through the X server.
void ClickCloseBox()
{
    Say("closing");
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        Say("no X11 connection");
        std::_Exit(3);
    }
    const auto window = static_cast<xcb_window_t>(pellanor::theApp()->MainFrame()->winId());
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Asks the program to end (act) once the window `due` looks for is up. A
// program still running its event loop well after that was left behind: it
// says so and ends with code 3.
class TerminateWatch : public QObject {
public:
    explicit TerminateWatch(bool (*due)(), void (*act)() = Terminate)
        : QObject(QCoreApplication::instance()), m_due(due), m_act(act)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(10);
    }

private:
    void Poll()
    {
        if (!m_due())
            return;
        m_poll.stop();
        ExpectTheEnd();
        m_act();
    }

    bool (*m_due)();
    void (*m_act)();
    QTimer m_poll;
};

} // namespace

Path TerminateSteps()
{
    new TerminateWatch(MessageShown);
    return {};
}

bool DatabasesLoading()
{
    return VisibleWindowOfType<QProgressDialog>() != nullptr;
}

Path TerminateLoadingSteps()
{
    new TerminateWatch(DatabasesLoading);
    return {};
}

Path CloseBoxLoadingSteps()
{
    new TerminateWatch(DatabasesLoading, ClickCloseBox);
    return {};
}

Path TerminateTwiceSteps()
{
    auto before = std::make_shared<int>(-1);
    return {
        { "label open", LabelOpenAndIdle,
            [before] {
                *before = ComponentCount();
                AddText();
            } },
        { "text added", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; }, Terminate },
        { "save question", MessageShown,
            [] {
                std::printf("asked: %s\n", qPrintable(VisibleWindowOfType<QMessageBox>()->text()));
                std::fflush(stdout);
                ExpectTheEnd();
                Terminate();
            } },
    };
}

} // namespace driven
