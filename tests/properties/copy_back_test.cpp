// Each dialog's OK through the label's copy-back is one undo step: undo gives
// back the component as it was, redo as the dialog left it; Cancel records
// and changes nothing. RunAttribDialog runs the dialog of the copy's kind.
#include "tests/properties/attrib_test_support.h"
#include "tests/properties/attrib_tests.h"

#include "properties/attrib_dialogs.h"
#include "properties/barcode_dialog.h"
#include "properties/data_source_page.h"
#include "properties/picture_dialog.h"
#include "properties/shape_dialogs.h"
#include "properties/text_dialog.h"

#include "widgets/controls/selection_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

using namespace pellanor;
using namespace attrib_test;

namespace {

// One edit per kind, made through the dialog's widgets.
struct KindEdit {
    ComponentKind kind;
    // Must make a change that shows in the component's bytes, since okIsOneUndoStep requires them
    // to differ after OK.
    std::function<void(CAttribDialog&)> edit;
};

// The position in this list is the index column of okIsOneUndoStep, so its order has to match the
// names given there. The list is static and is built on the first call only.
const std::vector<KindEdit>& KindEdits()
{
    static const std::vector<KindEdit> edits = {
        { KIND_TEXT,
            [](CAttribDialog& d) {
                d.SelectTab(0);
                Click(Control(d.PageOfTab(0), 1077));
                d.SelectTab(2);
                TypeInto(Control<CSpinEditEx>(d.PageOfTab(2), 1050), QStringLiteral("12.5"));
                // A serial number added after the sources there are.
                d.SelectTab(1);
                CDlgChildDataSource* page = static_cast<CDlgTextAttrib&>(d).DataSourcePage();
                // The last row stands for a new source. Choosing a kind while it is selected adds
                // a source instead of changing one.
                page->List()->setCurrentItem(page->List()->topLevelItem(page->List()->topLevelItemCount() - 1));
                page->KindCombo()->setCurrentIndex(page->KindCombo()->findData(DSKIND_SERIAL));
            } },
        { KIND_CODEBAR,
            [](CAttribDialog& d) {
                QComboBox* list = static_cast<CDlgBarcodeAttrib&>(d).SymbologyPage()->List();
                list->setCurrentIndex(list->findText(QStringLiteral("Code 93")));
                // Stands in for the user's choice, as setCurrentIndex does not send activated.
                emit list->activated(list->currentIndex());
            } },
        { KIND_LINE,
            [](CAttribDialog& d) { TypeInto(Control<CSpinEditEx>(d.PageOfTab(0), 1147), QStringLiteral("3")); } },
        { KIND_BOX,
            [](CAttribDialog& d) { TypeInto(Control<CSpinEditEx>(d.PageOfTab(0), 1117), QStringLiteral("22")); } },
        { KIND_ELLIPSE, [](CAttribDialog& d) { Click(Control(d.PageOfTab(0), 1037)); } },
        { KIND_PICTURE,
            [](CAttribDialog& d) {
                auto* page = static_cast<CDlgImageAttrib&>(d).SourcePage();
                page->TypeList()->setCurrentIndex(1);
                emit page->TypeList()->activated(1);
                Click(Control(page, 1136));
            } },
    };
    return edits;
}

} // namespace

void CopyBackTest::okIsOneUndoStep_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("ok");
    // Used only to name the rows, by position in KindEdits. A kind added there needs a name here,
    // or the loop below reads past the end.
    const char* names[] = { "text", "barcode", "line", "box", "ellipse", "picture" };
    for (int i = 0; i < int(KindEdits().size()); ++i) {
        QTest::addRow("%s ok", names[i]) << i << true;
        QTest::addRow("%s cancel", names[i]) << i << false;
    }
}

void CopyBackTest::okIsOneUndoStep()
{
    QFETCH(int, index);
    QFETCH(bool, ok);
    PromptScope scope;
    const KindEdit& kindEdit = KindEdits()[index];
    Edit edit(kindEdit.kind);
    // The state that both Cancel and a single undo have to bring back byte for byte.
    const QByteArray before = edit.Bytes();
    const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(edit.context);
    Open(*dialog);
    kindEdit.edit(*dialog);
    QTest::mouseClick(ok ? dialog->OkButton() : dialog->CancelButton(), Qt::LeftButton);
    // The dialog itself never touches the live component or the undo list in this test; that is
    // left to CopyBack below, and happens only after OK.
    QCOMPARE(dialog->result(), int(ok ? QDialog::Accepted : QDialog::Rejected));
    if (!ok) {
        // The view copies nothing back and records nothing.
        QCOMPARE(edit.undo.Records().size(), std::size_t(0));
        QCOMPARE(edit.Bytes(), before);
        QVERIFY(!edit.undo.CanUndo());
        return;
    }
    // Counted before the copy-back. The text edit adds a source, so a copy-back that lost or
    // doubled one would show here.
    const std::size_t sources = edit.copy->DataSources().size();
    edit.CopyBack();
    QCOMPARE(edit.live->DataSources().size(), sources);
    const QByteArray after = edit.Bytes();
    // Without a real change the comparison after undo would hold even if undo did nothing.
    QVERIFY(after != before);
    QVERIFY(edit.undo.CanUndo());
    edit.undo.Undo();
    QCOMPARE(edit.Bytes(), before);
    // Nothing is left to undo after one step, which proves that the whole edit was recorded as one
    // and not as a step per field.
    QVERIFY(!edit.undo.CanUndo());
    edit.undo.Redo();
    QCOMPARE(edit.Bytes(), after);
}

void CopyBackTest::runAttribDialogAnswers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ok");
    QTest::newRow("box ok") << int(KIND_BOX) << true;
    QTest::newRow("box cancel") << int(KIND_BOX) << false;
    QTest::newRow("rfid ok") << int(KIND_RFID) << true;
    QTest::newRow("text cancel") << int(KIND_TEXT) << false;
}

void CopyBackTest::runAttribDialogAnswers()
{
    QFETCH(int, kind);
    QFETCH(bool, ok);
    Edit edit(static_cast<ComponentKind>(kind));
    QString title;
    // RunAttribDialog does not return until its dialog closes, so the click is queued beforehand
    // and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CPropertyHost*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        QTest::mouseClick(ok ? dialog->OkButton() : dialog->CancelButton(), Qt::LeftButton);
    });
    QCOMPARE(RunAttribDialog(edit.context), ok);
    // The title is filled only when the timer found a property dialog in front, so an empty one
    // means the expected dialog did not open.
    QVERIFY(!title.isEmpty());

    // A context with nothing in it must answer false, the same as Cancel.
    AttribEditContext none;
    QVERIFY(!RunAttribDialog(none));
}
