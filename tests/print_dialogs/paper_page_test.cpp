// The paper tab: sheet sizes from presets or typed, the widest-paper rules,
// orientation and resolution, on the real dialog.
#include "tests/print_dialogs/page_setup_support.h"
#include "tests/print_dialogs/page_setup_tests.h"

#include "print_dialogs/paper_page.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QAccessible>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace pellanor;

namespace {
// Set by init and cleared by cleanup, so it points to live prompts only while a test or one of its
// rows runs.
RecordingPrompts* g_prompts = nullptr;

using PaperAction = std::function<void(CDlgChildPage&)>;

// One row of the paper rules: a sheet to open, an optional action on the tab, and what the fields
// and the record must hold afterwards.
struct PaperCase {
    const char* name;
    float width;
    float height;
    // 0 is portrait and 1 landscape.
    int dir;
    // Left null when opening the dialog is itself what the case checks.
    PaperAction action;
    // Expected: width field, height field, whether they take input, preset index.
    QString widthText;
    QString heightText;
    bool enabled;
    // 14 is the last entry, the user's own size, and goes with unlocked fields; the lower numbers
    // used here are fixed presets, which lock them.
    int preset;
    // Expected record: sheet, cell and paper widths, sheet and paper heights.
    QList<float> record;
};

QRadioButton* Radio(QWidget& page, int id)
{
    return page.findChild<QRadioButton*>(QStringLiteral("idc_%1").arg(id));
}

// The toggle a screen reader offers on a radio button: it checks the button
// without a click.
void ToggleByAssistiveTool(QRadioButton* radio)
{
    // A failed QVERIFY here leaves only this helper; the test goes on to its own comparisons but
    // is marked failed.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(radio);
    QVERIFY(accessible && accessible->actionInterface());
    QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(radio->isChecked());
}

const std::vector<PaperCase>& PaperCases()
{
    // Built once and shared, so the index in a data row still finds its case when the test runs.
    // The limit in these cases is 115 mm, but the ways to reach it differ: typing 120 is held to
    // 115 in landscape and kept in portrait, while an up click at 115 in portrait leaves the field
    // and the paper width at 115 and stores 108 as sheet and cell width.
    static const std::vector<PaperCase> cases = {
        { "a fraction is cut on opening", 72.6f, 76, 0, nullptr, "72", "76", true, 14, { 72, 72, 72, 76, 76 } },
        { "a preset opens chosen", 100, 50, 0, nullptr, "100", "50", false, 9, { 100, 100, 100, 50, 50 } },
        { "another size opens as the user's", 101, 50, 0, nullptr, "101", "50", true, 14, { 101, 101, 101, 50, 50 } },
        { "landscape width held to the widest paper", 101, 50, 1,
            [](CDlgChildPage& page) { Type(page.WidthField(), QStringLiteral("120")); }, "115", "50", true, 14,
            { 115, 115, 115, 50, 50 } },
        { "portrait width typed is not cut", 101, 50, 0,
            [](CDlgChildPage& page) { Type(page.WidthField(), QStringLiteral("120")); }, "120", "50", true, 14,
            { 120, 120, 120, 50, 50 } },
        { "portrait up past the widest paper", 115, 50, 0, [](CDlgChildPage& page) { ClickUp(page.WidthField()); },
            "115", "50", true, 14, { 108, 108, 115, 50, 50 } },
        { "down steps below nothing", 101, 50, 0, [](CDlgChildPage& page) { ClickDown(page.WidthField()); }, "100",
            "50", true, 14, { 100, 100, 100, 50, 50 } },
        { "the user's entry sets 72 x 76", 100, 50, 0,
            [](CDlgChildPage& page) {
                // The user's own entry is taken as the last one, whatever the number of presets
                // before it.
                auto* presets = page.findChild<QComboBox*>(QStringLiteral("idc_1030"));
                Choose(presets, presets->count() - 1);
            },
            "72", "76", true, 14, { 72, 72, 72, 76, 76 } },
        { "a preset chosen fills and locks the fields, a tall one held", 101, 50, 0,
            [](CDlgChildPage& page) { Choose(page.findChild<QComboBox*>(QStringLiteral("idc_1030")), 13); }, "104",
            "115", false, 13, { 104, 104, 104, 115, 115 } },
        { "landscape radio cuts the width", 120, 50, 0, [](CDlgChildPage& page) { ClickBox(Radio(page, 3016)); }, "115",
            "50", true, 14, { 115, 115, 115, 50, 50 } },
        { "landscape checked by an assistive tool cuts the width", 120, 50, 0,
            [](CDlgChildPage& page) { ToggleByAssistiveTool(Radio(page, 3016)); }, "115", "50", true, 14,
            { 115, 115, 115, 50, 50 } },
        { "portrait checked by an assistive tool cuts the height", 50, 120, 1,
            [](CDlgChildPage& page) { ToggleByAssistiveTool(Radio(page, 3017)); }, "50", "115", true, 14,
            { 50, 50, 50, 115, 115 } },
    };
    return cases;
}
} // namespace

Q_DECLARE_METATYPE(PaperCase)

void PaperPageTest::init()
{
    g_prompts = new RecordingPrompts;
}

void PaperPageTest::cleanup()
{
    // The destructor also uninstalls the prompts, so the deleted object is not left registered.
    delete g_prompts;
    g_prompts = nullptr;
}

void PaperPageTest::paperRules_data()
{
    // A row holds only the number of its case; the test looks the case up again in PaperCases().
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < PaperCases().size(); ++i)
        QTest::newRow(PaperCases()[i].name) << static_cast<int>(i);
}

void PaperPageTest::paperRules()
{
    QFETCH(int, index);
    const PaperCase& c = PaperCases()[static_cast<std::size_t>(index)];
    PageAttribBlock start = PlainPage(c.width, c.height);
    start.PageDir = c.dir;
    CDlgPageSetting dialog;
    dialog.SetPage(start);
    // The spy must be attached before Init, because opening already emits pageSize when it cuts
    // the size; OpenDialog runs Init itself, so a spy on its result would come too late.
    QSignalSpy sizes(dialog.PaperPage(), &CDlgChildPage::pageSize);
    dialog.Init();
    dialog.show();
    CDlgChildPage& page = *dialog.PaperPage();
    if (c.action)
        c.action(page);
    QCOMPARE(TextOf(page.WidthField()), c.widthText);
    QCOMPARE(TextOf(page.HeightField()), c.heightText);
    QCOMPARE(InputEnabled(page.WidthField()), c.enabled);
    QCOMPARE(InputEnabled(page.HeightField()), c.enabled);
    QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("idc_1030"))->currentIndex(), c.preset);
    const PageAttribBlock& got = *dialog.GetPageAttrib();
    const QList<float> record
        = { got.LabelSizeWidth, got.PageSizeWidth, got.PageSizeWidthPI, got.LabelSizeHeight, got.PageSizeHeightPI };
    QCOMPARE(record, c.record);
    // Case 0 is the one that opens a 72.6 mm wide sheet, so it must stay first in the table.
    if (index == 0) {
        // The cut width is reported to the dialog as the sheet's size.
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.first(), QVariantList({ 72, 76 }));
    }
}

void PaperPageTest::resolutionStaysUntilChosen()
{
    PageAttribBlock start = PlainPage(60, 40);
    start.DPI = 203;
    auto dialog = OpenDialog(start);
    auto* dpi = dialog->PaperPage()->findChild<QComboBox*>(QStringLiteral("idc_1031"));
    QCOMPARE(dpi->currentText(), QStringLiteral("200DPI"));
    QCOMPARE(dialog->GetPageAttrib()->DPI, 203);
    // The list shows 200DPI for a record of 203, and opening leaves the record alone. Only a
    // choice rewrites it, so picking 200DPI here turns 203 into 200.
    Choose(dpi, 0);
    QCOMPARE(dialog->GetPageAttrib()->DPI, 200);
    Choose(dpi, 2);
    QCOMPARE(dialog->GetPageAttrib()->DPI, 600);
    // The print way follows its list; the turn its check box.
    Choose(dialog->PaperPage()->findChild<QComboBox*>(QStringLiteral("idc_1032")), 1);
    QCOMPARE(dialog->GetPageAttrib()->PrintWay, 1);
}
