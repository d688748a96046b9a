// Renders a gallery of every control in its states, once in Chinese and once
// in English, to <build>/screenshots/controls-<zh|en>.png and the symbol
// picker to symbol-picker-<zh|en>.png.
#include "widgets/glyphet/glyphet.h"
#include "platform/vocabra/vocabra.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/preview_static.h"
#include "widgets/controls/selection_list.h"
#include "widgets/controls/spin_edit_ex.h"
#include "widgets/controls/static_ex.h"
#include "widgets/controls/symbol_edit.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Looked up with Lang_Text in Build, so the unit beside the first spin field follows the language
// that is loaded at that moment.
constexpr int kUnitMm = 30006;

// Puts each caption of the gallery in its state with the events a pointer
// would send (sent straight to the control, so one hover does not end another).
void ApplyStates(QWidget& window)
{
    // findChildren searches at every depth, so a CStaticEx nested inside another control turns up
    // here too. Such a label has no galleryState property; toInt on the missing value gives 0, the
    // same as the first caption of the gallery.
    for (CStaticEx* label : window.findChildren<CStaticEx*>()) {
        const int state = label->property("galleryState").toInt();
        const QPointF inside(5, 5);
        // This is a threshold, not an equality test, so that a state above Hover also gets the
        // enter event before its press.
        if (state >= CStaticEx::Hover) {
            // The three points are the same spot in label, window and screen coordinates. mapTo
            // needs the window to be an ancestor of the label, which findChildren guarantees.
            QEnterEvent enter(inside, label->mapTo(&window, inside), label->mapToGlobal(inside));
            QApplication::sendEvent(label, &enter);
        }
        if (state == CStaticEx::Pressed) {
            // No release follows, so the caption is still held down when the picture is taken.
            QMouseEvent press(QEvent::MouseButtonPress, inside, label->mapToGlobal(inside), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(label, &press);
        }
    }
}

// Holds the page data next to the window because Build passes the address of page to the preview.
// A local in Build would be gone before the window is painted.
struct Gallery {
    QWidget window;
    pellanor::PageAttribBlock page {};
};

// Makes a caption that carries colours for all three states but starts in none of them by itself.
// The wanted state is only noted in a property, and ApplyStates later brings it about with events.
// The parent owns the label.
CStaticEx* StateStatic(QWidget* parent, const QString& caption, int state)
{
    auto* label = new CStaticEx(parent);
    label->SetCaption(caption);
    label->SetFillColors(QColor(240, 240, 240), CStaticEx::NormalBit);
    label->SetFillColors(QColor(200, 220, 255), CStaticEx::HoverBit);
    label->SetFillColors(QColor(255, 210, 200), CStaticEx::PressedBit);
    label->SetTextColors(QColor(0, 0, 160), CStaticEx::HoverBit);
    label->SetTextColors(QColor(160, 0, 0), CStaticEx::PressedBit);
    // Each text background repeats the fill of the same state, so the text does not stand in a box
    // of another colour.
    label->SetTextBackgroundColors(QColor(240, 240, 240), CStaticEx::NormalBit);
    label->SetTextBackgroundColors(QColor(200, 220, 255), CStaticEx::HoverBit);
    label->SetTextBackgroundColors(QColor(255, 210, 200), CStaticEx::PressedBit);
    label->setMinimumSize(110, 26);
    label->setProperty("galleryState", state);
    return label;
}

// Fills an empty Gallery from top to bottom: spin fields, captions, symbol edit, then preview and
// list side by side. Texts are fetched while the widgets are made, so the language must be loaded
// first. Every widget ends up below gallery.window and is destroyed with it.
void Build(Gallery& gallery)
{
    QWidget& window = gallery.window;
    window.setWindowTitle(Lang_Text(92101));
    auto* layout = new QVBoxLayout(&window);

    auto* spins = new QGroupBox(Lang_Text(92102), &window);
    auto* form = new QFormLayout(spins);
    const QString mm = Lang_Text(kUnitMm);
    struct Row {
        const char* text;
        int mode;
        bool unit;
        bool enabled;
    } rows[] = { { "72.00", EDIT_UNSIGNED_DECIMAL, true, true }, { "-5", EDIT_SIGNED_INTEGER, false, true },
        { "203", EDIT_UNSIGNED_INTEGER, false, false } };
    // The fields get the ids 1100, 1101 and 1102 in row order.
    int id = 1100;
    for (const Row& row : rows) {
        auto* field = new CSpinEditEx(spins, id++);
        field->setFixedSize(160, 24);
        field->SetInputMode(row.mode);
        if (row.unit)
            field->SetUnit(mm);
        field->SetText(QString::fromLatin1(row.text));
        field->EnableInput(row.enabled);
        form->addRow(QString("%1 %2").arg(Lang_Text(92103)).arg(row.mode), field);
    }
    layout->addWidget(spins);

    auto* statics = new QGroupBox(Lang_Text(92104), &window);
    auto* staticRow = new QHBoxLayout(statics);
    const int captions[] = { 92105, 92106, 92107 };
    // The loop counter picks the caption and is also the state: 0 goes with text 92105, 1 with
    // 92106 and 2 with 92107.
    for (int state = 0; state < 3; ++state)
        staticRow->addWidget(StateStatic(statics, Lang_Text(captions[state]), state));
    layout->addWidget(statics);

    auto* symbols = new QGroupBox(Lang_Text(92108), &window);
    auto* symbolLayout = new QVBoxLayout(symbols);
    auto* symbolEdit = new CSymbolEdit(symbols);
    // Mixes plain text with a line break and the control characters 29, 30 and 4, which have no
    // glyph of their own, so the picture shows how the edit displays them.
    symbolEdit->SetSymbolText(
        QStringLiteral("(01)12345678901231") + QChar(29) + QStringLiteral("(10)LOT42\r\nA") + QChar(30) + QChar(4));
    symbolEdit->setFixedHeight(60);
    symbolLayout->addWidget(symbolEdit);
    layout->addWidget(symbols);

    auto* previewBox = new QGroupBox(Lang_Text(92109), &window);
    auto* previewLayout = new QHBoxLayout(previewBox);
    // The grid fits the sheet with a little to spare. Across: 4 + 3 * 30 + 2 * 2 + 4 = 102 of 104.
    // Down: 3 + 2 * 25 + 1 * 3 + 3 = 59 of 60.
    gallery.page.LabelSizeWidth = 104;
    gallery.page.LabelSizeHeight = 60;
    gallery.page.PageSizeWidth = 30;
    gallery.page.PageSizeHeight = 25;
    gallery.page.Rows = 2;
    gallery.page.Cols = 3;
    gallery.page.ColsSpace = 2;
    gallery.page.RowsSpace = 3;
    gallery.page.LeftDis = 4;
    gallery.page.RightDis = 4;
    gallery.page.TopDis = 3;
    gallery.page.BottomDis = 3;
    auto* preview = new CPreviewStatic(previewBox);
    preview->setFixedSize(260, 170);
    preview->SetPage(&gallery.page);
    preview->CreateBuffer();
    previewLayout->addWidget(preview);

    auto* list = new CListCtrlAlwaysShowSelect(previewBox);
    list->setColumnCount(2);
    list->setHeaderLabels({ Lang_Text(92110), Lang_Text(92111) });
    const char* sources[][2] = { { "1", "Fixed text" }, { "2", "Serial" }, { "3", "Date" }, { "4", "Database" } };
    for (const auto& source : sources)
        list->addTopLevelItem(new QTreeWidgetItem({ QString::fromLatin1(source[0]), QString::fromLatin1(source[1]) }));
    // Extended selection allows several rows at once; the two middle rows are then selected
    // together.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    list->setFixedSize(220, 170);
    previewLayout->addWidget(list);
    layout->addWidget(previewBox);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    bool ok = true;
    for (const char* language : { "Chinese", "English" }) {
        // Must come before Build, which copies the texts into the widgets once.
        Lang_LoadLanguage(QString::fromLatin1(language));
        const QString suffix = QString::fromLatin1(language) == "Chinese" ? "zh" : "en";
        Gallery gallery;
        Build(gallery);
        gallery.window.show();
        // The call stands before "&& ok" so that it runs even after an earlier failure. The
        // remaining pictures are still made, and one failure is enough for exit code 1.
        ok = QTest::qWaitForWindowExposed(&gallery.window) && ok;
        // Sent once the window is on screen, so that the global positions are real, and before the
        // picture is taken.
        ApplyStates(gallery.window);
        ok = SaveScreenshot(gallery.window, "controls-" + suffix) && ok;
        ShowSymbolDlg(&gallery.window);
        QWidget* picker = glyphet::SymbolDialog();
        ok = QTest::qWaitForWindowExposed(picker) && ok;
        ok = SaveScreenshot(*picker, "symbol-picker-" + suffix) && ok;
        picker->close();
        // main never enters app.exec(), so deletions queued by closing the picker are carried out
        // here, while the gallery still exists and before the next language is loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return ok ? 0 : 1;
}
