/*
 * Sets up one fake USB bus per process and gives each test its own prompts, settings file and
 * folder. Reports from discovery travel through a link into the program's printer list, but only
 * while the event loop runs, which is why waiting goes through WaitUntil. The byte builders lay
 * out firmware reports and upgrade files at fixed offsets, and the answer functions make a peer
 * send such data when asked.
 */
#include "tests/printing/maintenance/maintenance_fixture.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "portlinq/portlinq.h"
#include "portlinq/usb_discovery.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/usb_printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace maintenance_test {

FakeUsbHost& Bus()
{
    // Runs once, in a fixed order: the fake host is installed and the entry points are bound
    // before discovery starts, since discovery uses both.
    static FakeUsbHost* bus = [] {
        auto host = std::make_shared<FakeUsbHost>();
        portlinq::InstallUsbHost(host);
        PortlinqEntryPoints& qvz = g_PortlinqEntryPoints;
#define BIND_STATIC_EXPORT(name) qvz.name = &::name;
        PORTLINQ_ENTRY_POINTS(BIND_STATIC_EXPORT)
#undef BIND_STATIC_EXPORT
        // Discovery's reports reach the program's list on this thread, as
        // the main frame takes them.
        static QObject receiver;
        // Never deleted, because discovery holds the pointer for as long as the process runs.
        static auto* link = new UsbDiscoveryLink(
            &receiver, [](QObject&, const UsbPrinterList& printers) { g_UsbPrinters.Update(printers); });
        QVZ_FindActiveUsb(link, UsbListCallback);
        return host.get(); // the process's discovery keeps it
    }();
    return *bus;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // A condition that already holds returns true without running any events; the time is checked
    // only after it has failed.
    while (!done()) {
        if (elapsed.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QByteArray FirmwareReportBytes(
    const QByteArray& folder, const QByteArray& fileName, const QByteArray& model, const QByteArray& version)
{
    // Fields start at 0, 5, 20 and 80, with zeros filling the gaps: "qx" takes bytes 0 and 1. The
    // final cut keeps 100 bytes even if a long version has made the array grow.
    QByteArray report(100, '\0');
    report.replace(0, folder.size(), folder);
    report.replace(5, fileName.size(), fileName);
    report.replace(20, model.size(), model);
    report.replace(80, version.size(), version);
    return report.left(100);
}

QByteArray UpgradeFile(const QByteArray& model, const QByteArray& version, const QByteArray& image)
{
    // For QX80 and V2, "#QX80" takes bytes 0 to 4, "V2" bytes 20 and 21, and the image starts at
    // 60.
    QByteArray header(60, '\0');
    const QByteArray tag = "#" + model;
    header.replace(0, tag.size(), tag);
    header.replace(20, version.size(), version);
    return header.left(60) + image;
}

QByteArray ImageBytes(int size)
{
    QByteArray bytes(size, '\0');
    // The values of i * 7 repeat every 256 bytes; adding i / 251 breaks that, so byte 256 is 1 and
    // not 0 like byte 0.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

void AnswerFirmware(PrinterPeer& peer, const QByteArray& report)
{
    // The length is passed along because the report contains zero bytes. An empty frame follows
    // the data.
    peer.AnswerLine("DIAGNOSTIC REPORT 128",
        { BinaryFrame(128, std::string_view(report.constData(), report.size())), BinaryFrame(128, "") });
}

void AnswerRunState(PrinterPeer& peer, const char* state)
{
    peer.AnswerLine("DIAGNOSTIC REPORT 312", { BinaryFrame(312, state) });
}

void MaintenanceTest::SetUp()
{
    Bus();
    ASSERT_TRUE(dir.isValid());
    pellanor::SetUiPrompts(&prompts);
    pellanor::Cfg_Open(QStringLiteral("Test"), dir.filePath(QStringLiteral("Pellanor.xml")));
    Lang_LoadLanguage(QStringLiteral("Chinese"));
}

void MaintenanceTest::TearDown()
{
    pellanor::Cfg_Close();
    // The prompts are a member of the test and are destroyed with it, so the program must not keep
    // pointing to them.
    pellanor::SetUiPrompts(nullptr);
    // Reports of connections this test left go nowhere.
    QCoreApplication::processEvents();
}

QString MaintenanceTest::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace maintenance_test
