// The line, box, ellipse, text and RFID dialogs and the general and position
// pages, driven through their widgets over working copies of label
// components.
#include "tests/properties/attrib_test_support.h"
#include "tests/properties/attrib_tests.h"

#include "widgets/glyphet/glyphet.h"
#include "properties/attrib_dialogs.h"
#include "properties/data_source_page.h"
#include "properties/general_page.h"
#include "properties/more_set_panel.h"
#include "properties/position_page.h"
#include "properties/rfid_dialog.h"
#include "properties/shape_dialogs.h"
#include "properties/text_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <clocale>
#include <cmath>
#include <string>

using namespace pellanor;
using namespace attrib_test;

namespace {

// Clicks the button instead of calling accept(), so the tests take the same way through the dialog
// as a user.
void ClickOk(CPropertyHost& dialog)
{
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
}

// Finds the manager's record if it is of the requested type, and returns null otherwise, which
// lets callers also use it to ask what kind of component they have. The pointer leads into the
// manager's own record, so values the dialog stores later can be read through it.
template <class Record>
Record* RecordOf(CComponentManager* manager)
{
    return VisitManager(*manager, ManagerVisitor { [](auto& m) -> Record* {
        // Both conditions are decided at compile time. The visitor is instantiated for each
        // manager type, and those without Attrib(), or with another record, must still compile and
        // fall through to null.
        if constexpr (requires { m.Attrib(); }) {
            if constexpr (std::is_convertible_v<decltype(m.Attrib()), Record*>)
                return m.Attrib();
        }
        return nullptr;
    } });
}

} // namespace

// Line, box and ellipse

void ShapeDialogTest::okAtOnceRoundsToTwoDecimals_data()
{
    // The kind travels as an int and is cast back in the test, which avoids declaring the enum as
    // a Qt metatype.
    QTest::addColumn<int>("kind");
    QTest::newRow("box") << int(KIND_BOX);
    QTest::newRow("ellipse") << int(KIND_ELLIPSE);
    QTest::newRow("line") << int(KIND_LINE);
}

// Pressing OK without touching a field still writes back what the fields show, and they show two
// decimals. A width of 10.456 therefore comes back as 10.46 and a height of 5.554 as 5.55.
void ShapeDialogTest::okAtOnceRoundsToTwoDecimals()
{
    QFETCH(int, kind);
    Edit edit(static_cast<ComponentKind>(kind));
    // The box and ellipse rows both come through here because they share this record type; the
    // line row gets null and uses the next block.
    if (auto* box = RecordOf<BoxAttribBlock>(edit.copy.get())) {
        box->Common.Width = 10.456f;
        box->Common.Height = 5.554f;
        box->Thickness = 0.333f;
        box->Radius = 1.006f;
    }
    if (auto* line = RecordOf<LineAttribBlock>(edit.copy.get())) {
        line->Common.Left = 1.234f;
        line->Common.Top = 2.345f;
        // The line's end is held twice in the record, in Common.SecondX/SecondY and in
        // Right/Bottom. The test fills both alike so that it starts from a consistent line.
        line->Common.SecondX = line->Right = 11.116f;
        line->Common.SecondY = line->Bottom = 2.345f;
        line->Thickness = 0.333f;
    }
    const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(edit.context);
    Open(*dialog);
    ClickOk(*dialog);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    if (auto* box = RecordOf<BoxAttribBlock>(edit.copy.get())) {
        QCOMPARE(box->Common.Width, 10.46f);
        QCOMPARE(box->Common.Height, 5.55f);
        QCOMPARE(box->Thickness, 0.33f);
        // The ellipse page has no radius field.
        QCOMPARE(box->Radius, kind == KIND_BOX ? 1.01f : 1.006f);
    }
    if (auto* line = RecordOf<LineAttribBlock>(edit.copy.get())) {
        QCOMPARE(line->Common.Left, 1.23f);
        QCOMPARE(line->Common.Top, 2.35f);
        // Read through the manager here, since the getter is what other code sees of the line's
        // end.
        QCOMPARE(edit.copy->GetRight(), 11.12f);
        QCOMPARE(edit.copy->GetBottom(), 2.35f);
        QCOMPARE(line->Thickness, 0.33f);
    }
}

// Each row gives a line, the edits made in the dialog and the points expected after OK. Empty
// texts mean the field is left alone, which is different from typing "0".
void ShapeDialogTest::lineEndAfterOk_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QString>("length"); // typed on the line page; empty: not typed
    QTest::addColumn<bool>("showPosition"); // the position page shown
    QTest::addColumn<QString>("x"); // typed on the position page; empty: not typed
    QTest::addColumn<QString>("y");
    QTest::addColumn<QPointF>("startAfter");
    QTest::addColumn<QPointF>("endAfter");
    // A horizontal line of length 10. A new length keeps the start and the direction, so 5 puts
    // the end at (15, 10).
    const QPointF a(10, 10), b(20, 10);
    QTest::newRow("length 5") << a << b << "5" << false << ""
                              << "" << a << QPointF(15, 10);
    // Moving the start shifts the end by the same amount: from (10, 10) to (30, 40) is +20/+30,
    // which takes the end from (20, 10) to (40, 40).
    QTest::newRow("moved to 30/40") << a << b << "" << true << "30"
                                    << "40" << QPointF(30, 40) << QPointF(40, 40);
    // Zero is a position like any other: x moves by -10, so the end lands at 10 and must not stay
    // at 20.
    QTest::newRow("moved to 0/40") << a << b << "" << true << "0"
                                   << "40" << QPointF(0, 40) << QPointF(10, 40);
    // Showing the position page without typing must not move the line, and neither must leaving it
    // unbuilt or unseen, as the next row checks.
    QTest::newRow("position shown only") << a << b << "" << true << ""
                                         << "" << a << b;
    QTest::newRow("position never shown") << a << b << "" << false << ""
                                          << "" << a << b;
    // A line without length has no direction to stretch along, so the typed length has no effect
    // and the end stays on the start.
    QTest::newRow("zero length, length 5") << a << a << "5" << false << ""
                                           << "" << a << a;
}

void ShapeDialogTest::lineEndAfterOk()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(QString, length);
    QFETCH(bool, showPosition);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QPointF, startAfter);
    QFETCH(QPointF, endAfter);
    Edit edit(KIND_LINE);
    LineAttribBlock* line = RecordOf<LineAttribBlock>(edit.copy.get());
    line->Common.Left = float(start.x());
    line->Common.Top = float(start.y());
    line->Common.SecondX = line->Right = float(end.x());
    line->Common.SecondY = line->Bottom = float(end.y());
    CDlgLineAttrib dialog(edit.context);
    Open(dialog);
    // The length is typed before the switch to the position page, while the line page is the one
    // shown.
    if (!length.isEmpty())
        TypeInto(Control<CSpinEditEx>(dialog.LinePage(), 1147), length);
    if (showPosition) {
        dialog.SelectTab(1);
        if (!x.isEmpty())
            TypeInto(Control<CSpinEditEx>(dialog.PositionPage(), 1050), x);
        if (!y.isEmpty())
            TypeInto(Control<CSpinEditEx>(dialog.PositionPage(), 1051), y);
    }
    ClickOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QPointF startNow(edit.copy->GetLeft(), edit.copy->GetTop());
    const QPointF endNow(edit.copy->GetRight(), edit.copy->GetBottom());
    // Comes before the comparisons so that a division by a zero length is reported as such and not
    // as a mismatch of points.
    QVERIFY(std::isfinite(endNow.x()) && std::isfinite(endNow.y()));
    QCOMPARE(startNow, startAfter);
    QCOMPARE(endNow, endAfter);
    // The record's own copy of the end must agree with what the manager's getters report.
    QCOMPARE(QPointF(line->Right, line->Bottom), endAfter);
}

// Ticking the circle box copies the width into the height once. It doesn't tie the two together:
// after the box is cleared, a width of 12 leaves the height at the 30 it took over.
void ShapeDialogTest::circleTakesTheWidth()
{
    Edit edit(KIND_ELLIPSE);
    auto* ellipse = static_cast<CEllipseManager*>(edit.copy.get());
    ellipse->Attrib()->Common.Width = 30.0f;
    ellipse->Attrib()->Common.Height = 20.0f;
    // Starts from a cleared flag and unequal sides, so the first click is the one that sets the
    // flag and its effect on the height can be seen.
    ellipse->SetCircle(0);
    CDlgEllipseAttrib dialog(edit.context);
    Open(dialog);
    Click(dialog.EllipsePage()->CircleBox());
    QCOMPARE(ellipse->Attrib()->Common.Height, 30.0f);
    QCOMPARE(ellipse->GetCircle(), 1);
    // The height field must follow the record at once, without the page being shown again.
    QCOMPARE(FieldText(dialog.EllipsePage(), 1118), QStringLiteral("30.00"));
    Click(dialog.EllipsePage()->CircleBox());
    QCOMPARE(ellipse->GetCircle(), 0);
    // Later width changes do not follow into the height.
    TypeInto(Control<CSpinEditEx>(dialog.EllipsePage(), 1117), QStringLiteral("12"));
    ClickOk(dialog);
    QCOMPARE(ellipse->Attrib()->Common.Width, 12.0f);
    QCOMPARE(ellipse->Attrib()->Common.Height, 30.0f);
}

// Text

void TextDialogTest::pagesAreBuiltWhenFirstShown()
{
    Edit edit(KIND_TEXT);
    CDlgTextAttrib dialog(edit.context);
    QVERIFY(!dialog.PagesBuilt());
    QCOMPARE(dialog.TabBar()->count(), 0);
    QVERIFY(!dialog.TextStylePage());
    Open(dialog);
    QVERIFY(dialog.PagesBuilt());
    QCOMPARE(dialog.TabBar()->count(), 4);
}

// The dialog starts on the second tab with the extra panel folded away. The same button unfolds
// and folds it.
void TextDialogTest::opensNarrowOnTheDataSourceTab()
{
    Edit edit(KIND_TEXT);
    CDlgTextAttrib dialog(edit.context);
    Open(dialog);
    QCOMPARE(dialog.CurrentTab(), 1);
    QVERIFY(dialog.DataSourcePage()->isVisible());
    QVERIFY(!dialog.MoreSetPanel()->isVisible());
    const int narrow = dialog.width();
    Click(dialog.DataSourcePage()->MoreButton());
    QVERIFY(dialog.MoreSetPanel()->isVisible());
    QVERIFY(dialog.width() > narrow);
    Click(dialog.DataSourcePage()->MoreButton());
    // Folding must restore the exact width; any difference would add up each time the panel is
    // opened and closed.
    QCOMPARE(dialog.width(), narrow);
}

// Pairs a stored style number with the button that should be checked. Styles 0 and 9 have no
// button, and the button for 8 exists but is hidden, so all three count as nothing checked.
void TextDialogTest::styleButtons_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("checkedId"); // 0: no visible button checked
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1 single line") << 1 << 1070;
    QTest::newRow("4 single column") << 4 << 1071;
    QTest::newRow("7 paragraph") << 7 << 1077;
    QTest::newRow("8 arc") << 8 << 0;
    QTest::newRow("9") << 9 << 0;
}

void TextDialogTest::styleButtons()
{
    QFETCH(int, stored);
    QFETCH(int, checkedId);
    Edit edit(KIND_TEXT);
    // Stored before the dialog is made, so the page has to pick it up from the record.
    edit.copy->GetTextStyle()->Style = stored;
    CDlgTextAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(0);
    CDlgChildTextStyle* page = dialog.TextStylePage();
    for (QRadioButton* button : page->findChildren<QRadioButton*>()) {
        // Buttons are found by object name, "idc_" and the control id. With 0 as the expected id,
        // no button should match and each one must be unchecked or hidden.
        const bool shouldBe = button->objectName() == QStringLiteral("idc_%1").arg(checkedId);
        QCOMPARE(button->isChecked() && !button->isHidden(), shouldBe);
    }
    QVERIFY(page->ButtonOfStyle(8)->isHidden());
    // Every visible button stores its style number.
    const int ids[] = { 1070, 1073, 1074, 1071, 1075, 1076, 1077 };
    // Index style - 1 leads to the button for a style. The ids are not in style order: style 2 is
    // 1073 and style 4 is 1071, so the table must not be sorted.
    for (int style = 1; style <= 7; ++style) {
        Click(Control<QRadioButton>(page, ids[style - 1]));
        QCOMPARE(edit.copy->GetTextStyle()->Style, style);
    }
}

// The button belongs to the dialog itself and not to a page. The picker is reached through a
// global accessor, so the test closes it instead of leaving it open for the next one.
void TextDialogTest::symbolButtonOpensThePicker()
{
    Edit edit(KIND_TEXT);
    CDlgTextAttrib dialog(edit.context);
    Open(dialog);
    Click(Control<QPushButton>(&dialog, 1014));
    QVERIFY(glyphet::SymbolDialog());
    QVERIFY(glyphet::SymbolDialog()->isVisible());
    glyphet::SymbolDialog()->close();
}

void TextDialogTest::enterAndEscapeInAnyPage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("controlId");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // One control per tab, indexed by tab number: a style button, a data source control, the x
    // field and the name field. Different control types handle keys differently, which is why each
    // page is tried.
    const int ids[] = { 1070, 1045, 1050, 1124 };
    for (int tab = 0; tab < 4; ++tab) {
        QTest::addRow("enter in tab %d", tab) << tab << ids[tab] << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::addRow("escape in tab %d", tab) << tab << ids[tab] << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
}

void TextDialogTest::enterAndEscapeInAnyPage()
{
    QFETCH(int, tab);
    QFETCH(int, controlId);
    QFETCH(int, key);
    QFETCH(int, result);
    Edit edit(KIND_TEXT);
    CDlgTextAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(tab);
    QWidget* control = Control(dialog.PageOfTab(tab), controlId);
    QVERIFY(control);
    // The spin field is a composite; the key has to go to the edit inside it, where the focus is
    // when a user types.
    if (auto* field = qobject_cast<CSpinEditEx*>(control))
        control = field->Edit();
    control->setFocus();
    QTest::keyClick(control, static_cast<Qt::Key>(key));
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    // No page went away with the key: the dialog opens again whole.
    QVERIFY(dialog.PositionPage());
    // Opening the same dialog object again shows that Enter or Escape closed the dialog and not
    // just the page that had the focus. The x field must again show the component's value.
    Open(dialog);
    dialog.SelectTab(2);
    QCOMPARE(FieldText(dialog.PositionPage(), 1050), QString::asprintf("%.2f", double(edit.copy->GetLeft())));
}

// General page

namespace {
struct HostCase {
    ComponentKind kind;
    int printTemplate;
};
} // namespace

// Lists which parts of the general page each kind of component gets. The split controls need both
// a text or barcode and the template setting: the text row without the template hides them, and an
// RFID, line, ellipse or picture hides them even with it.
void GeneralPageTest::hostMatrix_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("printTemplate");
    QTest::addColumn<bool>("reverseShown");
    QTest::addColumn<bool>("commandShown");
    QTest::addColumn<bool>("splitShown");
    QTest::addColumn<bool>("directionEnabled");
    QTest::addColumn<bool>("offsetsEnabled");
    // Texts and barcodes hold a date variable with a forward offset; the
    // other kinds keep no variable settings.
    QTest::newRow("text") << int(KIND_TEXT) << 0 << true << false << false << true << true;
    QTest::newRow("text, template") << int(KIND_TEXT) << 1 << true << false << true << true << true;
    QTest::newRow("barcode") << int(KIND_CODEBAR) << 0 << false << true << false << true << true;
    QTest::newRow("barcode, template") << int(KIND_CODEBAR) << 1 << false << true << true << true << true;
    QTest::newRow("rfid, template") << int(KIND_RFID) << 1 << false << false << false << false << false;
    QTest::newRow("line, template") << int(KIND_LINE) << 1 << false << false << false << false << false;
    QTest::newRow("box") << int(KIND_BOX) << 0 << false << false << false << false << false;
    QTest::newRow("ellipse, template") << int(KIND_ELLIPSE) << 1 << false << false << false << false << false;
    QTest::newRow("picture, template") << int(KIND_PICTURE) << 1 << false << false << false << false << false;
}

void GeneralPageTest::hostMatrix()
{
    QFETCH(int, kind);
    QFETCH(int, printTemplate);
    QFETCH(bool, reverseShown);
    QFETCH(bool, commandShown);
    QFETCH(bool, splitShown);
    QFETCH(bool, directionEnabled);
    QFETCH(bool, offsetsEnabled);
    Edit edit(static_cast<ComponentKind>(kind));
    // A variable kind and a shift direction are what enable the direction and offset controls.
    // Both are set for each kind, so a disabled control in a row comes from the kind of component
    // and not from missing settings.
    edit.copy->SetPrintVariantKind(1);
    edit.copy->SetDtVariantShiftDir(1);
    // Set before the dialog is made, since the context is what the dialog is built from.
    edit.context.printTemplate = printTemplate;
    const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(edit.context);
    Open(*dialog);
    // The general page is the last tab for each kind here, though at a different index. The tabs
    // can only be counted once Open has built them.
    const int generalTab = dialog->TabBar()->count() - 1;
    dialog->SelectTab(generalTab);
    QWidget* page = dialog->PageOfTab(generalTab);
    QVERIFY(qobject_cast<CDlgChildNormal*>(page));
    // Asks for the control's own hidden flag, which doesn't depend on whether its parents are on
    // screen.
    QCOMPARE(!Control(page, 1038)->isHidden(), reverseShown);
    QCOMPARE(!Control(page, 1085)->isHidden(), commandShown);
    for (int id : { 1164, 1165, 1166, 1167, 1168 })
        QCOMPARE(!Control(page, id)->isHidden(), splitShown);
    // Split controls start disabled until printing as a variable is chosen.
    QVERIFY(!Control(page, 1164)->isEnabled() || !splitShown);
    // For these composite fields the enabled state is read from the inner edit, the part that
    // accepts typing. Rows with hidden split controls pass without a check.
    for (int id : { 1167, 1168 })
        QVERIFY(!Control<CSpinEditEx>(page, id)->Edit()->isEnabled() || !splitShown);
    QCOMPARE(Control(page, 1181)->isEnabled(), directionEnabled);
    for (int id : { 1179, 1182, 1183 })
        QCOMPARE(Control<CSpinEditEx>(page, id)->Edit()->isEnabled(), offsetsEnabled);
    // Choosing to print as a variable must enable the split controls at once, without leaving the
    // page.
    if (splitShown) {
        Click(Control(page, 1037));
        QVERIFY(Control(page, 1164)->isEnabled());
        QVERIFY(Control<CSpinEditEx>(page, 1167)->Edit()->isEnabled());
    }
}

// The arrows stop at 0 and 200, but typed numbers are not held to that range: 500 is stored and
// shown as 500. Each row checks the stored number and the shown text, as the two could drift
// apart.
void GeneralPageTest::numberFields_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action"); // "up", "down" or the text to type
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("year up at 200") << 1179 << "200"
                                    << "up" << 200 << "200";
    QTest::newRow("year down at 0") << 1179 << "0"
                                    << "down" << 0 << "0";
    QTest::newRow("year up at 7") << 1179 << "7"
                                  << "up" << 8 << "8";
    QTest::newRow("year typed 500") << 1179 << "0"
                                    << "500" << 500 << "500";
    QTest::newRow("day down at 3") << 1183 << "3"
                                   << "down" << 2 << "2";
    QTest::newRow("number up at 200") << 1184 << "200"
                                      << "up" << 200 << "200";
    QTest::newRow("number typed 500") << 1184 << "1"
                                      << "500" << 500 << "500";
}

void GeneralPageTest::numberFields()
{
    QFETCH(int, id);
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    Edit edit(KIND_TEXT);
    // These settings are in place before the page is shown. The variable kind and shift direction
    // are the two that hostMatrix also uses to get enabled offset fields.
    edit.copy->SetPrintVariantKind(1);
    edit.copy->SetDtVariantShiftDir(1);
    edit.copy->SetVariantIsAssociation(1);
    CDlgTextAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(3);
    auto* field = Control<CSpinEditEx>(dialog.GeneralPage(), id);
    field->SetText(start);
    // The arrows are the child buttons named spin_up and spin_down; any other action is taken as
    // text to type.
    if (action == QLatin1String("up") || action == QLatin1String("down"))
        QTest::mouseClick(
            field->findChild<QToolButton*>(action == QLatin1String("up") ? "spin_up" : "spin_down"), Qt::LeftButton);
    else
        TypeInto(field, action);
    // Reads the value that belongs to the field under test: 1179 holds the years, 1183 the days,
    // and the remaining id, 1184, the variable's order number.
    const int value = id == 1179 ? edit.copy->GetDtVariantYearShift()
        : id == 1183             ? edit.copy->GetDtVariantDayShift()
                                 : edit.copy->GetVariantOrder();
    QCOMPARE(value, stored);
    QCOMPARE(field->GetText(), shown);
}

// Clearing the print-as-variable box unchecks and disables the split box on screen but leaves the
// stored split flag alone. Code that reads IsCutVar() can't take it as proof that the component
// still prints as a variable.
void GeneralPageTest::splitFlagKeptWhenPrintVariableCleared()
{
    Edit edit(KIND_TEXT);
    edit.copy->SetPrintVariant(1);
    edit.copy->SetCutVar(1);
    edit.context.printTemplate = 1;
    CDlgTextAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(3);
    auto* split = Control<QCheckBox>(dialog.GeneralPage(), 1164);
    QVERIFY(split->isChecked());
    QVERIFY(split->isEnabled());
    Click(Control(dialog.GeneralPage(), 1037));
    QCOMPARE(edit.copy->IsPrintVariant(), 0);
    QVERIFY(!split->isChecked());
    QVERIFY(!split->isEnabled());
    QCOMPARE(edit.copy->IsCutVar(), 1);
    // Going to another tab and back makes the page read the record again, so the box shows the
    // stored flag once more.
    dialog.SelectTab(0);
    dialog.SelectTab(3);
    QVERIFY(split->isChecked());
}

// An RFID component takes no name from this page: typed text isn't stored, and coming back to the
// tab shows an empty field.
void GeneralPageTest::rfidKeepsNoName()
{
    Edit edit(KIND_RFID);
    CDlgRfidAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(3);
    auto* name = Control<QLineEdit>(dialog.GeneralPage(), 1124);
    QCOMPARE(name->text(), QString());
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Tag1"));
    QCOMPARE(edit.copy->GetName(), QString());
    dialog.SelectTab(0);
    dialog.SelectTab(3);
    QCOMPARE(name->text(), QString());
}

// Position page

void PositionPageTest::typedAngleInRadians()
{
    Edit edit(KIND_TEXT);
    CDlgTextAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(2);
    TypeInto(Control<CSpinEditEx>(dialog.PositionPage(), 1052), QStringLiteral("90"));
    QCOMPARE(edit.copy->GetAngle(), float(90.0 * 3.1415926 / 180.0));
    // Leaving the tab and returning rebuilds the text from the stored radians, so this checks the
    // way back to degrees as well.
    dialog.SelectTab(0);
    dialog.SelectTab(2);
    QCOMPARE(FieldText(dialog.PositionPage(), 1052), QStringLiteral("90.0"));
}

// Starts from a right angle computed with M_PI, which has more digits than the page's own
// constant. Converted to degrees and shown with one decimal, the difference must vanish and read
// 90.0.
void PositionPageTest::shownAngleOfFullPi()
{
    Edit edit(KIND_CODEBAR);
    edit.copy->SetAngle(float(M_PI / 2));
    // The page also works without its dialog: it needs a host kind, which decides what it offers,
    // and the component it edits.
    CDlgChildPosition page(AttribHostKind::Barcode);
    page.SetOwnerData(edit.copy.get());
    page.show();
    QCOMPARE(FieldText(&page, 1052), QStringLiteral("90.0"));
}

// Text is read up to the first character that doesn't belong to a number. "12abc" gives 12, "1e1x"
// gives 10 because an exponent counts, and text with no number at all gives 0.
void PositionPageTest::typedTextsRead_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("stored");
    QTest::newRow("x empty") << 1050 << "" << 0.0f;
    QTest::newRow("x 12abc") << 1050 << "12abc" << 12.0f;
    QTest::newRow("x 7.5") << 1050 << "7.5" << 7.5f;
    QTest::newRow("x abc") << 1050 << "abc" << 0.0f;
    QTest::newRow("y -3.25") << 1051 << "-3.25" << -3.25f;
    QTest::newRow("y 1e1x") << 1051 << "1e1x" << 10.0f;
}

void PositionPageTest::typedTextsRead()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(float, stored);
    Edit edit(KIND_BOX);
    // Neither coordinate starts at 0, so a stored 0 proves that the text was read and written and
    // not just ignored.
    edit.copy->SetLeft(3.0f);
    edit.copy->SetTop(4.0f);
    CDlgChildPosition page(AttribHostKind::Box);
    page.SetOwnerData(edit.copy.get());
    page.show();
    // Pasted text is not filtered by the input mode; it is read as typed.
    Control<CSpinEditEx>(&page, id)->SetText(text);
    QCOMPARE(id == 1050 ? edit.copy->GetLeft() : edit.copy->GetTop(), stored);
}

// Numbers in the fields use a point whatever the C locale says. Under a comma locale, a reader
// that follows LC_NUMERIC would stop at the point and turn "7.5" into 7.
void PositionPageTest::pointReadInACommaLocale()
{
    // A locale with a decimal comma: the system's, or one compiled here.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The earlier locale name was copied into a string because the pointer from setlocale may be
    // overwritten by this call.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    QTemporaryDir locales;
    // If the locale isn't installed, localedef compiles it into a temporary folder. A missing tool
    // gives a non-zero result, and the test goes on without the switch.
    if (!switched
        && QProcess::execute(QStringLiteral("localedef"),
               { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                   locales.filePath(QStringLiteral("de_DE.UTF-8")) })
            == 0) {
        // glibc looks for locales in LOCPATH, so the variable is set just around the call and
        // doesn't affect lookups later in the process.
        qputenv("LOCPATH", locales.path().toLocal8Bit());
        switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        qunsetenv("LOCPATH");
    }
    Edit edit(KIND_BOX);
    CDlgChildPosition page(AttribHostKind::Box);
    page.SetOwnerData(edit.copy.get());
    page.show();
    TypeInto(Control<CSpinEditEx>(&page, 1050), QStringLiteral("7.5"));
    // Restored before the comparison, because a failing QCOMPARE returns from the test and would
    // leave the comma locale to the tests after it.
    std::setlocale(LC_NUMERIC, before.c_str());
    // Without such a locale the value is still checked, but only under the locale that was already
    // active; the message makes that visible in the log.
    if (!switched)
        qInfo("no locale with a decimal comma here");
    QCOMPARE(edit.copy->GetLeft(), 7.5f);
}

// A line's direction comes from its two points, so opening its dialog resets a stored angle to 0
// and the rotation controls stay out of sight.
void PositionPageTest::lineHostHasNoRotation()
{
    Edit edit(KIND_LINE);
    edit.copy->SetAngle(0.5f);
    CDlgLineAttrib dialog(edit.context);
    Open(dialog);
    // Checked before the position tab is selected: opening the dialog is enough to clear the
    // angle.
    QCOMPARE(edit.copy->GetAngle(), 0.0f);
    dialog.SelectTab(1);
    for (int id : { 1056, 1052, 1057 })
        QVERIFY(!Control(dialog.PositionPage(), id)->isVisible());
    // The arrows step nothing.
    auto* x = Control<CSpinEditEx>(dialog.PositionPage(), 1050);
    // On a line, the position field keeps its text when the arrow is clicked; the general page's
    // arrows do step, so the behaviour depends on the host and field.
    const QString before = x->GetText();
    Click(x->findChild<QToolButton*>("spin_up"));
    QCOMPARE(x->GetText(), before);
}

// RFID

void RfidDialogTest::showContentKeptOnOkOnly_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("shownAfter");
    QTest::newRow("ok") << "ok" << 1;
    QTest::newRow("enter") << "enter" << 1;
    QTest::newRow("cancel") << "cancel" << 0;
    QTest::newRow("escape") << "escape" << 0;
}

// The dialog changes only the working copy. The live component gets the change when the caller
// copies it back after an accepted result, so Cancel and Escape need no undoing.
void RfidDialogTest::showContentKeptOnOkOnly()
{
    QFETCH(QString, ending);
    QFETCH(int, shownAfter);
    Edit edit(KIND_RFID);
    // The starting value goes into the live component and is pushed before Reset, so that the
    // working copy begins with the box unchecked, as the check after opening confirms.
    edit.live->SetShowContent(0);
    edit.live->PushAttrib();
    edit.Reset();
    CDlgRfidAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(0);
    QCheckBox* box = dialog.RfidPage()->ShowContentBox();
    QVERIFY(!box->isChecked());
    Click(box);
    // All four endings go through real input: the buttons by mouse, Enter and Escape as keys sent
    // to the check box that was just clicked.
    if (ending == QLatin1String("ok"))
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    else if (ending == QLatin1String("cancel"))
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(box, ending == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
    // Plays the part of the dialog's caller, which copies back on Accepted and otherwise drops the
    // working copy.
    if (dialog.result() == QDialog::Accepted)
        edit.CopyBack();
    // Fetches the stored record into the live component again, so the value read next is the one
    // that was kept.
    edit.live->PullAttrib();
    QCOMPARE(edit.live->GetShowContent(), shownAfter);
}

// The RFID dialog has the same data source page as the text dialog, but its More button must not
// open the extra panel or change the width.
void RfidDialogTest::panelNeverUnfolds()
{
    Edit edit(KIND_RFID);
    CDlgRfidAttrib dialog(edit.context);
    Open(dialog);
    QCOMPARE(dialog.CurrentTab(), 1);
    const int width = dialog.width();
    Click(dialog.DataSourcePage()->MoreButton());
    // Lets pending layout and resize events run first; a width change still waiting in the queue
    // would otherwise go unnoticed.
    QApplication::processEvents();
    QCOMPARE(dialog.width(), width);
    QVERIFY(!dialog.MoreSetPanel()->isVisible());
    // The symbol picker opens here as in the text dialog.
    Click(Control<QPushButton>(&dialog, 1014));
    QVERIFY(glyphet::SymbolDialog() && glyphet::SymbolDialog()->isVisible());
    glyphet::SymbolDialog()->close();
}

// For an RFID component the position fields show zeros and serve no purpose beyond that: what is
// typed there is not stored.
void RfidDialogTest::positionAndGeneralKeepNothing()
{
    Edit edit(KIND_RFID);
    CDlgRfidAttrib dialog(edit.context);
    Open(dialog);
    dialog.SelectTab(2);
    QCOMPARE(FieldText(dialog.PositionPage(), 1050), QStringLiteral("0.00"));
    QCOMPARE(FieldText(dialog.PositionPage(), 1051), QStringLiteral("0.00"));
    QCOMPARE(FieldText(dialog.PositionPage(), 1052), QStringLiteral("0.0"));
    // A snapshot of the manager's bytes catches a change to any stored field, not just to the x
    // position that is typed.
    const QByteArray before = ManagerBytes(*edit.copy);
    TypeInto(Control<CSpinEditEx>(dialog.PositionPage(), 1050), QStringLiteral("5"));
    QCOMPARE(ManagerBytes(*edit.copy), before);
}
