// Template download against the printer peer over loopback TCP and the fake
// USB bus.
#include "config/config_store.h"
#include "printing/job/print_job.h"
#include "printing/job/print_template.h"
#include "printing/job/usb_printers.h"
#include "printing/maintenance/template_download.h"
#include "tests/printing/job/fake_label.h"
#include "tests/printing/maintenance/maintenance_fixture.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"

#include <QDir>
#include <QSignalSpy>

#include <atomic>

using namespace pellanor;
using namespace maintenance_test;
using namespace std::chrono_literals;

namespace {

// Copies by iterator, so NUL bytes in the data don't cut the text short.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

PrinterPort NetPort(const TcpListener& listener)
{
    PrinterPort port;
    port.kind = PORT_NET;
    port.ip = kLoopback;
    port.tcpPort = listener.Port();
    return port;
}

// Each test gets its own listener and controller. Members are destroyed in reverse order, so the
// controller goes while the listener still exists.
class TemplateDownload : public MaintenanceTest {
protected:
    // Starts a download over TCP and puts the peer on the connection.
    std::unique_ptr<PrinterPeer> StartOverTcp(const QString& path)
    {
        // A refused file never leads to a connection, so returning null here avoids waiting in
        // Accept for nothing.
        if (!controller.Download(path, NetPort(listener)))
            return nullptr;
        // The peer has no script; a test sends each answer itself, which lets it choose when and
        // whether the printer replies.
        return std::make_unique<PrinterPeer>(listener.Accept());
    }
    bool WaitFinished()
    {
        return WaitUntil([&] { return !controller.IsRunning(); });
    }

    TcpListener listener;
    TemplateDownloadController controller;
};

} // namespace

// Writes a real template through WritePrintTemplateFile, sends it and tries four printer answers.
// Only the exact bytes "OK" count as success: lower case and a trailing space both show the
// failure text.
TEST_F(TemplateDownload, GeneratedTemplateSentUnchangedAndTheAnswerShown)
{
    // A template as the program writes it for a label.
    pellanor::testing::FakeLabel label;
    label.variables = { { .component = 1, .variantKind = 1, .order = 1, .leftMm = 5.0f, .topMm = 5.0f } };
    PageAttribBlock page = CPage().Attrib();
    const QString path = PrintTemplatePath(dir.filePath(QStringLiteral("label.PWB")));
    ASSERT_EQ(WritePrintTemplateFile(path, label, page, MakeDefaultPrintSettings(), 8), TemplateWriteResult::Written);
    // The expected bytes are read back from disk, so the comparison is with what the writer really
    // produced.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const struct {
        const char* answer;
        int shown;
    } cases[] = { { "OK", kTextDownloadDone }, { "ok", kTextDownloadFailed }, { "OK ", kTextDownloadFailed },
        { "ERROR", kTextDownloadFailed } };
    for (const auto& c : cases) {
        prompts.shown.clear();
        // A new spy for each answer, so the count of one below belongs to this download alone.
        QSignalSpy finished(&controller, &TemplateDownloadController::Finished);
        auto peer = StartOverTcp(path);
        ASSERT_TRUE(peer);
        // Waits for the file's full length first; the comparison that follows then catches bytes
        // put in front of the template or changed in it.
        ASSERT_TRUE(peer->WaitForBytes(bytes.size()));
        EXPECT_EQ(Text(peer->Received()), bytes.toStdString()) << "the file alone, no interface line";
        // Having sent the whole file doesn't end the download; only the printer's result or the
        // time-out does.
        EXPECT_TRUE(controller.IsRunning());
        // Another connection's result and a status frame of another kind change nothing.
        peer->Send(BinaryFrame(CB_LABEL_PRINTED, ""));
        // Follows the other frame on the same connection, so that one has been read by the time
        // this result is handled. Had it ended the download, the shown text or the signal count
        // would differ.
        peer->Send(BinaryFrame(CB_TRANSFER_RESULT, c.answer));
        ASSERT_TRUE(WaitFinished()) << c.answer;
        EXPECT_EQ(prompts.shown, QStringList { Lang_Text(c.shown) });
        ASSERT_EQ(finished.size(), 1);
        // The signal's argument must agree with the text shown to the user.
        EXPECT_EQ(finished[0][0].toBool(), std::string_view(c.answer) == "OK");
    }
}

// The peer takes the connection but never answers, so the time-out is what ends the download.
TEST_F(TemplateDownload, SilenceEndsInTheTimeOutWhileTheBarCycles)
{
    const QString path = WriteFile(QStringLiteral("t.frm"), "DOWNLOAD \"t.FRM\"\r\nEOP\r\n");
    controller.SetTimeout(1500ms);
    QSignalSpy progress(&controller, &TemplateDownloadController::ProgressChanged);
    auto peer = StartOverTcp(path);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(prompts.shown, QStringList { Lang_Text(pellanor::kTextDownloadTimedOut) });
    QList<int> values;
    for (const QList<QVariant>& signal : progress)
        values.append(signal[0].toInt());
    ASSERT_GE(values.size(), 13);
    // The bar starts at 0 and climbs by 10; after 100 it goes on at 10, not at 0. Thirteen values
    // are enough to see the turn: eleven up to 100, then 10 and 20.
    EXPECT_EQ(values.mid(0, 13), (QList<int> { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 10, 20 }));
    // The bar is left full when the download ends, even by time-out.
    EXPECT_EQ(values.last(), 100);
    // A late answer is no second outcome.
    peer->Send(BinaryFrame(CB_TRANSFER_RESULT, "OK"));
    // A fixed wait that gives the late frame time to be handled before the prompts are counted
    // again.
    WaitUntil([] { return false; }, 200ms);
    EXPECT_EQ(prompts.shown.size(), 1);
}

// Tests both sides of the limit: 128 * 1024 = 131072 bytes are sent, one byte more is refused. The
// same controller is used for both, so a refusal must leave it able to start the next download.
TEST_F(TemplateDownload, AtMostOneHundredTwentyEightKibibytes)
{
    const QString fits = WriteFile(QStringLiteral("fits.frm"), ImageBytes(131072));
    const QString tooLarge = WriteFile(QStringLiteral("large.frm"), ImageBytes(131073));

    EXPECT_FALSE(controller.Download(tooLarge, NetPort(listener)));
    EXPECT_EQ(prompts.shown, QStringList { Lang_Text(pellanor::kTextTemplateTooLarge) });
    EXPECT_FALSE(controller.IsRunning());
    EXPECT_FALSE(listener.Accept(200ms)) << "nothing connects for a refused file";

    auto peer = StartOverTcp(fits);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->WaitForBytes(131072));
    EXPECT_EQ(peer->Received().size(), 131072u);
}

// A path of 300 characters or more must work, and anything that can't be opened as a file must be
// refused with a single notice.
TEST_F(TemplateDownload, LongPathsMissingFilesAndFolders)
{
    QString folder = dir.path();
    // Each round adds 16 characters, so every folder name stays short while the whole path passes
    // the traditional 260-character limit of Windows.
    while (folder.size() < 300)
        folder += QStringLiteral("/模板文件夹abcdefghij");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString longPath = folder + QStringLiteral("/label.frm");
    ASSERT_GE(longPath.size(), 300);
    {
        QFile file(longPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("EOP\r\n");
    }
    auto peer = StartOverTcp(longPath);
    ASSERT_TRUE(peer) << prompts.shown.join(u'|').toStdString();
    ASSERT_TRUE(peer->WaitForBytes(5));
    EXPECT_EQ(Text(peer->Received()), "EOP\r\n");

    // A missing file, an existing folder and an empty path all end in the same text. The list is
    // cleared for each, so one prompt per attempt is what gets checked.
    for (const QString& path : { dir.filePath(QStringLiteral("missing.frm")), dir.path(), QString() }) {
        prompts.shown.clear();
        EXPECT_FALSE(controller.Download(path, NetPort(listener)));
        EXPECT_EQ(prompts.shown, QStringList { Lang_Text(pellanor::kTextOpenFileFailed) }) << path.toStdString();
    }
}

// Neither download is answered here. The test follows the connections alone: the second replaces
// the first, and destroying the controller ends the second.
TEST_F(TemplateDownload, NetworkAddressSavedForTheNextTimeAndOneConnectionPerWindow)
{
    const QString path = WriteFile(QStringLiteral("t.frm"), "EOP\r\n");
    // Reads what the program sends until the program hangs up (true) or 5 s pass.
    const auto hungUp = [](PeerLink& link) {
        Bytes bytes;
        // Template bytes still in the link use up a turn without counting as a hang-up; only
        // Closed does.
        for (int i = 0; i < 50; ++i) {
            if (link.Read(bytes, 100ms) == PeerLink::ReadStatus::Closed)
                return true;
        }
        return false;
    };
    // Held by pointer so that the test can destroy the controller, as closing the window would,
    // and then watch the connection.
    auto window = std::make_unique<TemplateDownloadController>();
    ASSERT_TRUE(window->Download(path, NetPort(listener)));
    std::unique_ptr<PeerLink> first = listener.Accept();
    ASSERT_TRUE(first);
    PrinterPort next;
    // The printer hasn't answered yet, so the address must be saved when the download starts and
    // not when it succeeds.
    LoadTemplateNetAddress(next);
    EXPECT_EQ(next.ip, kLoopback) << "the next opening starts from this address";
    EXPECT_EQ(next.tcpPort, listener.Port());
    // The settings keep the address as separate numbers; 127 and 1 are the first and last of
    // 127.0.0.1.
    EXPECT_EQ(Cfg_GetDTNetIP1(), 127);
    EXPECT_EQ(Cfg_GetDTNetIP4(), 1);

    // Accepted although the first download is still waiting for its answer. The test keeps its end
    // of the first link open, so a hang-up seen there comes from the program.
    ASSERT_TRUE(window->Download(path, NetPort(listener)));
    std::unique_ptr<PeerLink> second = listener.Accept();
    ASSERT_TRUE(second);
    EXPECT_TRUE(hungUp(*first)) << "the window's previous connection ends before a new one";
    window.reset();
    EXPECT_TRUE(hungUp(*second)) << "closing the window closes its connection";
}

// The printer has one connection that a print job and the window share. The result frame must go
// to the window, not to the callback the job passed when it opened the printer.
TEST_F(TemplateDownload, OverUsbTheResultReachesTheWindowWhileAPrintJobHoldsThePrinter)
{
    // Static so that the callback can reach it without a capture, and atomic so that it may be
    // raised on a different thread from the one that reads it.
    static std::atomic<int> jobReports { 0 };
    const auto printer = PrinterAt(0xF0E1, 0x1002, 61, { 2 });
    const std::u16string path = Bus().Plug(printer);
    // Discovery has to list the printer before it is opened by its path.
    ASSERT_TRUE(WaitUntil([] { return g_UsbPrinters.GetSize() == 1; }));
    // A print job opened the printer first.
    const ConnectionHandle job = QVZ_OpenUsb(
        path.c_str(), [](ConnectionHandle, intptr_t, uint32_t, int32_t, const uint8_t*) { ++jobReports; });
    ASSERT_GE(job, 0);
    auto peer = std::make_unique<PrinterPeer>(Bus().TakePrinterLink(printer));

    const QString file = WriteFile(QStringLiteral("t.frm"), "EOP\r\n");
    PrinterPort usb;
    usb.kind = PORT_USB;
    usb.devicePath = QString::fromStdU16String(path);
    ASSERT_TRUE(controller.Download(file, usb));
    // Download takes over the handle the job already has instead of opening the device a second
    // time.
    EXPECT_EQ(controller.Connection(), job) << "the printer's one connection";
    ASSERT_TRUE(peer->WaitForBytes(5));
    EXPECT_EQ(Text(peer->Received()), "EOP\r\n");
    peer->Send(BinaryFrame(CB_TRANSFER_RESULT, "OK"));
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(prompts.shown, QStringList { Lang_Text(pellanor::kTextDownloadDone) });
    EXPECT_EQ(jobReports.load(), 0) << "the job took none of the window's answers";

    // The job's connection outlives the window's download, so the test closes it itself. The wait
    // after unplugging leaves the global printer list empty for the tests that follow.
    QVZ_CloseUsb(path.c_str());
    Bus().Unplug(printer);
    EXPECT_TRUE(WaitUntil([] { return g_UsbPrinters.GetSize() == 0; }));
}
