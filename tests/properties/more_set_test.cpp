// The post-processing panel and its four pages.
#include "tests/properties/properties_tests.h"

#include "common/text/wide_field.h"
#include "properties/more_set_panel.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <cstring>
#include <functional>

using namespace pellanor;

namespace {

// Operates the panel's controls by their numeric ids and reads the results straight from the
// record. SetRecord takes a pointer, and the panel writes through it as soon as a control changes,
// so no apply step comes between an action and its check. The other direction is tested by handing
// over another record and looking at the controls. Each test builds its own shown panel and starts
// from zeroed records, so a nonzero field is one the test or the panel has set.
struct Panel {
    // The window is shown and exposed before use, because the tests check isVisible and send mouse
    // clicks.
    Panel()
    {
        panel.resize(360, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
    }
    template <class W = QWidget>
    W* find(int id)
    {
        // Controls carry "idc_" and their id as object name, so 1032 is looked up as "idc_1032".
        // The result is null if no such child exists or if it is not a W.
        return panel.findChild<W*>(QStringLiteral("idc_%1").arg(id));
    }
    // Aims 8 pixels from the left edge at half height, where a check box has its indicator. A
    // check box ignores clicks beyond its indicator and label, so the centre of a wide one could
    // miss.
    void click(int id) { QTest::mouseClick(find(id), Qt::LeftButton, {}, QPoint(8, find(id)->height() / 2)); }
    CDlgChildMoreSet panel;
};

DataSourceRecord Zeroed()
{
    DataSourceRecord record;
    // Clears the whole record, including what its constructor set; the kind is assigned afterwards
    // because this would wipe it.
    std::memset(&record, 0, sizeof record);
    record.DsKind = DSKIND_SCREEN;
    return record;
}

} // namespace

void MoreSetTest::caseBoxesAreExclusive()
{
    Panel p;
    DataSourceRecord record = Zeroed();
    p.panel.SetRecord(&record);
    struct Step {
        int click;
        int upper, lower;
        bool upperBox, lowerBox;
    };
    // The steps share one record and build on each other. Clicking 1032 sets upper, clicking 1033
    // then sets lower and drops upper, and clicking 1033 again leaves both off.
    const Step steps[] = {
        { 1032, 1, 0, true, false },
        { 1033, 0, 1, false, true },
        { 1033, 0, 0, false, false },
        { 1032, 1, 0, true, false },
        { 1032, 0, 0, false, false },
    };
    for (const Step& s : steps) {
        p.click(s.click);
        QCOMPARE(record.Upper, s.upper);
        QCOMPARE(record.Lower, s.lower);
        QCOMPARE(p.find<QCheckBox>(1032)->isChecked(), s.upperBox);
        QCOMPARE(p.find<QCheckBox>(1033)->isChecked(), s.lowerBox);
    }
    // Loading: lower wins over upper, and 0/0 clears both boxes.
    DataSourceRecord both = Zeroed();
    // Both flags set is a state the clicks above never produce, so it can only come from a loaded
    // record.
    both.Upper = both.Lower = 1;
    DataSourceRecord upper = Zeroed();
    upper.Upper = 1;
    DataSourceRecord none = Zeroed();
    // The same panel is reloaded each time, so a box left checked from the previous record would
    // be noticed.
    for (auto [r, upperBox, lowerBox] :
        { std::tuple { &both, false, true }, std::tuple { &upper, true, false }, std::tuple { &none, false, false } }) {
        p.panel.SetRecord(r);
        QCOMPARE(p.find<QCheckBox>(1032)->isChecked(), upperBox);
        QCOMPARE(p.find<QCheckBox>(1033)->isChecked(), lowerBox);
    }
}

void MoreSetTest::fields_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    const QString longText = QStringLiteral("0123456789ABCDEFGHIJ");
    // The typed text has 20 characters; the first 15, "0123456789ABCDE", have to remain.
    QTest::newRow("prefix cut to 15") << 0 << 1035 << longText << "Prefix" << longText.left(15);
    QTest::newRow("suffix cut to 15") << 0 << 1034 << longText << "Suffix" << longText.left(15);
    QTest::newRow("fill cut to 9") << 5 << 1039 << longText << "FillChar" << longText.left(9);
    // The digits before the first other character count, so "5x" is stored as 5.
    QTest::newRow("count with a letter") << 3 << 1030 << "5x"
                                         << "CutLeftCharCount"
                                         << "5";
    // The record starts with 4 in this field, so 0 shows that emptying the edit was really stored.
    QTest::newRow("empty count") << 3 << 1025 << ""
                                 << "CutRightCharCount"
                                 << "0";
    QTest::newRow("negative count") << 3 << 1027 << "-3"
                                    << "ReserveLeftCharCount"
                                    << "-3";
    // Only the first nine characters are kept, and a number of nine digits always fits a 32-bit
    // int.
    QTest::newRow("count of 12 characters") << 3 << 1029 << "123456789012"
                                            << "ReserveRightCharCount"
                                            << "123456789";
    QTest::newRow("maximum") << 4 << 1043 << "12"
                             << "MaxCapacity"
                             << "12";
    QTest::newRow("minimum") << 5 << 1041 << "8"
                             << "MinCapacity"
                             << "8";
}

void MoreSetTest::fields()
{
    QFETCH(int, tab);
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    Panel p;
    DataSourceRecord record = Zeroed();
    record.CutRightCharCount = 4;
    p.panel.SetRecord(&record);
    // The control's page has to be the current one, or the visibility check below fails.
    p.panel.SelectTab(tab);
    QWidget* control = p.find(id);
    QVERIFY(control && control->isVisible());
    // Some ids name the line edit itself, others a control that contains one, so the child is
    // searched for when the cast gives null.
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit)
        edit = control->findChild<QLineEdit*>();
    // setText emits textChanged but not textEdited, and neither Enter nor a change of focus
    // follows, so the panel has to store the value on the text change alone.
    edit->setText(typed);
    // The lambdas capture the record by reference and read it when called. A field name missing
    // from this map makes at() throw.
    const std::map<QString, std::function<QString()>> fields = {
        { "Prefix", [&] { return ReadWideField(record.Prefix); } },
        { "Suffix", [&] { return ReadWideField(record.Suffix); } },
        { "FillChar", [&] { return ReadWideField(record.FillChar); } },
        { "CutLeftCharCount", [&] { return QString::number(record.CutLeftCharCount); } },
        { "CutRightCharCount", [&] { return QString::number(record.CutRightCharCount); } },
        { "ReserveLeftCharCount", [&] { return QString::number(record.ReserveLeftCharCount); } },
        { "ReserveRightCharCount", [&] { return QString::number(record.ReserveRightCharCount); } },
        { "MaxCapacity", [&] { return QString::number(record.MaxCapacity); } },
        { "MinCapacity", [&] { return QString::number(record.MinCapacity); } },
    };
    QCOMPARE(fields.at(field)(), expected);
}

void MoreSetTest::tabsAndReload()
{
    Panel p;
    DataSourceRecord first = Zeroed();
    first.CutLeftChar = 1;
    first.CutLeftCharCount = 3;
    DataSourceRecord second = Zeroed();
    second.ReserveRightChar = 1;
    second.ReserveRightCharCount = 7;
    p.panel.SetRecord(&first);
    // Tabs 1 and 2 have no page: they are not offered and cannot be chosen.
    for (int tab : { 1, 2 }) {
        QVERIFY(!p.panel.findChild<QPushButton*>(QStringLiteral("moreset_tab_%1").arg(tab)));
        // The request is ignored and the current tab stays 0, rather than an empty page being
        // shown.
        p.panel.SelectTab(tab);
        QCOMPARE(p.panel.CurrentTab(), 0);
        QVERIFY(p.find(1032)->isVisible());
    }
    p.panel.SelectTab(3);
    QVERIFY(p.find<QCheckBox>(1022)->isChecked());
    QCOMPARE(p.find<QLineEdit>(1030)->text(), QStringLiteral("3"));
    // Another source selected while the trim tab is open shows at once.
    p.panel.SetRecord(&second);
    QVERIFY(!p.find<QCheckBox>(1022)->isChecked());
    QVERIFY(p.find<QCheckBox>(1028)->isChecked());
    QCOMPARE(p.find<QLineEdit>(1029)->text(), QStringLiteral("7"));
    p.panel.SelectTab(4);
    // From here the edits must reach only the second record; the last check, on the first one,
    // would catch a pointer kept from before the reload.
    p.find<QComboBox>(1044)->setCurrentIndex(1);
    p.click(1042);
    QCOMPARE(second.ReserveModeWhenMax, 1);
    QCOMPARE(second.MaxCapacityCtl, 1);
    QCOMPARE(first.ReserveModeWhenMax, 0);
}

void MoreSetTest::nullRecordWritesNothing()
{
    Panel p;
    DataSourceRecord record = Zeroed();
    const DataSourceRecord before = record;
    // A real record is set first, so a panel that held on to its old pointer after the null would
    // write into it and be found out.
    p.panel.SetRecord(&record);
    p.panel.SetRecord(nullptr);
    for (int tab : { 0, 3, 4, 5 }) {
        p.panel.SelectTab(tab);
        // Visible edits and boxes are limited to the chosen tab, while the combo boxes below are
        // changed on every tab whether shown or not.
        for (QLineEdit* edit : p.panel.findChildren<QLineEdit*>())
            if (edit->isVisible())
                edit->setText(QStringLiteral("9"));
        for (QCheckBox* box : p.panel.findChildren<QCheckBox*>())
            if (box->isVisible())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        for (QComboBox* combo : p.panel.findChildren<QComboBox*>())
            combo->setCurrentIndex(1);
    }
    // Comparing all bytes catches a write to any field, also to one that no control here is known
    // to set.
    QVERIFY(std::memcmp(&record, &before, sizeof record) == 0);
}
