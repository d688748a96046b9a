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
#include <QProgressDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// Sends SIGTERM once the window `due` looks for is up. A program still
// running its event loop well after that was left behind: it says so and
// ends with code 3.
class TerminateWatch : public QObject {
public:
    explicit TerminateWatch(bool (*due)()) : QObject(QCoreApplication::instance()), m_due(due)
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
        Terminate();
    }

    bool (*m_due)();
    QTimer m_poll;
};

} // namespace

Path TerminateSteps()
{
    new TerminateWatch(MessageShown);
    return {};
}

Path TerminateLoadingSteps()
{
    new TerminateWatch([] { return VisibleWindowOfType<QProgressDialog>() != nullptr; });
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
