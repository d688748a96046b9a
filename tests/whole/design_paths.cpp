// The design path of the driven program: a label made from nothing the way a
// user makes it, through the program's own tools and dialogs.
//
//   design  the welcome dialog's "new label", page setup 72 x 76 mm; a text;
//           the label's database set up through the connection wizard on the
//           CSV file PELLANOR_DRIVE_CSV (title row, comma-separated); a
//           Code 128 barcode fed by a serial number from 1001 and an EAN-13
//           fed by the CSV's column "code", both set in the barcode dialog;
//           the field page printing "sample: <value>" before OK;
//           a box drawn with two clicks; a picture linked to the PNG file
//           PELLANOR_DRIVE_PICTURE through the picture dialog. Then the last
//           three steps are undone and redone one by one ("undo <n>: ..." and
//           "redo <n>: ..." lines say what the label holds at each point),
//           the label is saved as PELLANOR_DRIVE_FILE, its dump is printed
//           (tests/whole/label_dump.h) and the window is closed.
//   dump    once a label is open: prints "opened <path>" and the label's
//           dump, and closes the window.
//   rfid    once a label is open: an RFID placed with its tool, dragged by
//           the mouse and deleted with the Delete key, each undone and redone
//           ("<step>: <kind>@<x>,<y> ..." lines say what the label holds),
//           the deletion undone again; then Save, whose warning that label
//           files keep no RFID ("warning: <text>") is answered No, and the
//           window closed without saving.
//   unread-source  a label whose connection "items" could not be read when
//           it opened: the reading dialog, when it shows, is cancelled
//           ("reading cancelled"), and the message about the connection
//           answered ("at open: <text>"). Its text is selected and Enter
//           opens its properties on the data source page, which prints
//           "fields: <names>", "read: yes|no" and "unread: <message>".
//           With PELLANOR_DRIVE_CSV set, the folder of that name is replaced
//           by a file holding PELLANOR_DRIVE_TABLE and Read again is pressed:
//           the page then prints its fields and sample. Without it, Read
//           again is pressed and its reading dialog cancelled ("reading
//           again cancelled"), the page printing again. The properties are
//           then cancelled and the window closed.
#include "tests/whole/label_dump.h"
#include "tests/whole/program_driver.h"

#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "platform/rowvane/rowvane.h"
#include "properties/barcode_dialog.h"
#include "properties/data_source_kind_pages.h"
#include "properties/data_source_page.h"
#include "properties/db_settings.h"
#include "properties/db_wizard.h"
#include "properties/picture_dialog.h"
#include "properties/text_dialog.h"
#include "app/command_table.h"
#include "widgets/controls/property_host.h"
#include "widgets/controls/spin_edit_ex.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"
#include "platform/elemiq/elemiq.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace driven {

using namespace pellanor;

namespace {

// Where the steps put their components, in millimetres from the label's corner.
constexpr QPointF kSerialAt { 6, 22 };
constexpr QPointF kEanAt { 6, 46 };
constexpr QPointF kBoxFrom { 44, 6 };
constexpr QPointF kBoxTo { 68, 20 };
constexpr QPointF kPictureAt { 46, 40 };
// A click this far inside a component's corner lands on it.
constexpr QPointF kInside { 2, 2 };

// Zint numbers of the two symbologies.
constexpr int kCode128 = 20;
constexpr int kEan13 = 13;

QString EnvironmentPath(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

CLabelView* View()
{
    return ActiveWorkArea()->ActiveLabelView();
}

CLabelModel& Label()
{
    return View()->Model();
}

// The client point of a place on the label, in millimetres.
QPoint At(QPointF mm)
{
    CLabelView* view = View();
    return view->LabelOffset() + QPoint(qRound(mm.x() * view->PixelsPerMmX()), qRound(mm.y() * view->PixelsPerMmY()));
}

// The main window with nothing over it and the label drawn as it is now.
bool Drawn()
{
    return LabelOpenAndIdle() && View()->IsRenderIdle();
}

// A click where a user clicks a control: near its left end, where a radio
// button's circle and a check box's box are.
void Click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(std::min(8, widget->width() / 2), widget->height() / 2));
}

// Moves through a list box with the keyboard, as a user does, until the
// entry at index (or of the text) is current.
void ChooseEntry(QComboBox* combo, int index)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentIndex() < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

void ChooseEntry(QComboBox* combo, const QString& text)
{
    ChooseEntry(combo, combo->findText(text));
}

// Replaces a line's text by typing.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

template <class W>
W* Child(QWidget* parent, int controlId)
{
    return parent ? parent->findChild<W*>(QStringLiteral("idc_%1").arg(controlId)) : nullptr;
}

void UseTool(int command, QPointF mm)
{
    theApp()->CommandAction(command)->trigger();
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, At(mm));
}

void DoubleClickOn(QPointF mm)
{
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, At(mm + kInside));
}

CComponentManager* ComponentAt(int index)
{
    return index < Label().ComponentCount() ? Label().Component(index) : nullptr;
}

const DataSource* FirstSource(int index)
{
    CComponentManager* component = ComponentAt(index);
    return component && !component->DataSources().empty() ? &component->DataSources().front() : nullptr;
}

int Symbology(int index)
{
    CComponentManager* component = ComponentAt(index);
    return component && component->Kind() == KIND_CODEBAR ? static_cast<CCodebarManager*>(component)->GetSymbology()
                                                          : -1;
}

bool PictureHasImage(int index)
{
    CComponentManager* component = ComponentAt(index);
    return component && component->Kind() == KIND_PICTURE && !static_cast<CPictureManager*>(component)->Image().empty();
}

// "text barcode barcode box picture(image)": the kinds in drawing order.
QString Contents()
{
    QStringList kinds;
    for (int i = 0; i < Label().ComponentCount(); ++i) {
        switch (Label().Component(i)->Kind()) {
        case KIND_TEXT: kinds << QStringLiteral("text"); break;
        case KIND_CODEBAR: kinds << QStringLiteral("barcode:%1").arg(Symbology(i)); break;
        case KIND_BOX: kinds << QStringLiteral("box"); break;
        case KIND_PICTURE:
            kinds << (PictureHasImage(i) ? QStringLiteral("picture(image)") : QStringLiteral("picture(none)"));
            break;
        default: kinds << QStringLiteral("other"); break;
        }
    }
    return kinds.join(u' ');
}

// The label once an undo or redo step has left count components, the picture
// (the fifth) with or without its image.
bool LabelHolds(int count, bool pictureImage)
{
    return Drawn() && Label().ComponentCount() == count && (count < 5 || PictureHasImage(4) == pictureImage);
}

void Report(const char* what, int n)
{
    std::printf("%s %d: %s\n", what, n, qPrintable(Contents()));
    std::fflush(stdout);
}

CDlgBarcodeAttrib* BarcodeDialog()
{
    auto* dialog = VisibleWindowOfType<CDlgBarcodeAttrib>();
    return dialog && dialog->PagesBuilt() ? dialog : nullptr;
}

// The barcode dialog's symbology and first data source chosen by the user:
// the list entry of the symbology, the source's kind in the kind list.
void ChooseBarcodeKind(const QString& symbology, int sourceKind)
{
    CDlgBarcodeAttrib* dialog = BarcodeDialog();
    dialog->TabBar()->setCurrentIndex(0);
    ChooseEntry(dialog->SymbologyPage()->List(), symbology);
    dialog->TabBar()->setCurrentIndex(2);
    CDlgChildDataSource* sources = dialog->DataSourcePage();
    ChooseEntry(sources->KindCombo(), sources->KindCombo()->findData(sourceKind));
}

bool DataSourcePageShows(int kind)
{
    CDlgBarcodeAttrib* dialog = BarcodeDialog();
    return dialog && dialog->DataSourcePage()->isVisible()
        && dialog->DataSourcePage()->ShownPage() == dialog->DataSourcePage()->PageOfKind(kind)
        && dialog->DataSourcePage()->SelectedSource() && dialog->DataSourcePage()->SelectedSource()->Kind() == kind;
}

CDlgDBWizard* WizardAt(int step)
{
    auto* wizard = VisibleWindowOfType<CDlgDBWizard>();
    return wizard && wizard->Step() == step ? wizard : nullptr;
}

Path WizardSteps(const QString& csv)
{
    return {
        { "database wizard", [] { return WizardAt(1) != nullptr; },
            [] {
                CDlgDBWizard* wizard = WizardAt(1);
                Click(wizard->PlatformPage()->Button(1023)); // text file
                Click(wizard->NextButton());
            } },
        { "wizard text file", [] { return WizardAt(3) != nullptr; },
            [csv] {
                CDlgDBWizard* wizard = WizardAt(3);
                TypeInto(wizard->TextPage()->FileEdit(), csv);
                Click(wizard->NextButton());
            } },
        { "wizard delimiter", [] { return WizardAt(5) != nullptr; },
            [] {
                CDlgDBWizard* wizard = WizardAt(5);
                ChooseEntry(wizard->DelimiterPage()->Choice(), 2); // the comma
                Click(wizard->NextButton());
            } },
        { "wizard title row", [] { return WizardAt(6) != nullptr; },
            [] {
                CDlgDBWizard* wizard = WizardAt(6);
                Click(wizard->TitlePage()->Yes());
                Click(wizard->FinishButton());
            } },
        { "connection name", [] { return VisibleWindowOfType<CExtDbTableName>() != nullptr; },
            [] {
                auto* prompt = VisibleWindowOfType<CExtDbTableName>();
                TypeInto(prompt->NameEdit(), QStringLiteral("codes"));
                Click(Child<QPushButton>(prompt, 1043));
            } },
        { "database settings",
            [] {
                auto* settings = VisibleWindowOfType<CDlgDbSetting>();
                return settings && !VisibleWindowOfType<CDlgDBWizard>() && settings->GetAdoAccessorList().size() == 1;
            },
            [] { Click(Child<QPushButton>(VisibleWindowOfType<CDlgDbSetting>(), 1)); } },
    };
}

Path BarcodeSteps()
{
    return {
        { "connection added", [] { return Drawn() && Label().Connections().size() == 1; },
            [] { UseTool(cmd::BarcodeTool, kSerialAt); } },
        { "serial barcode added", [] { return Drawn() && Label().ComponentCount() == 2; },
            [] { DoubleClickOn(kSerialAt); } },
        { "serial barcode dialog", [] { return BarcodeDialog() != nullptr; },
            [] { ChooseBarcodeKind(QStringLiteral("Code 128"), DSKIND_SERIAL); } },
        { "serial number page", [] { return DataSourcePageShows(DSKIND_SERIAL); },
            [] {
                CDlgBarcodeAttrib* dialog = BarcodeDialog();
                auto* current = Child<CSpinEditEx>(dialog->DataSourcePage()->ShownPage(), 1105);
                Type(current, QStringLiteral("1001"));
                Click(dialog->OkButton());
            } },
        { "code 128 set",
            [] {
                const DataSource* source = FirstSource(1);
                return Drawn() && Symbology(1) == kCode128 && source && source->Kind() == DSKIND_SERIAL;
            },
            [] { UseTool(cmd::BarcodeTool, kEanAt); } },
        { "ean barcode added", [] { return Drawn() && Label().ComponentCount() == 3; }, [] { DoubleClickOn(kEanAt); } },
        { "ean barcode dialog", [] { return BarcodeDialog() != nullptr; },
            [] { ChooseBarcodeKind(QStringLiteral("EAN/JAN-8/13"), DSKIND_DATABASE); } },
        { "database field page", [] { return DataSourcePageShows(DSKIND_DATABASE); },
            [] {
                CDlgBarcodeAttrib* dialog = BarcodeDialog();
                CDataSourceKindPage* page = dialog->DataSourcePage()->ShownPage();
                ChooseEntry(Child<QComboBox>(page, 1049), QStringLiteral("codes"));
                ChooseEntry(Child<QComboBox>(page, 1053), QStringLiteral("code"));
                std::printf("sample: %s\n", qPrintable(Child<QLineEdit>(page, 1024)->text()));
                Click(dialog->OkButton());
            } },
    };
}

Path BoxAndPictureSteps(const QString& picture)
{
    return {
        { "ean-13 set",
            [] {
                const DataSource* source = FirstSource(2);
                return Drawn() && Symbology(2) == kEan13 && source && source->Kind() == DSKIND_DATABASE;
            },
            [] { UseTool(cmd::BoxTool, kBoxFrom); } },
        { "box first corner", [] { return Drawn() && View()->PendingShape() != nullptr; },
            [] { QTest::mouseMove(View()->viewport(), At(kBoxTo)); } },
        // The pointer's move reaches the view through the display server.
        { "box drawn out", [] { return Drawn() && View()->PendingShape() && View()->MouseMmX() > kBoxTo.x() - 1; },
            [] { QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, At(kBoxTo)); } },
        { "box added", [] { return Drawn() && Label().ComponentCount() == 4 && !View()->PendingShape(); },
            [] { UseTool(cmd::PictureTool, kPictureAt); } },
        { "picture added", [] { return Drawn() && Label().ComponentCount() == 5; }, [] { DoubleClickOn(kPictureAt); } },
        { "picture dialog",
            [] {
                auto* dialog = VisibleWindowOfType<CDlgImageAttrib>();
                return dialog && dialog->PagesBuilt();
            },
            [] {
                CDlgChildImageSource* page = VisibleWindowOfType<CDlgImageAttrib>()->SourcePage();
                ChooseEntry(page->TypeList(), 1); // a linked file
                Click(page->ChooseLinkedButton());
            } },
        { "picture file", [] { return VisibleWindowOfType<QFileDialog>() != nullptr; },
            [picture] { EnterFileName(picture); } },
        { "picture chosen",
            [] {
                auto* dialog = VisibleWindowOfType<CDlgImageAttrib>();
                auto* copy = dialog ? static_cast<CPictureManager*>(dialog->Context().workingCopy) : nullptr;
                return copy && !VisibleWindowOfType<QFileDialog>() && !copy->Image().empty();
            },
            [] { Click(VisibleWindowOfType<CDlgImageAttrib>()->OkButton()); } },
    };
}

// Undo three times, then redo three times: the picture's file, the picture,
// the box go and come back.
Path UndoRedoSteps()
{
    const auto undo = [] { theApp()->CommandAction(cmd::Undo)->trigger(); };
    const auto redo = [] { theApp()->CommandAction(cmd::Redo)->trigger(); };
    return {
        { "picture set", [] { return LabelHolds(5, true); }, undo },
        { "undone 1", [] { return LabelHolds(5, false); }, [undo] { Report("undo", 1), undo(); } },
        { "undone 2", [] { return LabelHolds(4, false); }, [undo] { Report("undo", 2), undo(); } },
        { "undone 3", [] { return LabelHolds(3, false); }, [redo] { Report("undo", 3), redo(); } },
        { "redone 1", [] { return LabelHolds(4, false); }, [redo] { Report("redo", 1), redo(); } },
        { "redone 2", [] { return LabelHolds(5, false); }, [redo] { Report("redo", 2), redo(); } },
        { "redone 3", [] { return LabelHolds(5, true); },
            [] {
                Report("redo", 3);
                theApp()->CommandAction(cmd::SaveAs)->trigger();
            } },
    };
}

// Where the RFID goes, and where it is dragged to.
constexpr QPointF kRfidAt { 30, 40 };
constexpr QPointF kRfidDrag { 12, 8 };

// "text@2.0,2.0 rfid@30.0,40.0": each component's kind and place in
// millimetres as the engine has it, in drawing order.
QString Places()
{
    QStringList places;
    for (int i = 0; i < Label().ComponentCount(); ++i) {
        CComponentManager* component = Label().Component(i);
        const QString kind = component->Kind() == KIND_RFID ? QStringLiteral("rfid")
            : component->Kind() == KIND_TEXT                ? QStringLiteral("text")
                                                            : QStringLiteral("other");
        places << QStringLiteral("%1@%2,%3")
                      .arg(kind)
                      .arg(double(elemiq::QVZ_GetComponentLeft(component->Component())), 0, 'f', 1)
                      .arg(double(elemiq::QVZ_GetComponentTop(component->Component())), 0, 'f', 1);
    }
    return places.join(u' ');
}

CComponentManager* Rfid()
{
    for (int i = 0; i < Label().ComponentCount(); ++i)
        if (Label().Component(i)->Kind() == KIND_RFID)
            return Label().Component(i);
    return nullptr;
}

float RfidLeft()
{
    return Rfid() ? elemiq::QVZ_GetComponentLeft(Rfid()->Component()) : -1.0f;
}

void Note(const char* step)
{
    std::printf("%s: %s\n", step, qPrintable(Places()));
    std::fflush(stdout);
}

// A press on the RFID, a drag by kRfidDrag in a few steps, a release.
void DragRfid()
{
    QWidget* viewport = View()->viewport();
    const QPoint from = At(kRfidAt + kInside);
    const QPoint to = At(kRfidAt + kInside + kRfidDrag);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4,
            viewport->mapToGlobal(from + (to - from) * i / 4), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

void Append(Path& path, Path more)
{
    for (Step& step : more)
        path.push_back(std::move(step));
}

// The database field page of the open text properties, once it shows.
CDlgChildExtDbField* DatabaseFieldPage()
{
    auto* dialog = VisibleWindowOfType<CDlgTextAttrib>();
    if (!dialog || !dialog->PagesBuilt() || !dialog->DataSourcePage()->isVisible())
        return nullptr;
    auto* page = qobject_cast<CDlgChildExtDbField*>(dialog->DataSourcePage()->ShownPage());
    return page && page->isVisible() ? page : nullptr;
}

void PrintDatabaseFieldPage()
{
    CDlgChildExtDbField* page = DatabaseFieldPage();
    auto* fields = Child<QComboBox>(page, 1053);
    QStringList names;
    for (int i = 0; i < fields->count(); ++i)
        names << fields->itemText(i);
    const auto connection = rowvane::FindConnection(Label().Connections().front().AdoHandle);
    std::printf("fields: %s\nread: %s\nunread: %s\nsample: %s\n", qPrintable(names.join(u',')),
        connection && connection->HasRecords() ? "yes" : "no",
        page->UnreadMessage()->isVisible() ? qPrintable(page->UnreadMessage()->text()) : "",
        qPrintable(Child<QLineEdit>(page, 1024)->text()));
    std::fflush(stdout);
}

QProgressDialog* ReadingDialog()
{
    return VisibleWindowOfType<QProgressDialog>();
}

} // namespace

Path DesignSteps()
{
    const QString file = DriveFile();
    Path path {
        { "welcome dialog", [] { return Window("dlg_486") != nullptr; },
            [] { Click(Window("dlg_486")->findChild<QWidget*>(QStringLiteral("idc_1249"))); } },
        { "page setup", [] { return Window("idd_401") != nullptr; },
            [] {
                auto* dialog = static_cast<CPropertyHost*>(Window("idd_401"));
                Type(Child<CSpinEditEx>(dialog, 1117), QStringLiteral("72"));
                Type(Child<CSpinEditEx>(dialog, 1118), QStringLiteral("76"));
                Click(dialog->OkButton());
            } },
        { "new label shown", Drawn, AddText },
        { "text added", [] { return Drawn() && Label().ComponentCount() == 1; },
            [] { theApp()->CommandAction(cmd::DatabaseSettings)->trigger(); } },
    };
    Append(path, WizardSteps(EnvironmentPath("PELLANOR_DRIVE_CSV")));
    Append(path, BarcodeSteps());
    Append(path, BoxAndPictureSteps(EnvironmentPath("PELLANOR_DRIVE_PICTURE")));
    Append(path, UndoRedoSteps());
    Append(path,
        {
            { "save as", [] { return VisibleWindowOfType<QFileDialog>() != nullptr; },
                [file] { EnterFileName(file); } },
            { "label saved", [file] { return Drawn() && QFileInfo::exists(file) && ActiveWorkArea()->Path() == file; },
                [] {
                    PrintLabelDump();
                    CloseMainWindow();
                } },
        });
    return path;
}

Path RfidSteps()
{
    const auto undo = [] { theApp()->CommandAction(cmd::Undo)->trigger(); };
    const auto redo = [] { theApp()->CommandAction(cmd::Redo)->trigger(); };
    auto start = std::make_shared<float>(0.0f);
    const auto holds = [](int count) { return Drawn() && Label().ComponentCount() == count; };
    return {
        { "label open", [holds] { return holds(1); }, [] { UseTool(cmd::RfidTool, kRfidAt); } },
        { "rfid added", [holds] { return holds(2) && Rfid(); }, [undo] { Note("added"), undo(); } },
        { "add undone", [holds] { return holds(1); }, [redo] { Note("add undone"), redo(); } },
        { "add redone", [holds] { return holds(2) && Rfid(); },
            [start] {
                Note("add redone");
                *start = RfidLeft();
                DragRfid();
            } },
        { "dragged", [start] { return Drawn() && RfidLeft() > *start + 1; }, [undo] { Note("dragged"), undo(); } },
        { "drag undone", [start] { return Drawn() && Rfid() && std::abs(RfidLeft() - *start) < 0.01f; },
            [redo] { Note("drag undone"), redo(); } },
        { "drag redone", [start] { return Drawn() && RfidLeft() > *start + 1; },
            [] {
                Note("drag redone");
                View()->setFocus();
                QTest::keyClick(View(), Qt::Key_Delete);
            } },
        { "deleted", [holds] { return holds(1); }, [undo] { Note("deleted"), undo(); } },
        { "delete undone", [holds] { return holds(2) && Rfid(); }, [redo] { Note("delete undone"), redo(); } },
        { "delete redone", [holds] { return holds(1); }, [undo] { Note("delete redone"), undo(); } },
        { "rfid back", [holds] { return holds(2) && Rfid(); }, [] { theApp()->CommandAction(cmd::Save)->trigger(); } },
        { "rfid warning", MessageShown, [] { Answer("warning", QMessageBox::No); } },
        { "not saved", [holds] { return holds(2) && !MessageShown(); },
            [] {
                Say("not saved");
                CloseMainWindow();
            } },
        { "save question", MessageShown, [] { Answer("asked", QMessageBox::No); } },
    };
}

Path UnreadSourceSteps()
{
    const QString folder = EnvironmentPath("PELLANOR_DRIVE_CSV");
    const QByteArray table = qgetenv("PELLANOR_DRIVE_TABLE");
    Path path {
        { "reading or message", [] { return ReadingDialog() || MessageShown(); },
            [] {
                if (QProgressDialog* reading = ReadingDialog()) {
                    Say("reading cancelled");
                    QTest::mouseClick(reading->findChild<QPushButton*>(), Qt::LeftButton);
                }
            } },
        { "message at open", [] { return !ReadingDialog() && MessageShown(); },
            [] { Answer("at open", QMessageBox::Ok); } },
        { "label open", [] { return Drawn() && Label().ComponentCount() == 1; },
            [] {
                View()->SelectAll();
                View()->viewport()->setFocus();
                QTest::keyClick(View()->viewport(), Qt::Key_Return);
            } },
        { "text properties",
            [] {
                auto* dialog = VisibleWindowOfType<CDlgTextAttrib>();
                return dialog && dialog->PagesBuilt();
            },
            [] {
                auto* dialog = VisibleWindowOfType<CDlgTextAttrib>();
                for (int tab = 0; tab < dialog->TabBar()->count(); ++tab)
                    if (dialog->PageOfTab(tab)->isAncestorOf(dialog->DataSourcePage())
                        || dialog->PageOfTab(tab) == dialog->DataSourcePage())
                        dialog->TabBar()->setCurrentIndex(tab);
            } },
        { "database field page", [] { return DatabaseFieldPage() != nullptr; },
            [folder, table] {
                PrintDatabaseFieldPage();
                if (!folder.isEmpty()) {
                    QDir(folder).removeRecursively();
                    QFile file(folder);
                    if (file.open(QIODevice::WriteOnly))
                        file.write(table);
                }
                Click(DatabaseFieldPage()->ReadAgainButton());
            } },
    };
    const auto closeAll = [] {
        PrintDatabaseFieldPage();
        Click(VisibleWindowOfType<CDlgTextAttrib>()->CancelButton());
    };
    if (folder.isEmpty()) {
        Append(path,
            { { "reading again", [] { return ReadingDialog() != nullptr; },
                  [] {
                      Say("reading again cancelled");
                      QTest::mouseClick(ReadingDialog()->findChild<QPushButton*>(), Qt::LeftButton);
                  } },
                { "reading again ended", [] { return !ReadingDialog() && DatabaseFieldPage(); }, closeAll } });
    } else {
        Append(path,
            { { "read again",
                [] {
                    auto* fields = DatabaseFieldPage() ? Child<QComboBox>(DatabaseFieldPage(), 1053) : nullptr;
                    return fields && fields->count() > 1;
                },
                closeAll } });
    }
    Append(path,
        { { "properties closed", [] { return Drawn(); }, CloseMainWindow },
            { "save question", MessageShown, [] { Answer("asked", QMessageBox::No); } } });
    return path;
}

Path DumpSteps()
{
    return {
        { "label open", Drawn,
            [] {
                std::printf("opened %s\n", qPrintable(ActiveWorkArea()->Path()));
                PrintLabelDump();
                CloseMainWindow();
            } },
    };
}

} // namespace driven
