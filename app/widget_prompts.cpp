#include "app/widget_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace pellanor {

namespace {

QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

void WidgetPrompts::ShowMessage(const QString& text)
{
    QMessageBox::information(DialogParent(), QStringLiteral("Pellanor"), text);
}

bool WidgetPrompts::AskYesNo(const QString& text, const QString& caption)
{
    return QMessageBox::question(DialogParent(), caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

UiPrompts::Answer WidgetPrompts::AskYesNoCancel(const QString& text, const QString& caption)
{
    switch (QMessageBox::question(
        DialogParent(), caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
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
