/*
 * Checks a static control that has separate colours for its normal, hover and pressed states,
 * along with its font record and text width. Most tests only set a property and read it back, so
 * they need no window. The last one shows the control, drives it with mouse events and compares
 * both the reported state and a painted pixel after each step.
 */
#include "widgets/controls/static_ex.h"
#include "tests/widgets/controls/controls_tests.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

void StaticExTest::textColourBits_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("normal");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("0 changes nothing") << 0 << false << false << false;
    QTest::newRow("1 normal") << 1 << true << false << false;
    QTest::newRow("2 hover") << 2 << false << true << false;
    QTest::newRow("4 pressed") << 4 << false << false << true;
    // The argument is a bit mask, so 7 = 1 + 2 + 4 reaches all three states in one call.
    QTest::newRow("7 all") << 7 << true << true << true;
}

void StaticExTest::textColourBits()
{
    QFETCH(int, which);
    QFETCH(bool, normal);
    QFETCH(bool, hover);
    QFETCH(bool, pressed);
    CStaticEx control;
    const QColor red(255, 0, 0);
    control.SetTextColors(red, which);
    // Comparing the equality with the expected flag tests both directions: a chosen state must
    // turn red, and one not chosen must keep a colour other than red.
    QCOMPARE(control.TextColor(CStaticEx::Normal) == red, normal);
    QCOMPARE(control.TextColor(CStaticEx::Hover) == red, hover);
    QCOMPARE(control.TextColor(CStaticEx::Pressed) == red, pressed);
}

void StaticExTest::fontFaceAndHeight()
{
    CStaticEx control;
    QVERIFY(control.SetFont(u"DejaVu Sans", 14, false));
    QCOMPARE(control.GetFont().family(), QString("DejaVu Sans"));
    // A null face keeps the face and changes only the height.
    QVERIFY(control.SetFont(nullptr, 20, false));
    QCOMPARE(control.GetFont().family(), QString("DejaVu Sans"));
    QCOMPARE(control.GetFont().pixelSize(), 20);
    QCOMPARE(control.GetLogFont().lfHeight, 20);
    // An empty face empties the face name.
    QVERIFY(control.SetFont(u"", 20, false));
    QCOMPARE(QString::fromUtf16(control.GetLogFont().lfFaceName), QString());
    // A face longer than 31 characters is cut.
    QVERIFY(control.SetFont(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", 12, false));
    // The 36 characters passed in are cut to 31, and fromUtf16 without a length stops at the
    // terminating null, so the stored name must still end in one.
    QCOMPARE(QString::fromUtf16(control.GetLogFont().lfFaceName).size(), 31);
    // A null record is refused through the return value.
    QVERIFY(!control.SetLogFont(nullptr, true));
}

void StaticExTest::textWidth()
{
    CStaticEx control;
    QCOMPARE(control.GetTextWidth(), 0);
    control.SetCaption("mm");
    const int w = QFontMetrics(QApplication::font()).horizontalAdvance("mm");
    // The width is the text's advance plus half of it, in integer division: an advance of 21 would
    // give 21 + 10 = 31. Without a caption it is 0.
    QCOMPARE(control.GetTextWidth(), w + w / 2);
    // Measured in the application's font, not the control's own.
    control.SetFont(u"DejaVu Sans", 40, false);
    QCOMPARE(control.GetTextWidth(), w + w / 2);
}

namespace {

// Grabbing renders the control on the spot, so the colour belongs to its current state and no
// repaint has to be awaited. The pixel lies next to the corner, where the fill is expected and not
// the caption.
QColor CornerColour(CStaticEx& control)
{
    return control.grab().toImage().pixelColor(1, 1);
}

} // namespace

void StaticExTest::hoverPressAndLeaveFill()
{
    QWidget window;
    window.resize(200, 60);
    auto* control = new CStaticEx(&window);
    control->setGeometry(10, 10, 120, 30);
    control->SetCaption("Status");
    // Three different fills let one pixel tell which state was painted.
    control->SetFillColors(QColor(10, 20, 30), CStaticEx::NormalBit);
    control->SetFillColors(QColor(40, 50, 60), CStaticEx::HoverBit);
    control->SetFillColors(QColor(70, 80, 90), CStaticEx::PressedBit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(CornerColour(*control), QColor(10, 20, 30));

    QTest::mouseMove(control, QPoint(20, 15));
    // The simulated move may take effect only once events are processed, so the state is polled.
    // The press below is delivered before its call returns and can be checked at once.
    QTRY_COMPARE(control->CurrentState(), CStaticEx::Hover);
    QCOMPARE(CornerColour(*control), QColor(40, 50, 60));

    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(20, 15));
    QCOMPARE(control->CurrentState(), CStaticEx::Pressed);
    QCOMPARE(CornerColour(*control), QColor(70, 80, 90));

    // Leaving with the button still held: back to normal.
    QMouseEvent moveOut(QEvent::MouseMove, QPointF(300, 15), control->mapToGlobal(QPointF(300, 15)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // While a button is held Qt keeps sending mouse events to the pressed widget, so the control
    // has to notice the exit from the position: x = 300 is beyond its width of 120. The event is
    // built by hand to carry the held left button.
    QApplication::sendEvent(control, &moveOut);
    QCOMPARE(control->CurrentState(), CStaticEx::Normal);
    QCOMPARE(CornerColour(*control), QColor(10, 20, 30));
}
