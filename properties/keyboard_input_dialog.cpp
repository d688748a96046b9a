/*
 * Asks the user for values before printing and hands them back to a caller that may be on another
 * thread. RunQuestion moves the whole question onto the user-interface thread and blocks the
 * caller until its answer arrives. AskUntilStopped copies the items into a dialog, whose form
 * makes one edit per item in the same order. Confirming reads the edits back into the dialog's own
 * copy, and the caller's items are overwritten only after that. A stop raised elsewhere closes the
 * dialog and counts as a cancel.
 */
#include "properties/keyboard_input_dialog.h"

#include "platform/vocabra/vocabra.h"
#include "properties/data_source_kind_pages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <future>
#include <memory>

using namespace pellanor;

namespace {

constexpr int kCancelId = 10012;
constexpr int kContentMax = 1023;

} // namespace

CDlgChildPrintTip::CDlgChildPrintTip(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CDlgChildPrintTip::BuildRows(const std::vector<KeyboardInputItem>& items)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(10, 10, 10, 10);
    // The old edits belong to the previous form widget, which setWidget below deletes, so their
    // pointers are dropped first.
    m_edits.clear();
    for (const KeyboardInputItem& item : items) {
        layout->addWidget(new QLabel(item.prompt, body));
        // The id follows the item's position: 10031 for the first edit, 10032 for the second.
        auto* edit = WithId(new QLineEdit(body), 10031 + static_cast<int>(m_edits.size()));
        // Set before the text, so that a longer value is cut to 1023 characters when it is filled
        // in.
        edit->setMaxLength(kContentMax);
        edit->setText(item.content);
        edit->selectAll();
        // Enter in any edit confirms at once.
        connect(edit, &QLineEdit::returnPressed, this, &CDlgChildPrintTip::entered);
        layout->addWidget(edit);
        layout->addSpacing(24);
        m_edits.push_back(edit);
    }
    layout->addStretch(1);
    setWidget(body);
    if (!m_edits.empty())
        m_edits.back()->setFocus();
}

std::vector<QString> CDlgChildPrintTip::ReadBack() const
{
    std::vector<QString> texts;
    for (const QLineEdit* edit : m_edits)
        texts.push_back(edit->text().left(kContentMax));
    return texts;
}

CDlgInputKeyboardData::CDlgInputKeyboardData(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Lang_Text(kTextKeyboardTitle));
    auto* layout = new QVBoxLayout(this);
    m_form = WithId(new CDlgChildPrintTip(this), 1004);
    m_form->setMinimumSize(440, 300);
    layout->addWidget(m_form, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_print = WithId(new QPushButton(Lang_Text(kTextKeyboardPrint), this), 1240);
    m_print->setDefault(true);
    auto* cancel = WithId(new QPushButton(Lang_Text(kCancelId), this), 2);
    // Without this, cancel would become the default button whenever it has the focus.
    cancel->setAutoDefault(false);
    buttons->addWidget(m_print);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, &CDlgInputKeyboardData::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgInputKeyboardData::reject);
    connect(m_form, &CDlgChildPrintTip::entered, this, &CDlgInputKeyboardData::accept);
}

void CDlgInputKeyboardData::SetItems(const std::vector<KeyboardInputItem>& items)
{
    m_items = items;
    m_form->BuildRows(m_items);
}

// The print button and Enter both end here; reject() leaves m_items as SetItems copied them.
void CDlgInputKeyboardData::accept()
{
    const std::vector<QString> texts = m_form->ReadBack();
    for (std::size_t i = 0; i < texts.size() && i < m_items.size(); ++i)
        m_items[i].content = texts[i];
    QDialog::accept();
}

namespace {

class DialogPrompt final : public KeyboardInputPrompt {
public:
    bool Ask(std::vector<KeyboardInputItem>& items) override
    {
        // No other code holds this stop, so only the user can end the question.
        KeyboardQuestionStop never;
        return AskUntilStopped(items, never);
    }

    bool AskUntilStopped(std::vector<KeyboardInputItem>& items, KeyboardQuestionStop& stop) override
    {
        CDlgInputKeyboardData dialog;
        dialog.SetItems(items);
        // The stop may come from any thread: the dialog closes on its own.
        const QPointer<CDlgInputKeyboardData> open(&dialog);
        // A false result means the dialog is not opened at all. A stop that arrives before exec()
        // is not lost: the queued reject waits until the dialog's event loop runs it.
        const bool watching = stop.WhileOpen([open] {
            QMetaObject::invokeMethod(
                qApp,
                [open] {
                    if (open)
                        open->reject();
                },
                Qt::QueuedConnection);
        });
        const bool confirmed = watching && dialog.exec() == QDialog::Accepted;
        // Replaces the callback with an empty one before the dialog is destroyed; a reject still
        // queued then finds the QPointer null.
        stop.WhileOpen({});
        if (!confirmed)
            return false;
        items = dialog.Items();
        return true;
    }

    int RunQuestion(const std::function<int()>& question) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        // Queuing to the own thread and then waiting would block forever, so the question runs
        // directly here.
        if (!app || QThread::currentThread() == app->thread())
            return question();
        // The caller (the print thread) waits, holding nothing, while the
        // user-interface thread asks, writes and refreshes. The answer comes
        // back through a promise, which also orders everything the question
        // wrote before the caller reads it.
        auto answer = std::make_shared<std::promise<int>>();
        std::future<int> result = answer->get_future();
        // The question can be captured by reference because the caller stays in get() until it has
        // returned. The promise is shared so that it outlives set_value() even if the caller wakes
        // first.
        QMetaObject::invokeMethod(
            app, [answer, &question] { answer->set_value(question()); }, Qt::QueuedConnection);
        return result.get();
    }
};

DialogPrompt g_dialogPrompt;

} // namespace

void InstallKeyboardInputDialog(bool install)
{
    SetKeyboardInputPrompt(install ? &g_dialogPrompt : nullptr);
}
