// The print-time question for keyboard sources, asked on the user-interface
// thread and from a worker thread.
#include "tests/properties/properties_tests.h"

#include "common/text/wide_field.h"
#include "model/keyboard_input.h"
#include "model/label_model.h"
#include "properties/keyboard_input_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace pellanor;

namespace {

// Checks the question that asks for keyboard values at print time: which sources it gathers, what
// accepting or cancelling does to the label, and that a worker thread may ask it. Before each test
// init makes this shared label and installs the dialog; cleanup takes the dialog away before it
// drops the label. AskKeyboardInput returns only when the question is settled, so a test first
// arms a polling timer with WhenAsked and then asks; the timer's callback types into the dialog
// and closes it.
std::unique_ptr<CLabelModel> g_keyboardLabel;

DataSource KeyboardSource(const QString& content, const QString& prompt)
{
    DataSource source(DSKIND_KEYBOARD);
    WriteWideField(source.Get<KeyboardStruct>()->Content, content);
    WriteWideField(source.Get<KeyboardStruct>()->Prompt, prompt);
    return source;
}

DataSource Screen(const QString& text)
{
    DataSource source(DSKIND_SCREEN);
    WriteWideField(source.Get<ScreenStruct>()->String, text);
    return source;
}

// The given sources replace the new text's own list, and their order is the order in which the
// content is joined: "a", "-", "b" reads as "a-b".
CComponentManager* TextWith(DataSourceList sources)
{
    CComponentManager* text = g_keyboardLabel->AddText(0, 0);
    text->GetDataSourceList() = std::move(sources);
    text->PushAttrib();
    return text;
}

QString Content(CComponentManager* m)
{
    QString content;
    m->GetContent(content);
    return content;
}

CDlgInputKeyboardData* OpenDialog()
{
    // A closed dialog can still be among the top-level widgets, so visibility is tested as well as
    // the type.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CDlgInputKeyboardData*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Acts on the question once it shows (polled, so it works whichever thread asks).
QTimer* WhenAsked(std::function<void(CDlgInputKeyboardData*)> act)
{
    // The timer has no parent and deletes itself once a dialog has shown. If no question is
    // expected, the caller must own it, as noKeyboardSourceAsksNothing does.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (CDlgInputKeyboardData* dialog = OpenDialog()) {
            // Stopped before act runs, because act may process events while it waits for the
            // focus, and another tick would then act on the same dialog again.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
    return timer;
}

// Types values into the edits, one per edit.
void Type(CDlgInputKeyboardData* dialog, const QStringList& values)
{
    const auto& edits = dialog->Form()->Edits();
    // Stops at the shorter of the two lists, so surplus edits keep their text and surplus values
    // are dropped.
    for (std::size_t i = 0; i < edits.size() && i < static_cast<std::size_t>(values.size()); ++i) {
        // With the old text selected, the typed keys replace it instead of adding to it.
        edits[i]->selectAll();
        QTest::keyClicks(edits[i], values[static_cast<qsizetype>(i)]);
    }
}

// Walks the components and then their sources, the order in which the question collects them, so
// the result can be compared with the typed values. The null test on Get skips other kinds.
QStringList KeyboardContents()
{
    QStringList contents;
    for (CComponentManager* c : g_keyboardLabel->Components())
        for (const DataSource& source : c->DataSources())
            if (const KeyboardStruct* keyboard = source.Get<KeyboardStruct>())
                contents.append(ReadWideField(keyboard->Content));
    return contents;
}

} // namespace

void KeyboardInputTest::init()
{
    g_keyboardLabel = std::make_unique<CLabelModel>();
    InstallKeyboardInputDialog(true);
}

void KeyboardInputTest::cleanup()
{
    InstallKeyboardInputDialog(false);
    g_keyboardLabel.reset();
}

void KeyboardInputTest::collectsInComponentThenSourceOrder()
{
    TextWith({ KeyboardSource("a", "first"), Screen("-"), KeyboardSource("b", "second") });
    // A component without keyboard sources stands between the two texts and must leave no gap in
    // the collected list.
    g_keyboardLabel->AddBox(0, 0);
    TextWith({ KeyboardSource("c", "third") });
    const std::vector<KeyboardInputItem> items = CollectKeyboardInput(*g_keyboardLabel);
    QCOMPARE(items.size(), std::size_t(3));
    QCOMPARE(items[0].prompt, QStringLiteral("first"));
    QCOMPARE(items[1].prompt, QStringLiteral("second"));
    QCOMPARE(items[2].prompt, QStringLiteral("third"));
    QCOMPARE(items[2].content, QStringLiteral("c"));
}

void KeyboardInputTest::answers_data()
{
    QTest::addColumn<QString>("how");
    // 1 stands for accepted and -1 for cancelled; 0, for nothing to ask, is checked in
    // noKeyboardSourceAsksNothing.
    QTest::addColumn<int>("result");
    QTest::newRow("enter in an edit") << "enter" << 1;
    QTest::newRow("print button") << "print" << 1;
    QTest::newRow("cancel button") << "cancel" << -1;
    QTest::newRow("escape") << "escape" << -1;
}

void KeyboardInputTest::answers()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    CComponentManager* first = TextWith({ KeyboardSource("a", "first"), Screen("-"), KeyboardSource("b", "second") });
    CComponentManager* second = TextWith({ KeyboardSource("c", "third") });
    // Builds the contents before the question, so the cancelled rows have a known "a-b" to find
    // unchanged afterwards.
    g_keyboardLabel->RefreshContents();
    QCOMPARE(Content(first), QStringLiteral("a-b"));
    // What the dialog showed is noted and checked after it closed: a check
    // that failed inside the timer would leave the dialog open for ever.
    bool checked = false;
    std::size_t editCount = 0;
    QString firstText, thirdSelected;
    bool focusOnThird = false;
    WhenAsked([&](CDlgInputKeyboardData* dialog) {
        const auto& edits = dialog->Form()->Edits();
        editCount = edits.size();
        // The indices below need three edits. With another number the dialog is closed at once and
        // the count is reported after the call.
        if (editCount != 3) {
            dialog->reject();
            return;
        }
        // The focus arrives with the window's activation; wait for it.
        focusOnThird = QTest::qWaitFor([&] { return QApplication::focusWidget() == edits[2]; }, 5000);
        // Both values are read before Type overwrites them. The selected "c" shows that the
        // focused edit is ready to be typed over.
        firstText = edits[0]->text();
        thirdSelected = edits[2]->selectedText();
        Type(dialog, { "x", "y", "z" });
        if (how == "enter")
            QTest::keyClick(edits[1], Qt::Key_Return);
        else if (how == "print")
            QTest::mouseClick(dialog->findChild<QPushButton*>("idc_1240"), Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(dialog->findChild<QPushButton*>("idc_2"), Qt::LeftButton);
        else
            QTest::keyClick(edits[0], Qt::Key_Escape);
        checked = true;
    });
    const int answer = AskKeyboardInput(*g_keyboardLabel);
    QCOMPARE(editCount, std::size_t(3));
    QCOMPARE(firstText, QStringLiteral("a"));
    QCOMPARE(thirdSelected, QStringLiteral("c"));
    QVERIFY(focusOnThird);
    QCOMPARE(answer, result);
    QVERIFY(checked);
    QVERIFY(!OpenDialog());
    if (result == 1) {
        // Accepting writes the values into the sources and also brings the contents up to date: no
        // refresh is called here before "x-y" is read.
        QCOMPARE(KeyboardContents(), QStringList({ "x", "y", "z" }));
        QCOMPARE(Content(first), QStringLiteral("x-y"));
        QCOMPARE(Content(second), QStringLiteral("z"));
    } else {
        QCOMPARE(KeyboardContents(), QStringList({ "a", "b", "c" }));
        QCOMPARE(Content(first), QStringLiteral("a-b"));
    }
}

void KeyboardInputTest::noKeyboardSourceAsksNothing()
{
    TextWith({ Screen("plain") });
    bool asked = false;
    std::unique_ptr<QTimer> watch(WhenAsked([&](CDlgInputKeyboardData* dialog) {
        asked = true;
        dialog->reject();
    }));
    QCOMPARE(AskKeyboardInput(*g_keyboardLabel), 0);
    // Gives the 5 ms timer several ticks, so that a dialog opened late is noticed too.
    QTest::qWait(20);
    QVERIFY(!asked);
}

void KeyboardInputTest::askedFromAWorkerThread()
{
    CComponentManager* text = TextWith({ Screen("<"), KeyboardSource("old", "value"), Screen(">") });
    // 2 is none of the answers expected in these tests (1, -1 and 0), so it marks the worker as
    // still waiting.
    std::atomic<int> result { 2 };
    WhenAsked([](CDlgInputKeyboardData* dialog) {
        Type(dialog, { "new" });
        QTest::keyClick(dialog->Form()->Edits()[0], Qt::Key_Enter);
    });
    std::thread printer([&result] { result = AskKeyboardInput(*g_keyboardLabel); });
    // This wait keeps processing events, which the timer and the dialog on this thread need.
    // Joining first would block them while the worker waits for the answer.
    QTRY_VERIFY_WITH_TIMEOUT(result != 2, 10000);
    printer.join();
    QCOMPARE(result.load(), 1);
    QCOMPARE(KeyboardContents(), QStringList({ "new" }));
    QCOMPARE(Content(text), QStringLiteral("<new>"));
}

void KeyboardInputTest::serialKeepsCountingBetweenQuestions()
{
    DataSource serial(DSKIND_SERIAL);
    CComponentManager* text = TextWith({ KeyboardSource("", "lot"), serial });
    QStringList printed;
    for (const QString& typed : { QStringLiteral("K1-"), QStringLiteral("K2-"), QStringLiteral("K3-") }) {
        WhenAsked([typed](CDlgInputKeyboardData* dialog) {
            Type(dialog, { typed });
            QTest::keyClick(dialog->Form()->Edits()[0], Qt::Key_Return);
        });
        QCOMPARE(AskKeyboardInput(*g_keyboardLabel), 1);
        // Read before the records advance, so the text belongs to the question just answered.
        printed.append(Content(text));
        // Moves the serial on by one while the typed part is replaced in each round: K1-0001, then
        // K2-0002, then K3-0003.
        g_keyboardLabel->AdvanceRecords();
    }
    QCOMPARE(printed, QStringList({ "K1-0001", "K2-0002", "K3-0003" }));
}
