#include "app/widget_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace pellanor {

namespace {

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

} // namespace pellanor
