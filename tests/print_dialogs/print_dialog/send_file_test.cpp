// The send-file page against the printer peer on the loopback address, a
// FIFO standing in for the parallel port, and USB printer lists fed by the
// tests.
#include "tests/print_dialogs/print_dialog/print_dialog_support.h"
#include "tests/print_dialogs/print_dialog/print_dialog_tests.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"
#include "print_dialogs/port_pages.h"
#include "print_dialogs/printing_texts.h"
#include "print_dialogs/send_file_page.h"
#include "tests/support/peer_transports.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace pellanor;
using namespace pellanor::testing;

namespace {

// Made and deleted around each test. It collects the messages shown and, in paths, holds the
// answers for the file chooser.
RecordingPrompts* g_sendFilePrompts = nullptr;
// Folder for the files and FIFOs of one test. Deleting the object removes the folder with its
// contents.
QTemporaryDir* g_folder = nullptr;

// Writes a file in the test's folder and returns its full path. QSaveFile writes to a temporary
// file and renames it on commit, so a page that is reading the same path on a timer sees the old
// contents or the new, not a half-written mix. A failure ends the program, as no test could go on
// from there.
QString WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = g_folder->filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Every byte value, NUL, CR LF and 0xFF among them, over 3 MiB.
QByteArray AwkwardBytes()
{
    // The loop below fills each byte, so clearing the memory first would be wasted. Since 7 is
    // odd, any block of 256 bytes holds all values, and i / 256 shifts each block by one: byte 0
    // is 0, byte 1 is 7, byte 256 is 1. A lost or swapped block therefore shows, although the
    // pattern repeats after 64 KiB.
    QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    // The length has to be given, because the text starts with a NUL and would otherwise count as
    // empty. Six bytes replace six, so the size stays the same.
    bytes.replace(0, 6, QByteArray("\0\r\n\xFF\r\n", 6));
    return bytes;
}

// Makes a copy, so the result doesn't change when the peer receives more.
QByteArray ToByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Picks the network and then fills in its fields, which are hidden until it is chosen. The click
// goes near the left edge, where the round mark is, because the middle of a wide button may lie
// outside the part that reacts.
void ChooseNetwork(CDlgChildPrintSendfile& page, int port)
{
    QTest::mouseClick(page.NetChoice(), Qt::LeftButton, {}, QPoint(6, page.NetChoice()->height() / 2));
    TypeInto(page.AddressField(), QStringLiteral("127.0.0.1"));
    TypeInto(page.PortField(), QString::number(port));
}

} // namespace

void SendFileTest::init()
{
    g_sendFilePrompts = new RecordingPrompts;
    g_folder = new QTemporaryDir;
}

// Besides the test's own objects this resets what the whole program shares: the USB list, the
// parallel port path and the network address. Otherwise a port set by one test would be used by
// the next.
void SendFileTest::cleanup()
{
    delete g_sendFilePrompts;
    g_sendFilePrompts = nullptr;
    delete g_folder;
    g_folder = nullptr;
    SetUsbPrinters({});
    Cfg_SetParallelPort(QString());
    Cfg_SetNetIP(0);
}

void SendFileTest::opensOnUsbWithTheSettingsAddress()
{
    // Has to come before Init, which reads the address from the settings. 0xC0A8010A is
    // 192.168.1.10.
    Cfg_SetNetIP(0xC0A8010A);
    CDlgChildPrintSendfile page;
    page.Init();
    page.show();
    QVERIFY(page.UsbChoice()->isChecked());
    QVERIFY(!page.AddressField()->isVisible());
    QCOMPARE(page.AddressField()->text(), QStringLiteral("192.168.1.10"));
    QCOMPARE(page.PortField()->text(), QStringLiteral("9100"));
    QTest::mouseClick(page.NetChoice(), Qt::LeftButton, {}, QPoint(6, page.NetChoice()->height() / 2));
    QVERIFY(page.AddressField()->isVisible());
    QVERIFY(page.PortField()->isVisible());
    QTest::mouseClick(page.LptChoice(), Qt::LeftButton, {}, QPoint(6, page.LptChoice()->height() / 2));
    QVERIFY(!page.AddressField()->isVisible());

    // Queues the answer that the file chooser gives when Browse is clicked.
    g_sendFilePrompts->paths.append(QStringLiteral("/tmp/label.prn"));
    QTest::mouseClick(page.BrowseButton(), Qt::LeftButton);
    QCOMPARE(page.FilePath(), QStringLiteral("/tmp/label.prn"));
    QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("idc_1270"))->text(), QStringLiteral("/tmp/label.prn"));
}

void SendFileTest::bytesArriveUnchanged()
{
    const QByteArray bytes = AwkwardBytes();
    TcpListener listener;
    CDlgChildPrintSendfile page;
    page.Init();
    page.show();
    page.SetFilePath(WriteFile(QStringLiteral("awkward.bin"), bytes));
    ChooseNetwork(page, listener.Port());
    QTest::mouseClick(page.SendButton(), Qt::LeftButton);
    QVERIFY(g_sendFilePrompts->shown.isEmpty());
    QVERIFY(page.IsConnected());
    // The system completes a TCP connection while it waits in the listener's queue, so the page
    // could connect before Accept was called.
    auto link = listener.Accept();
    QVERIFY(link);
    PrinterPeer peer(std::move(link));
    // Waits for as many bytes as the file has. As the interface command comes first, the last
    // bytes of the file may still be on their way then, so the next check is retried until the end
    // matches.
    QVERIFY(peer.WaitForBytes(static_cast<size_t>(bytes.size()), std::chrono::seconds(20)));
    // The interface command goes first, then the file as it is.
    QTRY_VERIFY(ToByteArray(peer.Received()).endsWith(bytes));
    const QByteArray received = ToByteArray(peer.Received());
    // Leaves less than 64 bytes for the command in front, so a file sent twice would fail here.
    QVERIFY(received.size() < bytes.size() + 64);
}

// Runs the repeated send over a single connection and replaces the file between two ticks. The
// second text can arrive only if the page opens the file again and doesn't keep the first
// contents.
void SendFileTest::timedSendReadsTheFileAnew()
{
    TcpListener listener;
    CDlgChildPrintSendfile page;
    page.Init();
    page.show();
    const QString path = WriteFile(QStringLiteral("job.prn"), QByteArray("FIRST\r\n"));
    page.SetFilePath(path);
    ChooseNetwork(page, listener.Port());
    TypeInto(page.IntervalField(), QStringLiteral("1"));
    QTest::mouseClick(page.TimedSend(), Qt::LeftButton, {}, QPoint(6, page.TimedSend()->height() / 2));
    QVERIFY(page.RepeatTimer()->isActive());
    // The interval is typed in seconds and the timer counts in milliseconds, so 1 becomes 1000.
    QCOMPARE(page.RepeatTimer()->interval(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(page.IsConnected(), 5000);
    auto link = listener.Accept();
    QVERIFY(link);
    PrinterPeer peer(std::move(link));
    QTRY_VERIFY_WITH_TIMEOUT(ToByteArray(peer.Received()).contains("FIRST\r\n"), 5000);
    WriteFile(QStringLiteral("job.prn"), QByteArray("SECOND\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(ToByteArray(peer.Received()).contains("SECOND\r\n"), 5000);
    // A second click unticks the box, which has to stop the timer.
    QTest::mouseClick(page.TimedSend(), Qt::LeftButton, {}, QPoint(6, page.TimedSend()->height() / 2));
    QVERIFY(!page.RepeatTimer()->isActive());
    QVERIFY(g_sendFilePrompts->shown.isEmpty());
}

// Values just outside the range at both ends, 0 and 10001, and texts that are no whole number. 5s
// must not be read as 5.
void SendFileTest::badIntervals_data()
{
    QTest::addColumn<QString>("interval");
    QTest::newRow("zero") << "0";
    QTest::newRow("empty") << "";
    QTest::newRow("above 10000") << "10001";
    QTest::newRow("not a number") << "5s";
}

void SendFileTest::badIntervals()
{
    QFETCH(QString, interval);
    CDlgChildPrintSendfile page;
    page.Init();
    page.show();
    TypeInto(page.IntervalField(), interval);
    QTest::mouseClick(page.TimedSend(), Qt::LeftButton, {}, QPoint(6, page.TimedSend()->height() / 2));
    QCOMPARE(g_sendFilePrompts->shown, QStringList { Lang_Text(pellanor::kTextBadInterval) });
    // The page takes the tick back itself, so the box doesn't claim a repeat that isn't running.
    QVERIFY(!page.TimedSend()->isChecked());
    QVERIFY(!page.RepeatTimer()->isActive());
}

void SendFileTest::usbPrinterCount_data()
{
    QTest::addColumn<int>("printers");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << 0 << Lang_Text(pellanor::kTextConnectPrinter);
    QTest::newRow("two") << 2 << Lang_Text(pellanor::kTextOnlyOnePrinter);
    // The record is in the list but no device stands behind it, so the page gets as far as opening
    // the printer and fails there.
    QTest::newRow("one that does not answer") << 1 << Lang_Text(pellanor::kTextCheckUsbCable);
}

void SendFileTest::usbPrinterCount()
{
    QFETCH(int, printers);
    QFETCH(QString, message);
    if (printers == 1)
        SetUsbPrinters({ UsbPrinter(u"QL-200", u"USB(1)", 120, u"USB#VID_1A2B&PID_0001#1-1") });
    if (printers == 2) {
        SetUsbPrinters({ UsbPrinter(u"QL-200", u"USB(1)", 120, u"USB#VID_1A2B&PID_0001#1-1"),
            UsbPrinter(u"QL-300", u"USB(2)", 300, u"USB#VID_1A2B&PID_0002#1-2") });
    }
    CDlgChildPrintSendfile page;
    page.Init();
    // The file has to exist, because the page reads it before it connects: in unreadableFile no
    // printer is listed either, and yet the file error is the message shown.
    page.SetFilePath(WriteFile(QStringLiteral("job.prn"), QByteArray("X")));
    QVERIFY(!page.SendFile());
    // Two messages in this order: first the cause, then that the connection failed.
    QCOMPARE(g_sendFilePrompts->shown, QStringList({ message, Lang_Text(pellanor::kTextConnectionFailed) }));
    QVERIFY(!page.IsConnected());
}

void SendFileTest::refusedConnectionStopsTheRepeat()
{
    // Listening for a moment yields a free port number. Once it is closed nothing answers there,
    // so the connection is refused at once and the test needn't wait for a timeout.
    TcpListener listener;
    const int port = listener.Port();
    listener.Close();
    CDlgChildPrintSendfile page;
    page.Init();
    page.show();
    page.SetFilePath(WriteFile(QStringLiteral("job.prn"), QByteArray("X")));
    ChooseNetwork(page, port);
    TypeInto(page.IntervalField(), QStringLiteral("1"));
    QTest::mouseClick(page.TimedSend(), Qt::LeftButton, {}, QPoint(6, page.TimedSend()->height() / 2));
    QVERIFY(page.RepeatTimer()->isActive());
    // The first tick fails: one message, and no more ticks.
    QTRY_COMPARE_WITH_TIMEOUT(
        g_sendFilePrompts->shown, QStringList { Lang_Text(pellanor::kTextConnectionFailed) }, 5000);
    QVERIFY(!page.RepeatTimer()->isActive());
    QVERIFY(!page.TimedSend()->isChecked());
    QVERIFY(!page.IsConnected());
    // Longer than the interval of 1 s, so a tick that was still coming would add a second message.
    QTest::qWait(1500);
    QCOMPARE(g_sendFilePrompts->shown.size(), 1);
}

void SendFileTest::parallelPortFifo()
{
    const QString fifo = g_folder->filePath(QStringLiteral("lp0"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Cfg_SetParallelPort(fifo);
    // 300 KiB is more than a FIFO usually holds, so the page can't finish unless the reader
    // empties it meanwhile.
    const QByteArray bytes = AwkwardBytes().left(300 * 1024);
    // The reader is there before the page writes, as a printer driver is.
    // It reads until it has the whole file or nothing came for 10 s.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QByteArray arrived;
    // Reads in a thread of its own because the page writes from the thread of the test. No check
    // stands between here and the join: a failing one would return with the thread still running,
    // and destroying it then ends the program.
    std::thread readAll([&] {
        char buffer[65536];
        while (arrived.size() < bytes.size()) {
            pollfd ready { reader, POLLIN, 0 };
            if (::poll(&ready, 1, 10000) <= 0)
                break;
            // Opened without blocking, the read gives 0 while no writer has the FIFO open. The
            // loop then pauses 5 ms instead of taking that for the end of the data.
            const ssize_t count = ::read(reader, buffer, sizeof buffer);
            if (count > 0)
                arrived.append(buffer, count);
            else if (count == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    CDlgChildPrintSendfile page;
    page.Init();
    page.show();
    QTest::mouseClick(page.LptChoice(), Qt::LeftButton, {}, QPoint(6, page.LptChoice()->height() / 2));
    page.SetFilePath(WriteFile(QStringLiteral("job.prn"), bytes));
    QTest::mouseClick(page.SendButton(), Qt::LeftButton);
    // After the join the test alone uses arrived, which is why it needs no lock.
    readAll.join();
    ::close(reader);
    QVERIFY(g_sendFilePrompts->shown.isEmpty());
    QCOMPARE(arrived.size(), bytes.size());
    QVERIFY(arrived == bytes);
}

// The page may open what exists at the configured path but must not create it, or a wrong path
// would turn into a file that swallows the print. The three cases share one page, so the number of
// messages grows from 1 to 3.
void SendFileTest::missingParallelPortIsNeverMade()
{
    const QString device = g_folder->filePath(QStringLiteral("no-such-lp"));
    Cfg_SetParallelPort(device);
    CDlgChildPrintSendfile page;
    page.Init();
    page.show();
    QTest::mouseClick(page.LptChoice(), Qt::LeftButton, {}, QPoint(6, page.LptChoice()->height() / 2));
    page.SetFilePath(WriteFile(QStringLiteral("job.prn"), QByteArray("X")));
    QTest::mouseClick(page.SendButton(), Qt::LeftButton);
    QCOMPARE(g_sendFilePrompts->shown, QStringList { Lang_Text(91200).arg(device) });
    QVERIFY(!QFile::exists(device));

    // An ordinary file at the device's path is left as it is.
    const QString ordinary = WriteFile(QStringLiteral("ordinary"), QByteArray("keep me"));
    Cfg_SetParallelPort(ordinary);
    QTest::mouseClick(page.SendButton(), Qt::LeftButton);
    QCOMPARE(g_sendFilePrompts->shown.size(), 2);
    QFile kept(ordinary);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));

    // A FIFO nobody reads fails at once instead of hanging the window.
    const QString fifo = g_folder->filePath(QStringLiteral("unread"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Cfg_SetParallelPort(fifo);
    QTest::mouseClick(page.SendButton(), Qt::LeftButton);
    QCOMPARE(g_sendFilePrompts->shown.size(), 3);
}

void SendFileTest::unreadableFile()
{
    CDlgChildPrintSendfile page;
    page.Init();
    page.SetFilePath(g_folder->filePath(QStringLiteral("missing.prn")));
    QVERIFY(!page.SendFile());
    QCOMPARE(g_sendFilePrompts->shown, QStringList { Lang_Text(pellanor::kTextFileOpenError) });
}

void SendFileTest::startsAtThePrintAddressAndSaysItSent()
{
    TcpListener listener;
    CDlgChildPrintSendfile page;
    page.Init(0x7F000001, listener.Port()); // what the print page prints to
    page.show();
    QCOMPARE(page.AddressField()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(page.PortField()->text(), QString::number(listener.Port()));
    // The fields show with their captions, only for the network.
    auto* addressCaption = page.findChild<QLabel*>(QStringLiteral("idc_1276"));
    auto* portCaption = page.findChild<QLabel*>(QStringLiteral("idc_1277"));
    QVERIFY(addressCaption && portCaption);
    QCOMPARE(addressCaption->buddy(), page.AddressField());
    QCOMPARE(portCaption->buddy(), page.PortField());
    QVERIFY(!addressCaption->isVisible());
    QTest::mouseClick(page.NetChoice(), Qt::LeftButton, {}, QPoint(6, page.NetChoice()->height() / 2));
    QVERIFY(addressCaption->isVisible() && portCaption->isVisible());

    // A send that worked says so on the page; one that failed clears it.
    page.SetFilePath(WriteFile(QStringLiteral("job.prn"), QByteArray("JOB\r\n")));
    QTest::mouseClick(page.SendButton(), Qt::LeftButton);
    QVERIFY(g_sendFilePrompts->shown.isEmpty());
    auto link = listener.Accept();
    QVERIFY(link);
    // Takes the part of the text before its first placeholder, since what is filled in there
    // varies. The check that it isn't empty matters because every text starts with an empty one,
    // and the comparison would then prove nothing.
    const QString sentPrefix = Lang_Text(kTextFileSent).section(QStringLiteral("%1"), 0, 0);
    QVERIFY(!sentPrefix.isEmpty());
    QVERIFY2(page.StatusLine()->text().startsWith(sentPrefix), qPrintable(page.StatusLine()->text()));
    page.SetFilePath(g_folder->filePath(QStringLiteral("gone.prn")));
    QTest::mouseClick(page.SendButton(), Qt::LeftButton);
    // The first send added no message, so the list holds just the one from the missing file.
    QCOMPARE(g_sendFilePrompts->shown, QStringList { Lang_Text(kTextFileOpenError) });
    QVERIFY(page.StatusLine()->text().isEmpty());
}
