// The step runner of the driven program and the table of its paths.
#include "tests/whole/program_driver.h"

#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/label_model.h"
#include "app/command_table.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace driven {

using pellanor::theApp;

QWidget* Window(const char* objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String(objectName))
            return widget;
    }
    return nullptr;
}

// Null before the program object exists and while the active work area is of another type.
// ComponentCount and AddText use the result unchecked, so a step calls them only once
// LabelOpenAndIdle has held.
pellanor::CWorkAreaView* ActiveWorkArea()
{
    return theApp() ? dynamic_cast<pellanor::CWorkAreaView*>(theApp()->GetActiveWorkArea()) : nullptr;
}

bool LabelOpenAndIdle()
{
    const QWidget* frame = theApp() ? theApp()->MainFrame() : nullptr;
    // The window handle stays null until the native window is created, hence the test before
    // isExposed. A modal dialog makes this false, so a step waiting here also waits for the
    // dialogs of the step before to go.
    return frame && frame->isVisible() && frame->windowHandle() && frame->windowHandle()->isExposed()
        && ActiveWorkArea() && !QApplication::activeModalWidget();
}

int ComponentCount()
{
    const std::vector<pellanor::CLabelModel*> labels = ActiveWorkArea()->LabelModels();
    return labels.empty() ? 0 : labels.front()->ComponentCount();
}

void Type(CSpinEditEx* field, const QString& text)
{
    field->Edit()->selectAll();
    QTest::keyClicks(field->Edit(), text);
}

// A close that raises the save question returns only after the answer, so the answer has to come
// from a following step, as in PrintSteps.
void CloseMainWindow()
{
    theApp()->MainFrame()->close();
}

void AddText()
{
    theApp()->CommandAction(pellanor::cmd::TextTool)->trigger();
    pellanor::CLabelView* view = ActiveWorkArea()->ActiveLabelView();
    // Negating the label position of the viewport's origin gives the label's corner in the
    // viewport: if (0, 0) maps to (-20, -10), the corner is at (20, 10) and the click lands at
    // (50, 40).
    const QPoint labelCorner = -view->ClientToLabel(QPoint(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, labelCorner + QPoint(30, 30));
}

bool MessageShown()
{
    return VisibleWindowOfType<QMessageBox>() != nullptr;
}

void Answer(const char* what, QMessageBox::StandardButton button)
{
    QMessageBox* box = VisibleWindowOfType<QMessageBox>();
    std::printf("%s: %s\n", what, qPrintable(box->text()));
    // Flushed at once because a failing run ends through _Exit, which drops whatever is still
    // buffered.
    std::fflush(stdout);
    QTest::mouseClick(box->button(button), Qt::LeftButton);
}

void Say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

QString DriveFile()
{
    return QString::fromLocal8Bit(qgetenv("PELLANOR_DRIVE_FILE"));
}

void EnterFileName(const QString& path)
{
    auto* chooser = VisibleWindowOfType<QFileDialog>();
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setFocus();
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

namespace {

class Driver : public QObject {
public:
    // The 120 seconds are set once and cover the whole path; a step that becomes ready does not
    // restart them.
    explicit Driver(std::vector<Step> steps) : m_steps(std::move(steps)), m_deadline(QDeadlineTimer(120000))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(50);
    }

private:
    void Poll()
    {
        // Reached once the last step has been handed over, and from the first tick for a path
        // without steps, such as the one StartupSteps returns.
        if (m_next >= m_steps.size())
            return;
        Step& step = m_steps[m_next];
        // The condition is evaluated on every tick until it holds, so one with side effects, such
        // as JobEndedOrMessage answering the keyboard question, may act several times within one
        // step.
        if (!step.ready()) {
            // A message no step waits for ends the run with its text.
            if (QMessageBox* box = VisibleWindowOfType<QMessageBox>())
                Fail(step.name, box->text());
            if (m_deadline.hasExpired())
                Fail(step.name, QStringLiteral("timed out"));
            return;
        }
        Shoot(step.name);
        // Advanced before the action runs: ticks inside a modal loop the action opens must test
        // the following step, not start this one again.
        ++m_next;
        // An action may open a modal window; it runs from its own timer so
        // that this one keeps polling inside the window's event loop.
        QTimer::singleShot(0, this, step.act);
    }

    // With PELLANOR_DRIVE_SHOTS set: the whole screen as the step finds it,
    // "<prefix>-<nn>-<step>.png" (the prefix is the variable's value).
    void Shoot(const char* stepName) const
    {
        const QString prefix = QString::fromLocal8Bit(qgetenv("PELLANOR_DRIVE_SHOTS"));
        if (prefix.isEmpty())
            return;
        // What the step waited for is drawn before the screen is taken.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                widget->repaint();
        }
        QCoreApplication::processEvents();
        const QString name = QString::fromLatin1(stepName).replace(u' ', u'-');
        // The number comes from m_next before Poll advances it, so with prefix "run" the first
        // step "label open" gives "run-01-label-open.png".
        const QString path = QStringLiteral("%1-%2-%3.png").arg(prefix).arg(m_next + 1, 2, 10, QChar(u'0')).arg(name);
        if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
            std::fprintf(stderr, "driver: cannot write %s\n", qPrintable(path));
    }

    // Ends the process on the spot, even from inside a nested modal loop, without running
    // destructors or exit handlers. The visible windows are listed to show what was up instead of
    // the awaited one.
    [[noreturn]] static void Fail(const char* step, const QString& why)
    {
        std::fprintf(stderr, "driver: step \"%s\" failed: %s\n", step, qPrintable(why));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                std::fprintf(stderr, "  visible: %s \"%s\"\n", widget->metaObject()->className(),
                    qPrintable(widget->objectName()));
        }
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_poll;
    QDeadlineTimer m_deadline;
};

// PELLANOR_DRIVE's value -> its steps.
const struct {
    const char* name;
    // Kept as a function and called only for the chosen path, since building some paths already
    // starts something: StartupSteps creates its watch object.
    Path (*steps)();
} kPaths[] = {
    { "new", NewLabelSteps },
    { "check", CheckSteps },
    { "unopenable", UnopenableSteps },
    { "quit-modified", QuitModifiedSteps },
    { "close-key", CloseKeySteps },
    { "failed-opens", FailedOpensSteps },
    { "damaged-open", DamagedOpenSteps },
    { "startup", StartupSteps },
    { "terminate", TerminateSteps },
    { "terminate-loading", TerminateLoadingSteps },
    { "close-box-loading", CloseBoxLoadingSteps },
    { "save-too-large", SaveTooLargeSteps },
    { "terminate-twice", TerminateTwiceSteps },
    { "print", PrintSteps },
    { "design", DesignSteps },
    { "dump", DumpSteps },
    { "rfid", RfidSteps },
    { "unread-source", UnreadSourceSteps },
};

// With PELLANOR_DRIVE unset or naming no known path, no driver is created and the program runs as
// usual.
void StartDriver()
{
    const QByteArray path = qgetenv("PELLANOR_DRIVE");
    for (const auto& known : kPaths) {
        if (path == known.name) {
            // Has no parent and is never deleted; it polls until the process ends.
            new Driver(known.steps());
            return;
        }
    }
}

} // namespace
} // namespace driven

namespace {
void StartDriven()
{
    driven::StartDriver();
}
} // namespace

// Qt calls this while the application object is being constructed, before the main window exists,
// which is why the helpers allow for a null theApp(). The macro builds an identifier from the
// function's name, so it needs the unqualified StartDriven.
Q_COREAPP_STARTUP_FUNCTION(StartDriven)
