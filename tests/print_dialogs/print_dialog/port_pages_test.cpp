// The USB, network and serial pages against their host's records.
#include "tests/print_dialogs/print_dialog/print_dialog_support.h"
#include "tests/print_dialogs/print_dialog/print_dialog_tests.h"

#include "common/text/wide_field.h"
#include "printing/job/usb_printers.h"
#include "print_dialogs/port_pages.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace pellanor;

// The printer list is global, so printers left in it would show up in the next test's page.
void PortPagesTest::cleanup()
{
    SetUsbPrinters({});
}

// Each case runs its steps on a fresh page, then compares four things that must agree: the list's
// texts, the device path in the host's record, the model value and whether a row is selected.
void PortPagesTest::usbListFollowsConnectedPrinters()
{
    const UsbPrinterInfo first = UsbPrinter(u"QL-200", u"USB(1)", 120, u"USB#VID_1A2B&PID_0001#1-1");
    const UsbPrinterInfo second = UsbPrinter(u"QL-300", u"USB(2)", 300, u"USB#VID_1A2B&PID_0002#1-2");
    // A model with the characters the list's old text keys split at.
    const UsbPrinterInfo odd = UsbPrinter(u"X_1^2-3", u"USB(4)", 77, u"USB#VID_0_1^2&PID_3#2-4");
    struct Case {
        const char* name;
        // Changes the connected printers and syncs the page by hand, as the timer is stopped
        // before the steps run.
        std::function<void(CDlgChildUsbPrint&)> steps;
        QStringList texts;
        // The path expected in the host's record, empty when no printer is left to choose.
        QString path;
        // The chosen printer's model value, or -1 when the list is empty.
        int modelValue;
    };
    const std::vector<Case> cases = {
        { "none", [](CDlgChildUsbPrint&) {}, {}, QString(), -1 },
        { "one", [&](CDlgChildUsbPrint& page) { SetUsbPrinters({ first }), page.SyncPrinterList(); },
            { "QL-200-USB(1)" }, "USB#VID_1A2B&PID_0001#1-1", 120 },
        { "unplugged",
            [&](CDlgChildUsbPrint& page) {
                // The comma runs the two calls in order: the new printers must be in place before
                // the page syncs.
                SetUsbPrinters({ first }), page.SyncPrinterList();
                SetUsbPrinters({}), page.SyncPrinterList();
            },
            {}, QString(), -1 },
        { "second chosen over ten syncs",
            [&](CDlgChildUsbPrint& page) {
                SetUsbPrinters({ first, second }), page.SyncPrinterList();
                Choose(page.PrinterList(), 1);
                // Repeated syncs with unchanged printers must not move the choice back to the
                // first row.
                for (int sync = 0; sync < 10; ++sync)
                    page.SyncPrinterList();
            },
            { "QL-200-USB(1)", "QL-300-USB(2)" }, "USB#VID_1A2B&PID_0002#1-2", 300 },
        { "chosen one unplugged",
            [&](CDlgChildUsbPrint& page) {
                SetUsbPrinters({ first, second }), page.SyncPrinterList();
                Choose(page.PrinterList(), 1);
                // The chosen printer is gone, so the choice falls to the one remaining, and the
                // path and model value follow it.
                SetUsbPrinters({ first }), page.SyncPrinterList();
            },
            { "QL-200-USB(1)" }, "USB#VID_1A2B&PID_0001#1-1", 120 },
        { "first unplugged, second stays",
            [&](CDlgChildUsbPrint& page) {
                SetUsbPrinters({ first, second }), page.SyncPrinterList();
                Choose(page.PrinterList(), 1);
                // The chosen printer moves from row 1 to row 0. Its path must stay in the record,
                // so a sync has to follow the printer and not the row number.
                SetUsbPrinters({ second }), page.SyncPrinterList();
            },
            { "QL-300-USB(2)" }, "USB#VID_1A2B&PID_0002#1-2", 300 },
        { "model holding _ ^ -", [&](CDlgChildUsbPrint& page) { SetUsbPrinters({ odd }), page.SyncPrinterList(); },
            { "X_1^2-3-USB(4)" }, "USB#VID_0_1^2&PID_3#2-4", 77 },
    };
    for (const Case& each : cases) {
        // Done before the page is built; otherwise Init() would still find the printers of the
        // case before.
        SetUsbPrinters({});
        PortRecordSet records;
        // A leftover path that every case must replace. Where no printer is listed, it has to
        // become empty.
        records.usbDevicePath = QStringLiteral("stale");
        CDlgChildUsbPrint page;
        page.SetHost(&records);
        page.Init();
        // Stops the timer so that only the syncs written in the steps take place.
        page.SyncTimer()->stop();
        each.steps(page);
        QStringList texts;
        for (int index = 0; index < page.PrinterList()->count(); ++index)
            texts.append(page.PrinterList()->itemText(index));
        QVERIFY2(texts == each.texts, each.name);
        QVERIFY2(records.usbDevicePath == each.path, each.name);
        QVERIFY2(page.GetModelValue() == each.modelValue, each.name);
        QVERIFY2((page.PrinterList()->currentIndex() >= 0) == !each.texts.isEmpty(), each.name);
    }
}

// Here the page's own timer does the work that the cases above do by hand. QTRY_COMPARE runs the
// event loop while it waits, which lets the timer fire.
void PortPagesTest::usbTimerKeepsTheListInStep()
{
    PortRecordSet records;
    CDlgChildUsbPrint page;
    page.SetHost(&records);
    page.Init();
    QCOMPARE(page.SyncTimer()->interval(), 100);
    QVERIFY(page.SyncTimer()->isActive());
    SetUsbPrinters({ UsbPrinter(u"QL-200", u"USB(1)", 120, u"/dev/bus/usb/001/004") });
    QTRY_COMPARE(page.PrinterList()->count(), 1);
    QCOMPARE(records.usbDevicePath, QStringLiteral("/dev/bus/usb/001/004"));
    SetUsbPrinters({});
    QTRY_COMPARE(page.PrinterList()->count(), 0);
    QCOMPARE(records.usbDevicePath, QString());
    QCOMPARE(page.GetModelValue(), -1);
}

void PortPagesTest::usbPageWritesThePrintSettings()
{
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    // A path from an earlier choice, which Init() must overwrite as soon as it selects the only
    // connected printer.
    WriteWideField(settings.usbDevicePath, QStringLiteral("old printer"));
    PrintSettingsPortHost host(&settings);
    SetUsbPrinters({ UsbPrinter(u"QL-200", u"USB(1)", 120, u"USB#VID_1A2B&PID_0001#1-1") });
    CDlgChildUsbPrint page;
    page.SetHost(&host);
    page.Init();
    QCOMPARE(ReadWideField(settings.usbDevicePath), QStringLiteral("USB#VID_1A2B&PID_0001#1-1"));
    // The rest of the field is cleared: the block is written to files whole.
    const std::u16string_view after(settings.usbDevicePath + 26, 5);
    // The path has 25 characters, so unit 25 is its terminator and the view covers units 26 to 30.
    // The length 5 is given because a literal of zeros would otherwise count as empty.
    QVERIFY(after == std::u16string_view(u"\0\0\0\0\0", 5));
}

void PortPagesTest::networkAddress()
{
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    // The first number of the address sits in the highest byte: 0x0A000001 is 10.0.0.1.
    settings.ip = 0x0A000001;
    settings.tcpPort = 9001;
    PrintSettingsPortHost host(&settings);
    CDlgChildNetPrint page;
    page.SetHost(&host);
    page.Init();
    QCOMPARE(page.AddressField()->text(), QStringLiteral("10.0.0.1"));
    // The port shown is the port kept.
    QCOMPARE(page.PortField()->text(), QStringLiteral("9001"));
    QCOMPARE(settings.tcpPort, 9001);

    TypeInto(page.AddressField(), QStringLiteral("192.168.1.100"));
    // 192, 168, 1 and 100 are C0, A8, 01 and 64 in hex. The port must stay as it was, although
    // both values belong to the same host record.
    QCOMPARE(settings.ip, 0xC0A80164u);
    QCOMPARE(settings.tcpPort, 9001);

    // A number above 255 cannot be typed, nor set.
    TypeInto(page.AddressField(), QStringLiteral("300.1.1.1"));
    QVERIFY(!page.AddressField()->text().startsWith(QStringLiteral("300")));
    QVERIFY((settings.ip >> 24) <= 255);
    // The keystrokes above may have changed the address on their way, so a known value is put back
    // before the next check.
    settings.ip = 0xC0A80164;
    // setText puts the whole text in at once, without the check a validator makes on keystrokes,
    // so the page itself must refuse it and keep the old address.
    page.AddressField()->setText(QStringLiteral("300.1.1.1"));
    QCOMPARE(settings.ip, 0xC0A80164u);

    std::uint32_t ip = 0;
    // Empty parts count as 0, so 1..3. reads as 1.0.3.0. A fifth part or a negative number makes
    // the whole text invalid.
    QVERIFY(ParseIpv4Field(QStringLiteral("1..3."), &ip));
    QCOMPARE(ip, 0x01000300u);
    QVERIFY(!ParseIpv4Field(QStringLiteral("1.2.3.4.5"), &ip));
    QVERIFY(!ParseIpv4Field(QStringLiteral("1.-2.3.4"), &ip));
}

// The digits at the start give the port and the rest is ignored. No digits give 0, and a number
// too large for an int stops at 2147483647.
void PortPagesTest::networkPort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("port");
    QTest::newRow("number") << "9100" << 9100;
    QTest::newRow("letters after") << "9100abc" << 9100;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters only") << "abc" << 0;
    QTest::newRow("past the int range") << "99999999999999" << 2147483647;
}

void PortPagesTest::networkPort()
{
    QFETCH(QString, typed);
    QFETCH(int, port);
    PortRecordSet records;
    // Starts with a port that no row expects, so an unwritten port would show, and with an address
    // that typing a port must leave alone.
    records.net = { 0x7F000001, 1234 };
    CDlgChildNetPrint page;
    page.SetHost(&records);
    page.Init();
    TypeInto(page.PortField(), typed);
    QCOMPARE(records.net.port, port);
    QCOMPARE(records.net.ip, 0x7F000001u);
}

// The digits right after COM are the port, up to the first other character. The rows expecting 7
// are entries without a usable number, which leave the record's port alone.
void PortPagesTest::serialEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("port");
    QTest::newRow("COM12") << "COM12" << 12;
    QTest::newRow("with its device") << "COM3 (/dev/ttyS2)" << 3;
    QTest::newRow("COM alone") << "COM" << 7;
    QTest::newRow("not COM") << "LPT1" << 7;
}

void PortPagesTest::serialEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, port);
    PortRecordSet records;
    records.serial = { 7, 19200, u'N' };
    CDlgChildComPrint page;
    // An empty list keeps the machine's own serial lines out. The lister has to be set before
    // Init(), which fills the list.
    page.SetPortLister([] { return std::vector<int> {}; });
    page.SetHost(&records);
    page.Init();
    page.PortList()->addItem(entry);
    // addItem appends, so the entry under test is the last row.
    Choose(page.PortList(), page.PortList()->count() - 1);
    QCOMPARE(records.serial.port, port);
}

void PortPagesTest::serialListsFilled()
{
    PortRecordSet records;
    records.serial = { 12, 38400, u'E' };
    CDlgChildComPrint page;
    page.SetPortLister([] { return std::vector<int> { 1, 12, 20, 33 }; });
    page.SetHost(&records);
    page.Init();
    QStringList ports;
    for (int index = 0; index < page.PortList()->count(); ++index)
        ports.append(page.PortList()->itemText(index));
    // The device name follows from the port number: COM1 is ttyS0 and COM12 is ttyS11, one lower
    // each time, while 20 gives ttyUSB3 and 33 gives ttyACM0.
    QCOMPARE(ports,
        QStringList({ "COM1 (/dev/ttyS0)", "COM12 (/dev/ttyS11)", "COM20 (/dev/ttyUSB3)", "COM33 (/dev/ttyACM0)" }));
    QCOMPARE(page.BaudList()->count(), 5);
    QCOMPARE(page.BaudList()->itemText(0), QStringLiteral("9600"));
    QCOMPARE(page.BaudList()->itemText(4), QStringLiteral("115200"));
    // The record's choice is shown, and showing it changes nothing.
    QCOMPARE(page.PortList()->currentText(), QStringLiteral("COM12 (/dev/ttyS11)"));
    QCOMPARE(page.BaudList()->currentText(), QStringLiteral("38400"));
    QCOMPARE(page.ParityList()->currentText(), QStringLiteral("E"));

    // Row 2 is COM20 and row 4 is 115200. The parity is not touched and must still be E
    // afterwards.
    Choose(page.PortList(), 2);
    Choose(page.BaudList(), 4);
    QCOMPARE(records.serial.port, 20);
    QCOMPARE(records.serial.baud, 115200);
    QCOMPARE(records.serial.parity, u'E');
}

void PortPagesTest::serialParity()
{
    PortRecordSet records;
    CDlgChildComPrint page;
    page.SetPortLister([] { return std::vector<int> {}; });
    page.SetHost(&records);
    page.Init();
    const char16_t letters[] = { u'N', u'O', u'E', u'M', u'S' };
    // The rows stand in the order of letters. Going down from the last one ends at N.
    for (int index = 4; index >= 0; --index) {
        Choose(page.ParityList(), index);
        QCOMPARE(records.serial.parity, letters[index]);
    }
    // The loop left N in the record, so M is chosen first; only then does clearing the selection
    // show that it falls back to N.
    Choose(page.ParityList(), 3);
    page.ParityList()->setCurrentIndex(-1);
    QCOMPARE(records.serial.parity, u'N');
}

void PortPagesTest::serialListFromTheLibrary()
{
    // The library lists the lines of /sys/class/tty that have a device; the
    // test points it at a folder of its own.
    QTemporaryDir root;
    // All four names get a folder, but only ttyS1 and ttyUSB3 get a device inside it, so ttyS0 and
    // console must not be listed.
    for (const char* name : { "ttyS0", "ttyS1", "ttyUSB3", "console" })
        QDir(root.path()).mkpath(QString::fromLatin1(name));
    for (const char* name : { "ttyS1", "ttyUSB3" })
        QDir(root.path()).mkpath(QString::fromLatin1(name) + QStringLiteral("/device"));
    qputenv("PORTLINQ_SYS_CLASS_TTY", root.path().toLocal8Bit());
    // Overrides the device of one port: ttyUSB3 is still COM20, but is shown with /dev/pts/9.
    qputenv("PORTLINQ_COM20", "/dev/pts/9");
    PortRecordSet records;
    CDlgChildComPrint page;
    // No lister is set here, so the page asks the library. The variables must be in place before
    // Init() does so.
    page.SetHost(&records);
    page.Init();
    // Cleared before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would leave them set for later tests.
    qunsetenv("PORTLINQ_SYS_CLASS_TTY");
    qunsetenv("PORTLINQ_COM20");
    QCOMPARE(page.PortList()->count(), 2);
    QCOMPARE(page.PortList()->itemText(0), QStringLiteral("COM2 (/dev/ttyS1)"));
    QCOMPARE(page.PortList()->itemText(1), QStringLiteral("COM20 (/dev/pts/9)"));
}
