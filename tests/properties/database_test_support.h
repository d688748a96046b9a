#pragma once
// Shared pieces of the database window tests: recorded prompts, driving modal
// dialogs from a timer, walking the connection wizard.
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "properties/db_wizard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace dbtest {

// Messages shown and file choosers answered from a queue.
class RecordingPrompts final : public pellanor::UiPrompts {
public:
    RecordingPrompts() { pellanor::SetUiPrompts(this); }
    ~RecordingPrompts() override { pellanor::SetUiPrompts(nullptr); }
    void ShowMessage(const QString& text) override { messages.append(text); }
    QString ChooseOpenFile(const QString&, const QString&, const QString& filter) override
    {
        filters.append(filter);
        if (files.empty())
            return {};
        QString path = files.front();
        files.pop_front();
        return path;
    }

    // Runs work at once, cancelled from the start when cancelWork is set.
    void RunCancellable(const QString& text, const std::function<void(const std::atomic<bool>&)>& work) override
    {
        waits.append(text);
        const std::atomic<bool> cancel { cancelWork };
        work(cancel);
    }

    QStringList messages;
    QStringList filters;
    QStringList waits; // the texts of the work run under RunCancellable
    bool cancelWork = false;
    std::deque<QString> files;
};

// Runs action on the first modal window of type T once it is open (polled
// from the event loop that runs it).
template <class T>
void WhenModal(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(window);
        }
    });
    timer->start();
}

template <class W>
W* Find(QWidget* parent, int id)
{
    return parent->findChild<W*>(QStringLiteral("idc_%1").arg(id));
}

// Clicks a radio button or check box on its indicator (a click beyond its
// text misses it).
inline void ClickBox(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

inline void Click(QWidget* parent, int id)
{
    auto* button = Find<QAbstractButton>(parent, id);
    QVERIFY2(button, qPrintable(QStringLiteral("no control %1").arg(id)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Presses Finish and answers the name prompt with name (OK), then, when the
// prompt refuses it, with Cancel.
inline void FinishAs(pellanor::CDlgDBWizard& wizard, const QString& name)
{
    WhenModal<pellanor::CExtDbTableName>([name](pellanor::CExtDbTableName* prompt) {
        prompt->NameEdit()->setText(name);
        QTest::mouseClick(Find<QPushButton>(prompt, 1043), Qt::LeftButton);
        if (prompt->isVisible())
            prompt->reject();
    });
    QTest::mouseClick(wizard.FinishButton(), Qt::LeftButton);
}

} // namespace dbtest
