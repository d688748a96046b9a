// The welcome dialog driven by the mouse and the keyboard.
#include "tests/app/app_tests.h"

#include "app/first_startup_dlg.h"
#include "app/main_frame.h"
#include "platform/vocabra/vocabra.h"
#include "app/skelvane_app.h"
#include "app/app_texts.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QTimer>

using namespace pellanor;

namespace {

// Drives CDlgFirstStartup by mouse press, accessible action, key and close, then reads result()
// and GetChoice() separately, because the dialog can be accepted without a choice. Most tests use
// show(), which returns at once, and wait for the window to be exposed before acting on it. Others
// check texts, positions and the hover look, the latter by counting clearly blue pixels in a
// grabbed image. The last test goes through CSkelvaneApp::RunFirstStartDialog, which blocks, so
// the timer that answers must be set before the call.
int BluePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for a match and 0 otherwise. Pure blue (0, 0, 255) counts, while white fails
            // on its red and green parts despite its full blue.
            count += c.blue() > 200 && c.red() < 80 && c.green() < 80;
        }
    }
    return count;
}

} // namespace

void WelcomeTest::pressEndsTheDialogAtOnce_data()
{
    QTest::addColumn<int>("controlId");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("choice");
    QTest::newRow("new label") << 1249 << int(QDialog::Accepted) << 1;
    QTest::newRow("open") << 1250 << int(QDialog::Accepted) << 2;
    // Quitting is a choice of its own, 0, and differs from the -1 that stands for no choice.
    QTest::newRow("quit") << 1257 << int(QDialog::Rejected) << 0;
}

void WelcomeTest::pressEndsTheDialogAtOnce()
{
    QFETCH(int, controlId);
    QFETCH(int, result);
    QFETCH(int, choice);
    CDlgFirstStartup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The number becomes part of the object name, 1249 giving idc_1249. findChild returns null if
    // the name or the type does not fit.
    auto* control = dialog.findChild<CCtlIconLabel*>(QStringLiteral("idc_%1").arg(controlId));
    QVERIFY(control);
    QVERIFY(control->isVisible());
    // The press alone ends it; no release comes.
    QTest::mousePress(control, Qt::LeftButton, {}, control->rect().center());
    // The simulated press is delivered before mousePress returns, so the dialog must already be
    // hidden without the event loop running again.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    QCOMPARE(dialog.GetChoice(), choice);
    QCOMPARE(control->CurrentColor(), CCtlIconLabel::kPressedColor);
}

void WelcomeTest::assistiveToolsNameAndPressTheChoices_data()
{
    // Sharing the rows holds the accessible action to the same result and choice as the mouse
    // press.
    pressEndsTheDialogAtOnce_data();
}

// A screen reader finds each choice as a button named by its caption, and
// its press action ends the dialog as a click does.
void WelcomeTest::assistiveToolsNameAndPressTheChoices()
{
    QFETCH(int, controlId);
    QFETCH(int, result);
    QFETCH(int, choice);
    CDlgFirstStartup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* control = dialog.findChild<CCtlIconLabel*>(QStringLiteral("idc_%1").arg(controlId));
    QVERIFY(control);
    // Qt owns this interface and the action interface taken from it, so neither is deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), control->Caption());
    QVERIFY(!control->Caption().isEmpty());
    QVERIFY(!accessible->state().invisible);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    // Comparing the whole list also rules out further actions besides press.
    QCOMPARE(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    QCOMPARE(dialog.GetChoice(), choice);
}

void WelcomeTest::keysAndCloseBoxGiveNoChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Esc") << "Esc" << int(QDialog::Rejected);
    QTest::newRow("Enter") << "Enter" << int(QDialog::Accepted);
    QTest::newRow("Return") << "Return" << int(QDialog::Accepted);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
}

void WelcomeTest::keysAndCloseBoxGiveNoChoice()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    CDlgFirstStartup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The keys go to the dialog itself and not to one of its controls. Key_Enter is the keypad key
    // and Key_Return the main one, so both are tried.
    if (how == QLatin1String("Esc"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else if (how == QLatin1String("Enter"))
        QTest::keyClick(&dialog, Qt::Key_Enter);
    else if (how == QLatin1String("Return"))
        QTest::keyClick(&dialog, Qt::Key_Return);
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    // The choice is -1 even after Enter, where result() is Accepted; the result alone cannot tell
    // whether something was chosen.
    QCOMPARE(dialog.GetChoice(), -1);
}

void WelcomeTest::templateChoiceIsSetUpButHidden()
{
    CDlgFirstStartup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), Lang_Text(pellanor::kTextWelcomeTitle));
    CCtlIconLabel& hidden = dialog.NewTemplateControl();
    QCOMPARE(hidden.objectName(), QStringLiteral("idc_1252"));
    QCOMPARE(hidden.Caption(), Lang_Text(33007));
    // A child of a hidden window is never visible either, so this proves something only because
    // the dialog has been shown.
    QVERIFY(!hidden.isVisible());
    // The visible three, in their places, with their texts.
    QCOMPARE(dialog.NewLabelControl().Caption(), Lang_Text(33000));
    QCOMPARE(dialog.OpenControl().Caption(), Lang_Text(33001));
    QCOMPARE(dialog.QuitControl().Caption(), Lang_Text(33002));
    // bottom() is the last row inside the rectangle, so the strict comparison means the two labels
    // share no row.
    QVERIFY(dialog.NewLabelControl().geometry().bottom() < dialog.OpenControl().geometry().top());
    QVERIFY(dialog.rect().contains(dialog.QuitControl().geometry()));
}

void WelcomeTest::hoverTurnsTheCaptionBlueWithAFrame()
{
    CDlgFirstStartup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CCtlIconLabel& open = dialog.OpenControl();
    QCOMPARE(open.CurrentColor(), CCtlIconLabel::kNormalColor);
    // The count of 0 before hovering shows that the icon adds no such blue, so the pixels counted
    // later come from the hover look.
    QCOMPARE(BluePixels(open.grab().toImage()), 0);

    // Sent straight to the control, so the test need not move the real mouse pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), open.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&open, &enter);
    QCOMPARE(open.CurrentColor(), CCtlIconLabel::kHoverColor);
    QVERIFY(open.IsFramed());
    const QImage hovered = open.grab().toImage();
    // A lower limit rather than an exact count, since the number of blue pixels depends on the
    // font and its smoothing.
    QVERIFY(BluePixels(hovered) > 20);
    // The icon is drawn 50 × 50 at the left, centred in height.
    QCOMPARE(open.IconRect(), QRect(0, (open.height() - 50) / 2, 50, 50));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&open, &leave);
    QCOMPARE(open.CurrentColor(), CCtlIconLabel::kNormalColor);
    QVERIFY(!open.IsFramed());
    // Grabbing again checks that the drawing went back to normal, not just the stored colour.
    QCOMPARE(BluePixels(open.grab().toImage()), 0);
}

void WelcomeTest::runFirstStartDialogMapsTheEnds()
{
    // The real modal run, ended by a press on the open control.
    CSkelvaneApp app;
    // A timer of 0 ms fires once an event loop runs, here the dialog's own, when it is the active
    // modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CDlgFirstStartup*>(QApplication::activeModalWidget());
        if (dialog)
            QTest::mousePress(&dialog->OpenControl(), Qt::LeftButton, {}, QPoint(10, 10));
    });
    // The return value is the choice, 2 for open as in the table above, and not the dialog code,
    // as QDialog::Accepted is 1.
    QCOMPARE(app.RunFirstStartDialog(), 2);

    // Enter ends it as OK, yet without a choice.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Enter);
    });
    QCOMPARE(app.RunFirstStartDialog(), -1);
}
