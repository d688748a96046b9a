// One printer, several windows: a print job, the send-file page and a
// template download on the same printer, over the printer peer on loopback
// TCP and on the fake USB bus (Portlinq's exports linked in). The windows
// join the job's one connection, closing them mid-job ends nothing the job
// uses, and the job counts every label the printer reports exactly once.
#include "tests/printing/job/thread/print_job_fixture.h"
#include "tests/printing/maintenance/maintenance_fixture.h"

#include "common/text/wide_field.h"
#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/send_file_page.h"
#include "printing/job/print_thread.h"
#include "printing/job/usb_printers.h"
#include "printing/maintenance/maintenance_texts.h"
#include "printing/maintenance/template_download.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace pellanor;
using namespace std::chrono_literals;
using maintenance_test::Bus;
using maintenance_test::WaitUntil;
using pellanor::testing::BinaryFrame;
using pellanor::testing::PeerLink;
using pellanor::testing::PrinterPeer;
using pellanor::testing::TcpListener;

namespace {

// The printer at the other end: a listener on the loopback address, or a
// printer plugged into the fake bus (listed by discovery while the test
// runs).
class TestPrinter {
public:
    explicit TestPrinter(bool usb) : m_usb(usb), m_device(pellanor::testing::PrinterAt(0xF0E1, 0x2002, 73, { 4 }))
    {
        if (!m_usb) {
            m_listener = std::make_unique<TcpListener>();
            return;
        }
        Bus().Plug(m_device);
        if (WaitUntil([] { return g_UsbPrinters.GetSize() == 1; }))
            m_devicePath = QString::fromUtf16(g_UsbPrinters.GetAt(0).devicePath);
    }
    ~TestPrinter()
    {
        if (m_usb) {
            Bus().Unplug(m_device);
            WaitUntil([] { return g_UsbPrinters.GetSize() == 0; });
        }
    }

    bool Listed() const { return !m_usb || !m_devicePath.isEmpty(); }
    PrinterPort Port() const
    {
        PrinterPort port;
        port.kind = m_usb ? PORT_USB : PORT_NET;
        port.devicePath = m_devicePath;
        port.ip = pellanor::testing::kLoopback;
        port.tcpPort = m_usb ? 0 : m_listener->Port();
        return port;
    }
    // The printer's end of the next connection the program makes to it,
    // null when none comes within timeout.
    std::unique_ptr<PeerLink> NextConnection(std::chrono::milliseconds timeout = 5s)
    {
        return m_usb ? Bus().TakePrinterLink(m_device, timeout) : m_listener->Accept(timeout);
    }
    // Points the send-file page at this printer.
    void Choose(CDlgChildPrintSendfile& page) const
    {
        (m_usb ? page.UsbChoice() : page.NetChoice())->setChecked(true);
        page.AddressField()->setText(QStringLiteral("127.0.0.1"));
        page.PortField()->setText(QString::number(Port().tcpPort));
    }
    // Points a label's print settings at this printer.
    void Choose(CLabelModel& label) const
    {
        model_test::EditPrintSettings(label, [&](PrintSettingsBlock& settings) {
            settings.portKind = Port().kind;
            WriteWideField(settings.usbDevicePath, m_devicePath);
        });
        label.SetModified(0);
    }

private:
    bool m_usb;
    portlinq::UsbPrinterPort m_device;
    QString m_devicePath;
    std::unique_ptr<TcpListener> m_listener;
};

void ReportLabels(PrinterPeer& peer, int labels)
{
    for (int i = 0; i < labels; ++i)
        peer.Send(BinaryFrame(CB_LABEL_PRINTED, ""));
}

} // namespace

class SharedPrinterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Bus();
        QVERIFY(m_home.isValid());
        SetUiPrompts(&m_prompts);
        Cfg_Open(QStringLiteral("Test"), m_home.filePath(QStringLiteral("Pellanor.xml")));
        Lang_LoadLanguage(QStringLiteral("Chinese"));
    }
    void cleanupTestCase()
    {
        Cfg_Close();
        SetUiPrompts(nullptr);
    }
    void init() { m_prompts.shown.clear(); }

    void jobAndWindowsShareThePrinter_data() { Transports(); }
    void jobAndWindowsShareThePrinter()
    {
        QFETCH(bool, usb);
        TestPrinter printer(usb);
        QVERIFY(printer.Listed());
        const QString file = WriteFile(QStringLiteral("settings.prn"), "SET TEAR ON\r\n");
        const QString frm = WriteFile(QStringLiteral("shared.frm"), "DOWNLOAD \"SHARED.FRM\"\r\nEOP\r\n");

        // Ten labels, each reported printed by the printer; the job sends at
        // most four pages ahead of the reports.
        auto label = pellanor::testing::MakeCountingLabel(10, 1, PRINT_NO_FEEDBACK, printer.Port().tcpPort);
        printer.Choose(*label);
        auto job = std::make_unique<PrintJob>(std::vector<CLabelModel*> { label.get() });
        QSignalSpy finished(job.get(), &PrintJob::Finished);
        job->Start();
        std::unique_ptr<PeerLink> link = printer.NextConnection();
        QVERIFY(link);
        PrinterPeer peer(std::move(link), PrinterPeer::Jobs::Count);
        peer.AnswerLine("EOP", { BinaryFrame(CB_TRANSFER_RESULT, "OK") });
        QVERIFY(peer.WaitForJobs(4));

        // The send-file page opens the printer while the job waits for
        // reports: it joins the job's connection.
        auto page = std::make_unique<CDlgChildPrintSendfile>();
        page->Init();
        printer.Choose(*page);
        page->SetFilePath(file);
        QVERIFY(page->SendFile());
        QVERIFY(QByteArray(
            reinterpret_cast<const char*>(peer.Received().data()), static_cast<qsizetype>(peer.Received().size()))
                    .contains("SET TEAR ON\r\n"));
        QVERIFY2(!printer.NextConnection(300ms), "the page made a connection of its own");

        // The job still hears the printer: two labels reported, two more pages.
        ReportLabels(peer, 2);
        QVERIFY(WaitUntil([&] { return peer.PrintedJobs() >= 6; }));
        page.reset(); // closed mid-job
        ReportLabels(peer, 2);
        QVERIFY2(WaitUntil([&] { return peer.PrintedJobs() >= 8; }), "the page took the job's connection with it");

        // Then a template download on the same printer, closed mid-job too.
        auto download = std::make_unique<TemplateDownloadController>();
        QVERIFY(download->Download(frm, printer.Port()));
        QVERIFY(WaitUntil([&] { return !download->IsRunning(); }));
        QCOMPARE(m_prompts.shown, QStringList { Lang_Text(kTextDownloadDone) });
        QVERIFY2(!printer.NextConnection(300ms), "the download made a connection of its own");
        download.reset();
        ReportLabels(peer, 2);
        QVERIFY2(WaitUntil([&] { return peer.PrintedJobs() >= 10; }), "the download took the job's connection with it");

        ReportLabels(peer, 4);
        QVERIFY(WaitUntil([&] { return finished.size() == 1; }));
        QCOMPARE(job->End(), PrintJobEnd::Done);
        WaitUntil([] { return false; }, 200ms); // a report counted twice would come meanwhile
        QCOMPARE(job->LabelsReported(), std::int64_t { 10 });
        QCOMPARE(peer.PrintedJobs(), 10);
        QCOMPARE(model_test::Content(label->Component(0)), QStringLiteral("11"));

        // The job was the last to use the connection.
        QVERIFY(!peer.WaitForHangUp(200ms));
        job.reset();
        QVERIFY(peer.WaitForHangUp());
    }

    void aWindowAloneClosesItsConnection_data() { Transports(); }
    void aWindowAloneClosesItsConnection()
    {
        QFETCH(bool, usb);
        TestPrinter printer(usb);
        QVERIFY(printer.Listed());
        auto page = std::make_unique<CDlgChildPrintSendfile>();
        page->Init();
        printer.Choose(*page);
        page->SetFilePath(WriteFile(QStringLiteral("settings.prn"), "SET TEAR ON\r\n"));
        QVERIFY(page->SendFile());
        std::unique_ptr<PeerLink> link = printer.NextConnection();
        QVERIFY(link);
        PrinterPeer peer(std::move(link));
        QVERIFY(peer.WaitForBytes(13));
        page.reset();
        QVERIFY2(peer.WaitForHangUp(), "the page's connection stayed open");
        QVERIFY(m_prompts.shown.isEmpty());
    }

private:
    static void Transports()
    {
        QTest::addColumn<bool>("usb");
        QTest::newRow("network") << false;
        QTest::newRow("USB") << true;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_home.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QTemporaryDir m_home;
    maintenance_test::RecordingPrompts m_prompts;
};

QTEST_MAIN(SharedPrinterTest)
#include "shared_printer_test.moc"
