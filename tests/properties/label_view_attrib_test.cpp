// The attribute dialogs as the program opens them: a double click in a label
// view runs the installed hook, the dialog edits a working copy, OK copies it
// back as one undo step and Cancel leaves the label and its undo list alone.
#include "tests/design/design_test_support.h"
#include "tests/properties/attrib_test_support.h"

#include "design/dialog_hooks.h"
#include "design/label_document.h"
#include "design/label_view.h"
#include "platform/elemiq/elemiq.h"
#include "platform/vocabra/vocabra.h"
#include "properties/attrib_dialogs.h"
#include "properties/shape_dialogs.h"
#include "properties/text_dialog.h"
#include "model/label_stream.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/rowvane.h"
#include "properties/data_source_kind_pages.h"
#include "properties/data_source_page.h"
#include "common/text/wide_field.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>

using namespace pellanor;
using namespace attrib_test;

// Drives the label view with real mouse events while a modal dialog holds up the test function.
// Each test queues a zero-delay timer before the double click; the dialog's own event loop then
// runs the timer's lambda, which works the controls and closes the dialog with a button. Only
// after that does DoubleClick return, and the label and undo list are checked. The view is rebuilt
// by init for each run, while the hook table outlives it and is therefore saved and put back.
class LabelViewAttribTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void doubleClickOpensTheDialog_data();
    void doubleClickOpensTheDialog();
    void readAgainInTheDialogFillsTheLabelsFields();

private:
    QPoint At(float xMm, float yMm) const;
    void DoubleClick(QPoint client);

    std::unique_ptr<CLabelView> m_view;
    LabelDialogHooks m_savedHooks;
};

void LabelViewAttribTest::init()
{
    // Copied by value before the next line changes the shared table, so cleanup can restore what
    // was there.
    m_savedHooks = LabelHooks();
    LabelHooks().editAttrib = RunAttribDialog;
    m_view = design_test::MakeView();
    // At reads the label offset and the pixel scale, so the label is placed and the frames are
    // waited for before a test computes a click position.
    m_view->PlaceLabel(800, 600);
    m_view->WaitForFrames();
}

void LabelViewAttribTest::cleanup()
{
    // The view goes first, so it never lives on with hooks other than those it was tested with.
    m_view.reset();
    LabelHooks() = m_savedHooks;
}

QPoint LabelViewAttribTest::At(float xMm, float yMm) const
{
    // Each axis has its own scale and is rounded to the nearest pixel before the label's offset is
    // added: at 4 pixels per mm, 12.6 mm becomes 50.4 and then 50 pixels from the label's edge.
    return m_view->LabelOffset()
        + QPoint(static_cast<int>(std::lround(xMm * m_view->PixelsPerMmX())),
            static_cast<int>(std::lround(yMm * m_view->PixelsPerMmY())));
}

void LabelViewAttribTest::DoubleClick(QPoint client)
{
    QWidget* viewport = m_view->viewport();
    // A full press and release come first, as with a real mouse, where the double-click event
    // takes the place of the second press.
    QTest::mousePress(viewport, Qt::LeftButton, {}, client);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, client);
    QMouseEvent dbl(
        QEvent::MouseButtonDblClick, client, viewport->mapToGlobal(client), Qt::LeftButton, Qt::LeftButton, {});
    // sendEvent delivers synchronously, so a dialog opened by the view runs and ends inside this
    // call. The release after it pairs with the double click.
    QCoreApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, client);
}

void LabelViewAttribTest::doubleClickOpensTheDialog_data()
{
    QTest::addColumn<bool>("text"); // a text (a style chosen), else a box (a width typed)
    QTest::addColumn<bool>("ok");
    QTest::newRow("box ok") << false << true;
    QTest::newRow("box cancel") << false << false;
    QTest::newRow("text ok") << true << true;
    QTest::newRow("text cancel") << true << false;
}

void LabelViewAttribTest::doubleClickOpensTheDialog()
{
    QFETCH(bool, text);
    QFETCH(bool, ok);
    CLabelModel& label = m_view->Model();
    CComponentManager* m = nullptr;
    if (text) {
        m = label.AddText(20, 20, m_view->Scale());
    } else {
        m = label.AddBox(20, 20, m_view->Scale());
        // The second point, 50/40 after a start at 20/20, gives the box an extent, so the centre
        // of its frame can be clicked.
        elemiq::QVZ_SetNextPoint(m->Component(), 50, 40, 0);
        m->MoveFinish();
    }
    // With nothing selected, the double click has to find the object by its position.
    label.ClearSelection();
    // PullAttrib runs before each ManagerBytes call, so the snapshots compared below are all taken
    // in the same state.
    m->PullAttrib();
    const QByteArray before = ManagerBytes(*m);
    const QRectF frame = elemiq::QVZ_GetCrisisRectMm(m->Component());

    bool opened = false;
    // Must be queued before DoubleClick, which does not return while the dialog is open. If the
    // active modal widget is no attribute dialog, opened stays false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CAttribDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        // The edit differs by dialog type: button 1077 has to give style 7, and 12 typed into
        // field 1117 has to give a width of 12.
        if (auto* textDialog = qobject_cast<CDlgTextAttrib*>(dialog)) {
            textDialog->SelectTab(0);
            Click(Control(textDialog->TextStylePage(), 1077));
        } else if (auto* boxDialog = qobject_cast<CDlgBoxAttrib*>(dialog)) {
            TypeInto(Control<CSpinEditEx>(boxDialog->BoxPage(), 1117), QStringLiteral("12"));
        }
        QTest::mouseClick(ok ? dialog->OkButton() : dialog->CancelButton(), Qt::LeftButton);
    });
    DoubleClick(At(float(frame.center().x()), float(frame.center().y())));
    QVERIFY(opened);
    m->PullAttrib();
    if (!ok) {
        QCOMPARE(ManagerBytes(*m), before);
        QVERIFY(!m_view->Document().UndoList().CanUndo());
        return;
    }
    const QByteArray after = ManagerBytes(*m);
    QVERIFY(after != before);
    if (text)
        QCOMPARE(m->GetTextStyle()->Style, 7);
    else
        QCOMPARE(static_cast<CBoxManager*>(m)->GetWidth(), 12.0f);
    // One Undo has to bring back the exact bytes and leave nothing more to undo, which proves that
    // OK made a single step.
    m_view->Undo();
    m->PullAttrib();
    QCOMPARE(ManagerBytes(*m), before);
    QVERIFY(!m_view->Document().UndoList().CanUndo());
    m_view->Redo();
    m->PullAttrib();
    QCOMPARE(ManagerBytes(*m), after);
}

// A connection whose reading was cancelled, read again from one text's
// data source page: the label's other text bound to it shows its value
// once the dialog ends, Cancel as well.
void LabelViewAttribTest::readAgainInTheDialogFillsTheLabelsFields()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    QFile table(path);
    QVERIFY(table.open(QIODevice::WriteOnly));
    // One heading row and one data row, so the field Name can yield only "bolt". The file is
    // closed before use so that its contents are on disk.
    table.write("Name,Qty\nbolt,3\n");
    table.close();
    CLabelModel& label = m_view->Model();
    DbConnectionRecord items = NewDbConnectionRecord();
    items.DbType = DbKindText;
    items.Hdr = 1;
    WriteWideField(items.DbAlias, QStringLiteral("items"));
    WriteWideField(items.Source, path);
    WriteWideField(items.UsedTables, QStringLiteral(","));
    // The handle is stored in the record before SetConnections takes it, so the label refers to
    // the same connection that is opened below.
    items.AdoHandle = Ado_CreateInstance();
    ApplyDbConnection(items.AdoHandle, items);
    label.SetConnections({ items });
    {
        // The flag is already true when the reading starts, so Ado_Open reports failure. The block
        // ends the scope, and the later reading from the dialog is not cancelled.
        const std::atomic<bool> cancelled { true };
        const rowvane::CancelScope scope(&cancelled);
        QVERIFY(Ado_Open(items.AdoHandle, 0) != 0);
    }
    const auto bound = [&label, this](float y) {
        CComponentManager* text = label.AddText(20, y, m_view->Scale());
        DataSource source(DSKIND_DATABASE);
        WriteWideField(source.Get<DatabaseStruct>()->DbAlias, QStringLiteral("items"));
        WriteWideField(source.Get<DatabaseStruct>()->DbField, QStringLiteral("Name"));
        // Replaces the sources the new text came with; binding and updating come afterwards
        // because they work on this list.
        text->GetDataSourceList() = { source };
        label.BindDatabaseSources(text);
        text->PushAttrib();
        label.UpdateContent(text);
        return text;
    };
    // The texts stand 30 apart, so the double click on the first one's centre does not land on the
    // second.
    CComponentManager* first = bound(20);
    CComponentManager* second = bound(50);
    label.ClearSelection();
    QString content;
    second->GetContent(content);
    // Without this check the final comparison could pass although nothing was read again.
    QVERIFY(content != QStringLiteral("bolt"));

    bool readAgain = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgTextAttrib*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The tab is found by which page contains the data source page, not by a fixed index. It
        // has to be selected first, since isVisible is false for a button on a hidden tab.
        for (int tab = 0; tab < dialog->TabBar()->count(); ++tab)
            if (dialog->PageOfTab(tab)->isAncestorOf(dialog->DataSourcePage()))
                dialog->SelectTab(tab);
        if (auto* page = qobject_cast<CDlgChildExtDbField*>(dialog->DataSourcePage()->ShownPage())) {
            // Noted before the click, which may change what the page shows.
            readAgain = page->ReadAgainButton()->isVisible();
            QTest::mouseClick(page->ReadAgainButton(), Qt::LeftButton);
        }
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    });
    const QRectF frame = elemiq::QVZ_GetCrisisRectMm(first->Component());
    DoubleClick(At(float(frame.center().x()), float(frame.center().y())));
    QVERIFY(readAgain);
    // The second text is checked because the dialog was opened on the first: its value can arrive
    // only through the shared connection.
    second->GetContent(content);
    QCOMPARE(content, QStringLiteral("bolt"));
    QVERIFY(!m_view->Document().UndoList().CanUndo());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Font and language are set after the application object exists and before the first view is
    // built, so every widget in the tests starts with them.
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    LabelViewAttribTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "label_view_attrib_test.moc"
