#include "app/widget_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace pellanor {

namespace {

QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Runs a message box over the active window and gives the button chosen.
// The box lives on the heap: the window under it may close while it runs (a
// job ending, a timer, a terminate request) and take the box along, which
// then counts as the escape answer (NoButton).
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
    return QFileDialog::getOpenFileName(DialogParent(), caption, folder, filter);
}

QString WidgetPrompts::ChooseSaveFile(const QString& caption, const QString& suggestedPath, const QString& filter)
{
    return QFileDialog::getSaveFileName(DialogParent(), caption, suggestedPath, filter);
}

QString WidgetPrompts::ChooseSaveFileOfType(const QString& caption, const QStringList& filters, int* chosenFilter)
{
    // The caller asks about replacing a file once it has added the extension.
    QString selected = filters.value(0);
    const QString path = QFileDialog::getSaveFileName(
        DialogParent(), caption, {}, filters.join(QStringLiteral(";;")), &selected, QFileDialog::DontConfirmOverwrite);
    if (chosenFilter)
        *chosenFilter = static_cast<int>(filters.indexOf(selected));
    return path;
}

} // namespace pellanor
