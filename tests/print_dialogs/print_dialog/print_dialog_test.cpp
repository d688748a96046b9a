// The print dialog: what it stores for each button and check box, what a
// refused print leaves, its counts and connection tabs.
#include "tests/print_dialogs/print_dialog/print_dialog_support.h"
#include "tests/print_dialogs/print_dialog/print_dialog_tests.h"

#include "common/text/wide_field.h"
#include "config/config_store.h"
#include "model/label_model.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/advanced_settings.h"
#include "print_dialogs/print_command.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/printing_texts.h"
#include "print_dialogs/send_file_page.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

#include <cstring>

using namespace pellanor;

namespace {

// Made anew by init and deleted by cleanup, so the messages one test or data row records in shown
// don't count in the next.
RecordingPrompts* g_prompts = nullptr;

// Compares the raw storage, so a change in any field counts without the test naming it. It suits
// flat records only: a member holding a pointer would be compared by address, not by what it
// points to. That is why the tests compare settings and page separately and not a whole
// PrintDialogRequest, whose connections are a growable list.
template <class Record>
bool SameBytes(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

} // namespace

// Qt Test calls this before each test function, and again before each row of a test that has a
// data table.
void PrintDialogTest::init()
{
    g_prompts = new RecordingPrompts;
}

// Runs after a failed check as well, so the printer that selfTestStoresNoCounts puts into the
// global USB list doesn't reach later tests.
void PrintDialogTest::cleanup()
{
    delete g_prompts;
    g_prompts = nullptr;
    SetUsbPrinters({});
}

// The counts of the settings reach the fields as they are, while an unknown print mode falls back
// to the first choice. Two dialogs are built over the same request, the second after the remember
// flags have been cleared.
void PrintDialogTest::opensWithTheLabelsCounts()
{
    PrintDialogRequest request = MakeRequest();
    request.settings.labelCount = 5;
    request.settings.copies = 7;
    request.settings.printMode = 200; // no choice: label mode
    CDlgPrint dialog(request);
    dialog.show();
    CDlgChildPrint* page = dialog.PrintPage();
    QCOMPARE(TextOf(page->LabelCount()), QStringLiteral("5"));
    QCOMPARE(TextOf(page->Copies()), QStringLiteral("7"));
    QCOMPARE(TextOf(page->StartRow()), QStringLiteral("1"));
    // 200 matches no entry of the list, so the choice lands on index 0 instead of leaving the list
    // without a selection.
    QCOMPARE(page->PrintModeList()->currentIndex(), 0);
    QVERIFY(page->Feedback()->isVisible());
    QVERIFY(!page->Compressed()->isVisible());
    QVERIFY(!dialog.SyncPrintButton()->isVisible());
    // The search takes direct children only, so a widget of the same name deeper down, as in one
    // of the connection tabs, can't be picked by mistake. The name is passed on to QVERIFY2, so a
    // failure tells which widget was visible.
    for (const char* hidden : { "idc_1030", "idc_1203", "idc_1173" })
        QVERIFY2(
            !page->findChild<QWidget*>(QString::fromLatin1(hidden), Qt::FindDirectChildrenOnly)->isVisible(), hidden);

    // Without the remember flags the counts start at 1.
    request.settings.saveLabelCount = 0;
    // The request still holds 5 and 7 here, because the first dialog was not accepted. The 1s
    // below therefore come from the cleared flags and not from lost counts.
    request.settings.saveCopies = 0;
    CDlgPrint forgetful(request);
    QCOMPARE(TextOf(forgetful.PrintPage()->LabelCount()), QStringLiteral("1"));
    QCOMPARE(TextOf(forgetful.PrintPage()->Copies()), QStringLiteral("1"));
    QVERIFY(!forgetful.PrintPage()->SaveCopies()->isChecked());
}

// The last two columns are the expected results. Printing to a file gives kind 400 whatever else
// is ticked; otherwise page mode gives 200; in label mode a scan check gives 300 and outranks
// feedback, which gives 100, and with neither the kind is 200. Compressed is stored as 1 only for
// page mode with the box ticked, so the plain row, ticked in label mode, still expects 0.
void PrintDialogTest::storeSettings_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<bool>("feedback");
    QTest::addColumn<bool>("scanCheck");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("compressTicked");
    QTest::addColumn<int>("printKind");
    QTest::addColumn<int>("compressed");
    QTest::newRow("plain") << false << false << false << 0 << true << 200 << 0;
    QTest::newRow("feedback") << false << true << false << 0 << false << 100 << 0;
    QTest::newRow("scan check") << false << true << true << 0 << false << 300 << 0;
    QTest::newRow("page mode, compressed") << false << true << false << 1 << true << 200 << 1;
    QTest::newRow("page mode, plain") << false << true << false << 1 << false << 200 << 0;
    QTest::newRow("page mode with scan check") << false << false << true << 1 << true << 200 << 1;
    QTest::newRow("to file") << true << false << false << 0 << false << 400 << 0;
    QTest::newRow("to file, all ticked") << true << true << true << 1 << true << 400 << 1;
}

// Sets up one row through the widgets, presses one of the two print buttons and checks what was
// written back to the request.
void PrintDialogTest::storeSettings()
{
    QFETCH(bool, toFile);
    QFETCH(bool, feedback);
    QFETCH(bool, scanCheck);
    QFETCH(int, mode);
    QFETCH(bool, compressTicked);
    QFETCH(int, printKind);
    QFETCH(int, compressed);
    PrintDialogRequest request = MakeRequest();
    // No row expects 0, so a kind that the button failed to store can't pass as a right one.
    request.settings.printKind = 0;
    CDlgPrint dialog(request);
    dialog.show();
    CDlgChildPrint* page = dialog.PrintPage();
    if (feedback)
        ClickBox(page->Feedback());
    Choose(page->PrintModeList(), mode);
    // The box is set directly and not clicked, because it is hidden in label mode and the plain
    // row needs it ticked there.
    if (page->Compressed()->isChecked() != compressTicked)
        page->Compressed()->setChecked(compressTicked);
    if (scanCheck) {
        // Both watches run from timers inside the modal loops. The first has to be set before the
        // button is clicked, because that click doesn't return until the windows it opens have
        // closed. The second is set once Return has gone to the lock, since the advanced window
        // opens only after the password is accepted.
        WhenModal<CDlgOutPaperPassWord>([](CDlgOutPaperPassWord* lock) {
            TypeInto(lock->PasswordEdit(), QStringLiteral("quolz"));
            QTest::keyClick(lock->PasswordEdit(), Qt::Key_Return);
            WhenModal<CAdvancedSetting>([](CAdvancedSetting* advanced) {
                ClickBox(advanced->BarcodeCheck());
                advanced->accept();
            });
        });
        QTest::mouseClick(dialog.AdvancedButton(), Qt::LeftButton);
        // The tick in the advanced window has to reach the dialog itself, since the print button
        // reads it from there when it works out the kind.
        QCOMPARE(dialog.IsScanCheck(), 1);
    }
    QTest::mouseClick(toFile ? dialog.PrintToFileButton() : dialog.OkButton(), Qt::LeftButton);
    // The cast gives both sides the type int, which QCOMPARE needs because it doesn't convert
    // between types.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(request.settings.printKind, printKind);
    QCOMPARE(request.settings.compressed, compressed);
    QCOMPARE(request.settings.printMode, mode);
    QCOMPARE(request.settings.directionCode, 1);
    QVERIFY(request.changed);
    QVERIFY(g_prompts->shown.isEmpty());
}

// Each row has one message to expect, although a row may be wrong in more than one way.
void PrintDialogTest::refusedPrintStoresNothing_data()
{
    QTest::addColumn<QString>("startRow");
    QTest::addColumn<QString>("labelCount");
    QTest::addColumn<QString>("message");
    QTest::newRow("start row 0") << "0"
                                 << "1" << Lang_Text(pellanor::kTextStartRowTooSmall);
    // Both values are refusable here: the row is below 1 and three labels of fixed texts are asked
    // for. Expecting the start row message alone fixes the order of the checks, start row first.
    QTest::newRow("start row negative") << "-4"
                                        << "3" << Lang_Text(pellanor::kTextStartRowTooSmall);
    QTest::newRow("three labels of fixed texts") << "1"
                                                 << "3" << Lang_Text(pellanor::kTextNothingSerialised);
    // The number is beyond 2147483647. It has to be refused like any other count above one, and
    // must not wrap round or be read as a single label.
    QTest::newRow("more labels than an int holds") << "1"
                                                   << "99999999999" << Lang_Text(pellanor::kTextNothingSerialised);
}

// Changes the counts, two boxes and the connection tab, then lets the print be refused. Everything
// has to stay in the dialog, with the request as it was, so that the user can correct the entry
// and try again.
void PrintDialogTest::refusedPrintStoresNothing()
{
    QFETCH(QString, startRow);
    QFETCH(QString, labelCount);
    QFETCH(QString, message);
    const auto label = TextLabel(false);
    PrintDialogRequest request = MakeRequest(label.get());
    request.connections.assign(1, NewDbConnectionRecord());
    // An accepted print would set this to the start row less one, which is 0 for start row 1.
    // Since no row of the table leads to 5, finding 5 afterwards shows that the record was left
    // alone.
    request.connections[0].CurRecord = 5;
    // A full copy taken before the dialog exists, so changes made by its constructor would be
    // noticed too.
    const PrintDialogRequest before = request;
    CDlgPrint dialog(request);
    dialog.show();
    CDlgChildPrint* page = dialog.PrintPage();
    Type(page->Copies(), QStringLiteral("4"));
    Type(page->StartRow(), startRow);
    Type(page->LabelCount(), labelCount);
    ClickBox(page->Feedback());
    ClickBox(page->SaveCopies());
    dialog.PrintPage()->PortTabs()->setCurrentIndex(1);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // The whole list is compared, so a second message after the first would fail the test as well.
    QCOMPARE(g_prompts->shown, QStringList { message });
    QVERIFY(dialog.isVisible());
    QVERIFY(SameBytes(request.settings, before.settings));
    QVERIFY(SameBytes(request.page, before.page));
    QCOMPARE(request.connections[0].CurRecord, 5);
    QVERIFY(!request.changed);
}

// Fixed texts forbid several labels but not several copies, as a copy repeats the same label. The
// second half shows that a label with a date may be printed with a label count above one.
void PrintDialogTest::copiesWithFixedTextsPrint()
{
    const auto label = TextLabel(false);
    PrintDialogRequest request = MakeRequest(label.get());
    // Two connections, so that moving just the first one to the start row would be noticed.
    request.connections.assign(2, NewDbConnectionRecord());
    CDlgPrint dialog(request);
    dialog.show();
    Type(dialog.PrintPage()->Copies(), QStringLiteral("3"));
    Type(dialog.PrintPage()->StartRow(), QStringLiteral("4"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QVERIFY(g_prompts->shown.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(request.settings.copies, 3);
    QCOMPARE(request.settings.labelCount, 1);
    // Start row counts from 1 and CurRecord from 0, so start row 4 becomes record 3 on both
    // connections.
    for (const DbConnectionRecord& connection : request.connections)
        QCOMPARE(connection.CurRecord, 3);

    // Several labels are fine once a source varies.
    const auto dated = TextLabel(true);
    PrintDialogRequest second = MakeRequest(dated.get());
    CDlgPrint other(second);
    Type(other.PrintPage()->LabelCount(), QStringLiteral("3"));
    QTest::mouseClick(other.OkButton(), Qt::LeftButton);
    QVERIFY(g_prompts->shown.isEmpty());
    QCOMPARE(second.settings.labelCount, 3);
}

// The self-test button closes the dialog as accepted but takes over the connection alone. Copies,
// start row and the other settings typed in the dialog are dropped.
void PrintDialogTest::selfTestStoresNoCounts()
{
    SetUsbPrinters({ UsbPrinter(u"QL-200", u"USB(1)", 120, u"USB#VID_1A2B&PID_0001#1-1") });
    PrintDialogRequest request = MakeRequest();
    const PrintSettingsBlock before = request.settings;
    CDlgPrint dialog(request);
    dialog.show();
    Type(dialog.PrintPage()->Copies(), QStringLiteral("9"));
    // An ordinary print refuses start row 0. The self-test has to go through without a message,
    // which shows that it skips the check of the counts.
    Type(dialog.PrintPage()->StartRow(), QStringLiteral("0"));
    QTest::mouseClick(dialog.SelfTestButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.IsSelfTestPage(), 1);
    QVERIFY(g_prompts->shown.isEmpty());
    // Only the connection the self-test page goes over is taken.
    QCOMPARE(ReadWideField(request.settings.usbDevicePath), QStringLiteral("USB#VID_1A2B&PID_0001#1-1"));
    // Starts from the old settings and copies in just the connection fields that may change.
    // Comparing all bytes then proves that nothing else was touched. The new ip and tcpPort are
    // taken as they come and not checked here; the device path was checked above.
    PrintSettingsBlock expected = before;
    std::memcpy(expected.usbDevicePath, request.settings.usbDevicePath, sizeof expected.usbDevicePath);
    expected.ip = request.settings.ip;
    expected.tcpPort = request.settings.tcpPort;
    QVERIFY(SameBytes(request.settings, expected));
    QCOMPARE(request.settings.copies, before.copies);
}

// The tabs stand for the ways to print: 0 is USB, 1 the network and 2 the serial port. The page's
// PrintWay picks the first tab shown, and the tab shown when OK is pressed decides what is stored.
void PrintDialogTest::connectionTabs()
{
    PrintDialogRequest request = MakeRequest();
    request.page.PrintWay = 1;
    CDlgPrint dialog(request);
    dialog.show();
    QTabWidget* tabs = dialog.PrintPage()->PortTabs();
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(dialog.PrintPage()->NetPage()->isVisible());
    // A click on the tab bar itself takes the path a user's click takes, unlike setCurrentIndex.
    // The dialog's own settings follow at once, before OK is pressed.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    QCOMPARE(dialog.Settings().portKind, 2);
    QVERIFY(dialog.PrintPage()->ComPage()->isVisible());
    // Goes from serial over network to USB, so a way left over from an earlier tab would show up
    // as 2 or 1 in place of 0.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(request.settings.portKind, 0);
    QCOMPARE(request.page.PrintWay, 0);
    QCOMPARE(request.settings.maxLength, -1);
}

// Whatever way the configuration last printed, the dialog prints the way its
// tab shows: the label's own way, on its tab.
void PrintDialogTest::tabShownIsTheWayPrinted_data()
{
    // In every row the label's way differs from the configured one, so a dialog that opened on the
    // configured way would fail each of them.
    QTest::addColumn<int>("labelWay");
    QTest::addColumn<int>("configuredWay");
    QTest::addColumn<int>("tab");
    QTest::newRow("serial label, network configured") << 2 << 1 << 2;
    QTest::newRow("network label, USB configured") << 1 << 0 << 1;
    QTest::newRow("USB label, serial configured") << 0 << 2 << 0;
    // 7 is no tab. The dialog falls back to tab 0 and not to the configured way 1, and the print
    // then stores 0 in both places.
    QTest::newRow("unknown way") << 7 << 1 << 0;
}

void PrintDialogTest::tabShownIsTheWayPrinted()
{
    QFETCH(int, labelWay);
    QFETCH(int, configuredWay);
    QFETCH(int, tab);
    PrintDialogRequest request = MakeRequest();
    request.page.PrintWay = labelWay;
    request.settings.portKind = configuredWay;
    CDlgPrint dialog(request);
    dialog.show();
    QCOMPARE(dialog.PrintPage()->PortTabs()->currentIndex(), tab);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(request.settings.portKind, tab);
    // The way is kept in the settings and in the page, and the two have to agree after the print.
    QCOMPARE(request.page.PrintWay, tab);
}

// Follows the address both ways: from the four numbers of the page into the field, and from the
// typed text back into the page and, packed into one number, into the settings.
void PrintDialogTest::networkAddressReachesThePage()
{
    PrintDialogRequest request = MakeRequest();
    request.page.NetPrintIp1 = 10;
    request.page.NetPrintIp4 = 7;
    request.page.NetPrintPort = 9001;
    CDlgPrint dialog(request);
    dialog.show();
    CDlgChildNetPrint* net = dialog.PrintPage()->NetPage();
    QCOMPARE(net->AddressField()->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(net->PortField()->text(), QStringLiteral("9001"));
    // The network tab has to be in front when OK is pressed, because the tab shown decides
    // portKind and PrintWay.
    dialog.PrintPage()->PortTabs()->setCurrentIndex(1);
    TypeInto(net->AddressField(), QStringLiteral("192.168.1.100"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // The first part sits in the highest byte: C0 is 192, A8 is 168, 01 is 1 and 64 is 100.
    QCOMPARE(request.settings.ip, 0xC0A80164u);
    QCOMPARE(request.settings.tcpPort, 9001);
    QCOMPARE(request.settings.portKind, 1);
    QCOMPARE(request.page.NetPrintIp1, 192);
    QCOMPARE(request.page.NetPrintIp2, 168);
    QCOMPARE(request.page.NetPrintIp3, 1);
    QCOMPARE(request.page.NetPrintIp4, 100);
    QCOMPARE(request.page.NetPrintPort, 9001);
    QCOMPARE(request.page.PrintWay, 1);
}

// labelIp is packed with the first part in the highest byte, so 0x0A000007 is 10.0.0.7. A 0 in
// labelIp or labelPort means that the label names none.
void PrintDialogTest::startsFromTheLastPrintsConnection_data()
{
    QTest::addColumn<quint32>("labelIp");
    QTest::addColumn<int>("labelPort");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("sendFileAddress");
    QTest::addColumn<QString>("sendFilePort");
    // A new label names no network printer: the dialog starts on the last
    // print's; the send-file page on its own start, that address and 9100.
    QTest::newRow("new label") << 0u << 0 << "192.168.1.100"
                               << "9101"
                               << "192.168.1.100"
                               << "9100";
    // A label printed over the network keeps its own printer.
    QTest::newRow("label with its printer") << 0x0A000007u << 9001 << "10.0.0.7"
                                            << "9001"
                                            << "10.0.0.7"
                                            << "9001";
    // Address and port fall back separately. The label's address stays, while its missing port
    // becomes the configured 9101 on the print page and 9100 on the send-file page.
    QTest::newRow("label with an address only") << 0x0A000007u << 0 << "10.0.0.7"
                                                << "9101"
                                                << "10.0.0.7"
                                                << "9100";
}

// The print command opens the dialog on the connection the settings keep
// from the last print: network address, TCP port and out-of-paper sensor.
void PrintDialogTest::startsFromTheLastPrintsConnection()
{
    QFETCH(quint32, labelIp);
    QFETCH(int, labelPort);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, sendFileAddress);
    QFETCH(QString, sendFilePort);
    const PrintDialogHook hook = GetPrintDialogHook();
    // The hook and these settings belong to the whole program, and a failing check leaves the
    // function early. The guard holds copies of the old values and puts them back on either way
    // out.
    const auto restore
        = qScopeGuard([hook, ip = Cfg_GetNetIP(), tcpPort = Cfg_GetNetPort(), sensorMode = Cfg_GetOutPaperSensor()] {
              SetPrintDialogHook(hook);
              Cfg_SetNetIP(ip);
              Cfg_SetNetPort(tcpPort);
              Cfg_SetOutPaperSensor(sensorMode);
          });
    Cfg_SetNetIP(0xC0A80164);
    Cfg_SetNetPort(9101);
    Cfg_SetOutPaperSensor(2);
    const auto label = TextLabel(false);
    PageAttribBlock page = label->PageAttrib();
    // Splits the packed address into the page's four fields: 0x0A000007 gives 10, 0, 0 and 7.
    page.NetPrintIp1 = static_cast<int>(labelIp >> 24);
    page.NetPrintIp2 = static_cast<int>((labelIp >> 16) & 0xFF);
    page.NetPrintIp3 = static_cast<int>((labelIp >> 8) & 0xFF);
    page.NetPrintIp4 = static_cast<int>(labelIp & 0xFF);
    page.NetPrintPort = labelPort;
    page.PrintWay = 1;
    label->SetPageAttrib(page);

    // Filled inside the hook and compared after the command has ended. QCOMPARE leaves its
    // function with a bare return when it fails, which a lambda returning a PrintDialogAnswer
    // doesn't allow.
    QStringList seen;
    QString sensor;
    // Stands in for the window the command would open. It gets the request as the command prepared
    // it, builds a real dialog over it, reads the fields and cancels.
    SetPrintDialogHook([&](PrintDialogRequest& request) {
        CDlgPrint dialog(request);
        dialog.show();
        CDlgChildNetPrint* net = dialog.PrintPage()->NetPage();
        CDlgChildPrintSendfile* sendFile = dialog.SendFilePage();
        seen = QStringList { net->AddressField()->text(), net->PortField()->text(), sendFile->AddressField()->text(),
            sendFile->PortField()->text() };
        // Set before the click below for the same reason as in storeSettings: the click returns
        // only when both windows are closed. Capturing by reference is fine here because the
        // locals outlive those nested loops.
        WhenModal<CDlgOutPaperPassWord>([&](CDlgOutPaperPassWord* lock) {
            TypeInto(lock->PasswordEdit(), QStringLiteral("quolz"));
            QTest::keyClick(lock->PasswordEdit(), Qt::Key_Return);
            WhenModal<CAdvancedSetting>([&](CAdvancedSetting* advanced) {
                sensor = advanced->SensorList()->currentText();
                advanced->reject();
            });
        });
        QTest::mouseClick(dialog.AdvancedButton(), Qt::LeftButton);
        return PrintDialogAnswer::Cancel;
    });
    QVERIFY(RunPrintCommand(nullptr, { label.get() }) == nullptr);
    QCOMPARE(seen, (QStringList { address, port, sendFileAddress, sendFilePort }));
    // The stored mode 2 is the second text of the list, which has index 1.
    QCOMPARE(sensor, Lang_Text(CAdvancedSetting::kSensorTextIds[1]));
}

// The arrows stop at 1 for start row and label count, but copies may go down to 0 and below. At
// the ends of the int range the arrows have to stay put instead of wrapping to the other end.
void PrintDialogTest::spinLimits()
{
    PrintDialogRequest request = MakeRequest();
    CDlgPrint dialog(request);
    dialog.show();
    CDlgChildPrint* page = dialog.PrintPage();
    ClickDown(page->Copies());
    QCOMPARE(TextOf(page->Copies()), QStringLiteral("0"));
    ClickDown(page->Copies());
    QCOMPARE(TextOf(page->Copies()), QStringLiteral("-1"));
    ClickDown(page->StartRow());
    QCOMPARE(TextOf(page->StartRow()), QStringLiteral("1"));
    ClickDown(page->LabelCount());
    QCOMPARE(TextOf(page->LabelCount()), QStringLiteral("1"));
    ClickUp(page->StartRow());
    QCOMPARE(TextOf(page->StartRow()), QStringLiteral("2"));
    Type(page->LabelCount(), QStringLiteral("2147483647"));
    ClickUp(page->LabelCount());
    QCOMPARE(TextOf(page->LabelCount()), QStringLiteral("2147483647"));
    Type(page->Copies(), QStringLiteral("-2147483648"));
    ClickDown(page->Copies());
    QCOMPARE(TextOf(page->Copies()), QStringLiteral("-2147483648"));
}

// The key goes to the edit inside the spin box, as it does while typing. The count must be stored
// although the field never loses the focus.
void PrintDialogTest::enterInAFieldPrints()
{
    PrintDialogRequest request = MakeRequest();
    CDlgPrint dialog(request);
    dialog.show();
    Type(dialog.PrintPage()->Copies(), QStringLiteral("6"));
    QTest::keyClick(dialog.PrintPage()->Copies()->Edit(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(request.settings.copies, 6);
}

void PrintDialogTest::runOverAModalLoop()
{
    PrintDialogRequest request = MakeRequest();
    const PrintDialogRequest before = request;
    // RunPrintDialog blocks until the dialog closes, so the code that works the dialog has to be
    // queued beforehand.
    WhenModal<CDlgPrint>([](CDlgPrint* dialog) {
        Type(dialog->PrintPage()->Copies(), QStringLiteral("8"));
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    });
    QCOMPARE(RunPrintDialog(request), PrintDialogAnswer::Cancel);
    // The typed 8 must be gone after Cancel. The next run starts from this same request, so a
    // leaked 8 would also hide a fault in it.
    QVERIFY(SameBytes(request.settings, before.settings));

    // A watch acts on one dialog and is then used up, so the second run needs its own.
    WhenModal<CDlgPrint>([](CDlgPrint* dialog) {
        Type(dialog->PrintPage()->Copies(), QStringLiteral("8"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    QCOMPARE(RunPrintDialog(request), PrintDialogAnswer::Print);
    QCOMPARE(request.settings.copies, 8);
}
