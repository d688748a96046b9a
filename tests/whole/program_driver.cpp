// Linked into a test build of the program: drives its real windows with QtTest
// events along the path PELLANOR_DRIVE names, one step at a time. Each step
// waits, by polling, for the window it acts on; a step that does not come
// within the time allowed ends the program with exit code 3 and says which.
// With PELLANOR_DRIVE_SHOTS set, each step first saves the screen.
//
//   new    the welcome dialog's "new label", page setup 72 x 76 mm, a text
//          placed with the text tool, Save As the file PELLANOR_DRIVE_FILE (a
//          PVX), then the window is closed.
//   check  once a label is open: prints "opened <path> <width> <height>,
//          <n> components" and closes the window.
//   unopenable       answers the message of a file that does not open,
//                    prints "running" once the main window goes on, closes it.
//   quit-modified    adds a text, closes the window, answers the save
//                    question Cancel ("kept open" while the label stays), then
//                    closes again and answers No.
#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/label_model.h"
#include "shell/command_table.h"
#include "shell/controls/edit_ex.h"
#include "shell/controls/property_host.h"
#include "shell/controls/spin_edit_ex.h"
#include "shell/main_frame.h"
#include "shell/skelvane_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using pellanor::theApp;

struct Step {
    const char* name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// A visible top-level window of the given object name, or null.
QWidget* Window(const char* objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String(objectName))
            return widget;
    }
    return nullptr;
}

template <class W>
W* VisibleWindowOfType()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<W*>(widget); typed && typed->isVisible())
            return typed;
    }
    return nullptr;
}

pellanor::CWorkAreaView* ActiveWorkArea()
{
    return theApp() ? dynamic_cast<pellanor::CWorkAreaView*>(theApp()->GetActiveWorkArea()) : nullptr;
}

// The main window with a label open and no dialog over it.
bool LabelOpenAndIdle()
{
    const QWidget* frame = theApp() ? theApp()->MainFrame() : nullptr;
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

class Driver : public QObject {
public:
    explicit Driver(std::vector<Step> steps) : m_steps(std::move(steps)), m_deadline(QDeadlineTimer(120000))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(50);
    }

private:
    void Poll()
    {
        if (m_next >= m_steps.size())
            return;
        Step& step = m_steps[m_next];
        if (!step.ready()) {
            // A message no step waits for ends the run with its text.
            if (QMessageBox* box = VisibleWindowOfType<QMessageBox>())
                Fail(step.name, box->text());
            if (m_deadline.hasExpired())
                Fail(step.name, QStringLiteral("timed out"));
            return;
        }
        Shoot(step.name);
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
        const QString path = QStringLiteral("%1-%2-%3.png").arg(prefix).arg(m_next + 1, 2, 10, QChar(u'0')).arg(name);
        if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
            std::fprintf(stderr, "driver: cannot write %s\n", qPrintable(path));
    }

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

void CloseMainWindow()
{
    theApp()->MainFrame()->close();
}

// The text tool, then a click a little inside the label's corner.
void AddText()
{
    theApp()->CommandAction(pellanor::cmd::TextTool)->trigger();
    pellanor::CLabelView* view = ActiveWorkArea()->ActiveLabelView();
    const QPoint labelCorner = -view->ClientToLabel(QPoint(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, labelCorner + QPoint(30, 30));
}

bool MessageShown()
{
    return VisibleWindowOfType<QMessageBox>() != nullptr;
}

// Prints the message shown ("<what>: <text>") and answers it with button.
void Answer(const char* what, QMessageBox::StandardButton button)
{
    QMessageBox* box = VisibleWindowOfType<QMessageBox>();
    std::printf("%s: %s\n", what, qPrintable(box->text()));
    std::fflush(stdout);
    QTest::mouseClick(box->button(button), Qt::LeftButton);
}

void Say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

std::vector<Step> NewLabelSteps(const QString& file)
{
    return {
        { "welcome dialog", [] { return Window("dlg_486") != nullptr; },
            [] {
                QWidget* newLabel = Window("dlg_486")->findChild<QWidget*>(QStringLiteral("idc_1249"));
                QTest::mouseClick(newLabel, Qt::LeftButton);
            } },
        { "page setup", [] { return Window("idd_401") != nullptr; },
            [] {
                auto* dialog = static_cast<CPropertyHost*>(Window("idd_401"));
                Type(dialog->findChild<CSpinEditEx*>(QStringLiteral("idc_1117")), QStringLiteral("72"));
                Type(dialog->findChild<CSpinEditEx*>(QStringLiteral("idc_1118")), QStringLiteral("76"));
                QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            } },
        { "new label shown", LabelOpenAndIdle, AddText },
        { "text added", [] { return LabelOpenAndIdle() && ComponentCount() == 1; },
            [] { theApp()->CommandAction(pellanor::cmd::SaveAs)->trigger(); } },
        { "save as", [] { return VisibleWindowOfType<QFileDialog>() != nullptr; },
            [file] {
                auto* chooser = VisibleWindowOfType<QFileDialog>();
                auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // Pasted rather than typed: typing opens the name completer,
                // whose list may take the Return meant for the dialog.
                name->setFocus();
                name->setText(file);
                QTest::keyClick(name, Qt::Key_Return);
            } },
        { "label saved",
            [file] { return LabelOpenAndIdle() && QFileInfo::exists(file) && ActiveWorkArea()->Path() == file; },
            CloseMainWindow },
    };
}

std::vector<Step> CheckSteps()
{
    return {
        { "label open", LabelOpenAndIdle,
            [] {
                pellanor::CWorkAreaView* area = ActiveWorkArea();
                const std::vector<pellanor::CLabelModel*> labels = area->LabelModels();
                const pellanor::PageAttribBlock page
                    = labels.empty() ? pellanor::PageAttribBlock {} : labels.front()->PageAttrib();
                std::printf("opened %s %g %g, %d components\n", qPrintable(area->Path()), double(page.LabelSizeWidth),
                    double(page.LabelSizeHeight), ComponentCount());
                std::fflush(stdout);
                CloseMainWindow();
            } },
    };
}

// A file that cannot be opened: its message, then the program goes on.
std::vector<Step> UnopenableSteps()
{
    return {
        { "message", MessageShown, [] { Answer("message", QMessageBox::Ok); } },
        { "goes on", [] { return !MessageShown() && theApp()->MainFrame()->isVisible(); },
            [] {
                Say("running");
                CloseMainWindow();
            } },
    };
}

// A text added to the open label, then the window closed: Cancel at the save
// question keeps it open, No ends the program without saving.
std::vector<Step> QuitModifiedSteps()
{
    auto before = std::make_shared<int>(-1);
    return {
        { "label open", LabelOpenAndIdle,
            [before] {
                *before = ComponentCount();
                AddText();
            } },
        { "text added", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; }, CloseMainWindow },
        { "save question", MessageShown, [] { Answer("asked", QMessageBox::Cancel); } },
        { "kept open", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; },
            [] {
                Say("kept open");
                CloseMainWindow();
            } },
        { "asked again", MessageShown, [] { Answer("asked", QMessageBox::No); } },
    };
}

void StartDriver()
{
    const QByteArray path = qgetenv("PELLANOR_DRIVE");
    std::vector<Step> steps;
    if (path == "new")
        steps = NewLabelSteps(QString::fromLocal8Bit(qgetenv("PELLANOR_DRIVE_FILE")));
    else if (path == "check")
        steps = CheckSteps();
    else if (path == "unopenable")
        steps = UnopenableSteps();
    else if (path == "quit-modified")
        steps = QuitModifiedSteps();
    else
        return;
    new Driver(std::move(steps));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
