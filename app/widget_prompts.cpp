#include "app/widget_prompts.h"

#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <thread>

namespace pellanor {

namespace {

constexpr int kTextProgressCancel = 10012;
constexpr int kTextProgressCancelling = 94523;
constexpr int kProgressDialogWidth = 360;
// How many RunCancellable calls are running, one within another.
int g_longWorkRunning = 0;

// The window a prompt goes over: the outermost window of the active one (the
// main window over any dialog of the program). A dialog may close and delete
// itself while a prompt over it runs (a print's progress dialog does when
// its job ends); a prompt that were its child would be freed under its own
// event loop. An outermost window that deletes itself on close gives no
// parent: the prompt then stands alone.
QWidget* DialogParent()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    if (window && window->testAttribute(Qt::WA_DeleteOnClose))
        return nullptr;
    return window;
}

// Runs a message box over the program's window and gives the button chosen.
// The box lives on the heap: should that window go while the box runs (a
// terminate request), it takes the box along, which then counts as the
// escape answer (NoButton).
QMessageBox::StandardButton RunMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    const QPointer<QMessageBox> box = new QMessageBox(icon, caption, text, buttons, DialogParent());
    box->setDefaultButton(defaultButton);
    const int answer = box->exec();
    if (!box)
        return QMessageBox::NoButton;
    delete box.data();
    return static_cast<QMessageBox::StandardButton>(answer);
}

// Runs a file dialog the same way: on the heap over the program's window; the
// chosen path, empty when cancelled or taken along. start is a folder or a
// file to suggest; selectedFilter, when given, is the filter shown first and
// gets the one chosen.
QString RunFileDialog(QFileDialog::AcceptMode mode, const QString& caption, const QString& start, const QString& filter,
    QString* selectedFilter = nullptr, QFileDialog::Options options = {})
{
    const QPointer<QFileDialog> dialog = new QFileDialog(DialogParent(), caption, start, filter);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOptions(options);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    QString path;
    if (accepted) {
        path = dialog->selectedFiles().value(0);
        if (selectedFilter)
            *selectedFilter = dialog->selectedNameFilter();
    }
    delete dialog.data();
    return path;
}

} // namespace

void WidgetPrompts::ShowMessage(const QString& text)
{
    RunMessageBox(QMessageBox::Information, QStringLiteral("Pellanor"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetPrompts::ShowNotice(const QString& text, QObject* owner)
{
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Pellanor"), text, QMessageBox::Ok, qobject_cast<QWidget*>(owner));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

bool WidgetPrompts::AskYesNo(const QString& text, const QString& caption)
{
    return RunMessageBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

UiPrompts::Answer WidgetPrompts::AskYesNoCancel(const QString& text, const QString& caption)
{
    switch (RunMessageBox(QMessageBox::Question, caption, text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

QString WidgetPrompts::ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter)
{
    return RunFileDialog(QFileDialog::AcceptOpen, caption, folder, filter);
}

QString WidgetPrompts::ChooseSaveFile(const QString& caption, const QString& suggestedPath, const QString& filter)
{
    return RunFileDialog(QFileDialog::AcceptSave, caption, suggestedPath, filter);
}

QString WidgetPrompts::ChooseSaveFileOfType(const QString& caption, const QStringList& filters, int* chosenFilter)
{
    // The caller asks about replacing a file once it has added the extension.
    QString selected = filters.value(0);
    const QString path = RunFileDialog(QFileDialog::AcceptSave, caption, {}, filters.join(QStringLiteral(";;")),
        &selected, QFileDialog::DontConfirmOverwrite);
    if (chosenFilter)
        *chosenFilter = static_cast<int>(filters.indexOf(selected));
    return path;
}

bool WidgetPrompts::LongWorkRunning()
{
    return g_longWorkRunning > 0;
}

void WidgetPrompts::RunCancellable(
    const QString& text, const std::function<void(const std::atomic<bool>& cancel)>& work)
{
    ++g_longWorkRunning;
    const auto ended = qScopeGuard([] { --g_longWorkRunning; });
    std::atomic<bool> cancel { false };
    bool done = false;
    QEventLoop loop;
    // The end of the work reaches this thread as a queued call to waiter; a
    // call still pending when waiter goes (the program ending) is dropped.
    QObject waiter;
    std::thread worker([&] {
        work(cancel);
        QMetaObject::invokeMethod(
            &waiter,
            [&] {
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });

    // At first the windows are drawn and timers and signals run, but input
    // waits: a quick reading shows no dialog and nothing can be clicked
    // under it.
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(progressDelayMs_);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    // A loop returns at once when the program is ending (every loop was told
    // to end): the work is then cancelled and only waited for.
    if (!done) {
        // On the heap, as the message boxes: a window closing under it may
        // take it along.
        const QPointer<QProgressDialog> dialog
            = new QProgressDialog(text, Lang_Text(kTextProgressCancel), 0, 0, DialogParent());
        dialog->setWindowTitle(QStringLiteral("Pellanor"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumWidth(kProgressDialogWidth);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        // Cancel keeps the dialog up, saying so, until the work has ended;
        // closing it (a request to end the program) cancels as well.
        QObject::disconnect(dialog, &QProgressDialog::canceled, dialog, &QProgressDialog::cancel);
        QObject::connect(dialog, &QProgressDialog::canceled, &loop, [&cancel, &loop, dialog] {
            cancel = true;
            dialog->setLabelText(Lang_Text(kTextProgressCancelling));
            if (auto* button = dialog->findChild<QPushButton*>())
                button->setEnabled(false);
            loop.quit();
        });
        QObject::connect(dialog, &QObject::destroyed, &loop, [&cancel, &loop] {
            cancel = true;
            loop.quit();
        });
        dialog->show();
        loop.exec();
        if (!done) {
            cancel = true;
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (dialog)
            QObject::disconnect(dialog, nullptr, &loop, nullptr);
        delete dialog.data();
    }
    if (!done)
        cancel = true; // the loops ended with the program
    worker.join();
}

} // namespace pellanor
