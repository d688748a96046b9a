// Firmware upgrade from a local file against the printer peer over loopback
// TCP and on the fake USB bus.
#include "platform/vocabra/vocabra.h"
#include "printing/job/usb_printers.h"
#include "printing/maintenance/firmware_upgrade.h"
#include "printing/maintenance/maintenance_texts.h"
#include "tests/printing/maintenance/upgrade_fixture.h"

#include <QDir>
#include <QSignalSpy>

using namespace pellanor;
using namespace maintenance_test;
using namespace std::chrono_literals;

TEST_F(FirmwareUpgrade, LocalFileCheckedBeforeAnythingIsDownloaded)
{
    // The file differs from a good one in its first byte only, where the '#' before the model
    // belongs.
    QByteArray noHash = UpgradeFile("QX80", "V2", ImageBytes(10));
    noHash[0] = 'x';
    // The cases are set against a printer of model QX80 with firmware V1.10. Versions are compared
    // by their numbers: V1.2 is older than V1.10 because 2 is less than 10, although as text it
    // would sort after it. An older or the same version brings a second question, a newer one does
    // not, and a file without '#' or for another model is refused without one. The suffix may be
    // in capitals.
    const struct {
        const char* what;
        QString path;
        std::deque<bool> answers; // after the confirmation
        QString question; // empty: none asked
        QString shown; // the last message; empty: none (a question answered No)
        bool through; // the upgrade went through
    } cases[] = {
        { "no '#'", WriteFile(QStringLiteral("a.qvz"), noHash), {}, {}, Lang_Text(pellanor::kTextImageNoModel), false },
        { "another model", WriteFile(QStringLiteral("b.qvz"), UpgradeFile("QX81", "V2", ImageBytes(10))), {}, {},
            Lang_Text(pellanor::kTextImageOtherModel), false },
        { "older, No", WriteFile(QStringLiteral("c.qvz"), UpgradeFile("QX80", "V1.9", ImageBytes(10))), { false },
            Lang_Text(pellanor::kTextImageOlder), {}, false },
        { "older, Yes", WriteFile(QStringLiteral("d.qvz"), UpgradeFile("QX80", "V1.9", ImageBytes(10))), { true },
            Lang_Text(pellanor::kTextImageOlder), {}, true },
        { "V1.2 against V1.10", WriteFile(QStringLiteral("e.qvz"), UpgradeFile("QX80", "V1.2", ImageBytes(10))),
            { false }, Lang_Text(pellanor::kTextImageOlder), {}, false },
        { "same, No", WriteFile(QStringLiteral("f.qvz"), UpgradeFile("QX80", "V1.10", ImageBytes(10))), { false },
            Lang_Text(pellanor::kTextImageSame), {}, false },
        { "newer", WriteFile(QStringLiteral("g.QVZ"), UpgradeFile("QX80", "V1.11", ImageBytes(10))), {}, {}, {}, true },
    };
    // All cases share one controller and one set of prompts, so each must leave the controller
    // idle and start with empty records.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        prompts.questions.clear();
        QSignalSpy finished(&controller, &FirmwareUpgradeController::Finished);
        auto peer = StartLocal(c.path, BootPrinter(), c.answers);
        ASSERT_TRUE(peer);
        EXPECT_FALSE(controller.IsIdle()) << "the button is disabled while it runs";
        if (c.through) {
            ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
            // The restart is told once the file has been found to fit.
            EXPECT_EQ(prompts.shown, (QStringList { RestartNotice(), Lang_Text(pellanor::kTextUpgradeDone) }));
            ASSERT_EQ(peer->Downloads().size(), 1u);
        } else {
            // A refused or declined file ends without the Finished signal, so the end is seen by
            // the controller becoming idle.
            ASSERT_TRUE(WaitIdle());
            // A file that does not fit never gets as far as the restart.
            EXPECT_EQ(prompts.shown, c.shown.isEmpty() ? QStringList() : QStringList { c.shown });
            // The condition never holds, so this just keeps the event loop running for 50 ms; a
            // late download or Finished signal would show up in the checks that follow.
            WaitUntil([] { return false; }, 50ms);
            EXPECT_TRUE(peer->Downloads().empty());
            EXPECT_EQ(finished.size(), 0);
        }
        EXPECT_TRUE(controller.IsIdle());
        // The general confirmation comes first in every case, the question about the version after
        // it.
        QStringList questions { ConfirmQuestion() };
        if (!c.question.isEmpty())
            questions.append(c.question);
        EXPECT_EQ(prompts.questions, questions);
    }
}

TEST_F(FirmwareUpgrade, UnreadableLocalFileIsToldBeforeTheQuestion)
{
    // A folder whose name ends in .qvz passes the check of the suffix, so it is the opening that
    // fails.
    QDir(dir.path()).mkdir(QStringLiteral("folder.qvz"));
    // The first file is a correct header of 60 bytes with no image behind it. The second has
    // correct contents and is refused for its name alone.
    const struct {
        const char* what;
        QString path;
        QString shown;
    } cases[] = {
        { "60 bytes", WriteFile(QStringLiteral("h.qvz"), UpgradeFile("QX80", "V2", {})),
            Lang_Text(pellanor::kTextImageInvalid) },
        { "x.bin", WriteFile(QStringLiteral("x.bin"), UpgradeFile("QX80", "V2", ImageBytes(10))),
            Lang_Text(pellanor::kTextImageUnknownFile) },
        { "a folder", dir.filePath(QStringLiteral("folder.qvz")), Lang_Text(pellanor::kTextImageOpenFailed) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        prompts.questions.clear();
        // A Yes stands ready, so a question asked by mistake would lead on to connecting and show
        // in the statuses.
        prompts.answers = { true };
        controller.Start(FirmwareUpgradeController::Source::Local, c.path, NetPort());
        // No events run between Start and these checks: the file must be refused before Start
        // returns.
        EXPECT_TRUE(controller.IsIdle());
        EXPECT_EQ(prompts.shown, QStringList { c.shown });
        EXPECT_TRUE(prompts.questions.isEmpty()); // nothing asked, nothing connected
        EXPECT_TRUE(statuses.isEmpty()); // never connecting
    }
}

TEST_F(FirmwareUpgrade, BootPrinterGetsTheImageAfterTheHeaderInSlices)
{
    // The size is 1,053,576 bytes, 5000 more than a full megabyte, so the last part sent is not a
    // full megabyte either. The byte pattern of ImageBytes makes parts that are lost or swapped
    // visible in the comparison below.
    const QByteArray image = ImageBytes(0x100000 + 5000);
    auto peer = StartLocal(UpgradeFilePath("V2.0", image), [](PrinterPeer& peer) {
        AnswerFirmware(peer);
        AnswerRunState(peer, "boot"); // any case
    });
    ASSERT_TRUE(peer);
    QSignalSpy finished(&controller, &FirmwareUpgradeController::Finished);
    // The large image gets 20 seconds instead of the usual 10.
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }, 20s));
    EXPECT_EQ(finished[0][0].toInt(), FirmwareUpgradeController::Success);
    EXPECT_EQ(prompts.shown, (QStringList { RestartNotice(), Lang_Text(pellanor::kTextUpgradeDone) }));
    EXPECT_EQ(controller.Status(), Lang_Text(pellanor::kTextUpgradeDone));
    const std::vector<std::string> lines = peer->Lines();
    ASSERT_GE(lines.size(), 3u);
    // The order matters: the printer is first told the interface (266 for the network), then asked
    // for its firmware, then for its run state. The download follows only when all of this is
    // answered.
    EXPECT_EQ(lines[0], "DIAGNOSTIC INTERFACE 266 NET");
    EXPECT_EQ(lines[1], "DIAGNOSTIC REPORT 128 FIRMWARE");
    EXPECT_EQ(lines[2], "DIAGNOSTIC REPORT 312 RUNSTATUS");
    const std::vector<PeerDownload> downloads = peer->Downloads();
    ASSERT_EQ(downloads.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix; the header is printed if it fails.
    EXPECT_EQ(downloads[0].header.rfind("SYSTEM ", 0), 0u) << downloads[0].header;
    EXPECT_TRUE(downloads[0].complete());
    // The peer must receive the image alone. The 60 bytes of the file's own header serve the
    // checks on this side and are not sent.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(downloads[0].data.data()),
                  static_cast<qsizetype>(downloads[0].data.size())),
        image);
    EXPECT_TRUE(statuses.contains(Lang_Text(pellanor::kTextReadingVersionInBoot)));
    EXPECT_TRUE(statuses.contains(Lang_Text(pellanor::kTextUpgrading)));
}

TEST_F(FirmwareUpgrade, DownloadEndings)
{
    const struct {
        DownloadScript::Ending ending;
        bool dropLink;
        int result;
        QString shown;
    } cases[] = {
        { DownloadScript::Ending::Error, false, FirmwareUpgradeController::Failure,
            Lang_Text(pellanor::kTextUpgradeFailed) },
        // The printer falls silent and goes away: the download times out.
        { DownloadScript::Ending::Silence, true, FirmwareUpgradeController::TimedOut,
            Lang_Text(pellanor::kTextUpgradeTimedOut) },
    };
    for (const auto& c : cases) {
        prompts.shown.clear();
        QSignalSpy finished(&controller, &FirmwareUpgradeController::Finished);
        auto peer = StartLocal(UpgradeFilePath("V2.0"), [&](PrinterPeer& peer) {
            AnswerFirmware(peer);
            AnswerRunState(peer, "Boot");
            DownloadScript script;
            script.ending = c.ending;
            peer.SetDownloadScript(script);
        });
        ASSERT_TRUE(peer);
        // The link is dropped only after the download has reached the peer. Dropped earlier, it
        // would cut off the reports before the download and test another ending.
        if (c.dropLink) {
            ASSERT_TRUE(WaitUntil([&] { return !peer->Downloads().empty(); }));
            peer->CloseLink();
        }
        ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
        EXPECT_EQ(finished[0][0].toInt(), c.result);
        // The last message is compared because the notice about the restart comes before it.
        EXPECT_EQ(prompts.shown.last(), c.shown);
        EXPECT_EQ(controller.Status(), c.shown);
        EXPECT_TRUE(controller.IsIdle());
    }
}

TEST_F(FirmwareUpgrade, AppPrinterRestartsIntoItsUpdaterOverANewConnection)
{
    const QByteArray image = ImageBytes(2000);
    auto first = StartLocal(UpgradeFilePath("V2.0", image), [](PrinterPeer& peer) {
        AnswerFirmware(peer);
        AnswerRunState(peer, "APP");
    });
    ASSERT_TRUE(first);
    // Interface, firmware and run state are the first three lines; the fourth, at index 3, sends a
    // printer found in its application to its updater.
    ASSERT_TRUE(WaitUntil([&] { return first->Lines().size() >= 4u; }));
    EXPECT_EQ(first->Lines()[3], "DIAGNOSTIC SET 313 UPDATER");
    // The link may close only once the controller is waiting for the restart, so that the loss of
    // the connection belongs to that wait.
    ASSERT_TRUE(WaitUntil([&] { return statuses.contains(Lang_Text(pellanor::kTextRestarting)); }));
    // Kept to recognise the new connection: the controller reconnects on its own under another
    // handle, and a negative value is not accepted as one.
    const ConnectionHandle before = controller.Connection();
    first->CloseLink(); // the printer restarts

    QSignalSpy finished(&controller, &FirmwareUpgradeController::Finished);
    ASSERT_TRUE(WaitUntil([&] { return controller.Connection() != before && controller.Connection() >= 0; }));
    auto second = std::make_unique<PrinterPeer>(listener.Accept(), BootPrinter());
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(prompts.shown.last(), Lang_Text(pellanor::kTextUpgradeDone));
    // The first peer is kept to the end to show that nothing was downloaded before the restart.
    EXPECT_TRUE(first->Downloads().empty());
    ASSERT_EQ(second->Downloads().size(), 1u);
    EXPECT_EQ(second->Downloads()[0].data.size(), static_cast<size_t>(image.size()));
    const std::vector<std::string> lines = second->Lines();
    ASSERT_GE(lines.size(), 2u);
    // After the restart the firmware report is not asked for again; the run state follows the
    // interface directly.
    EXPECT_EQ(lines[0], "DIAGNOSTIC INTERFACE 266 NET");
    EXPECT_EQ(lines[1], "DIAGNOSTIC REPORT 312 RUNSTATUS");
    for (int status : { kTextRestartingFromApp, kTextRestartedReconnecting, kTextRestartedReadingState })
        EXPECT_TRUE(statuses.contains(Lang_Text(status))) << status;
}

TEST_F(FirmwareUpgrade, PrinterThatDoesNotComeBackEndsTheWait)
{
    auto first = StartLocal(UpgradeFilePath("V2.0"), [](PrinterPeer& peer) {
        AnswerFirmware(peer);
        AnswerRunState(peer, "App");
    });
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitUntil([&] { return first->Lines().size() >= 4u; }));
    // The listener closes before the link. The other way round, the controller could reach the
    // listener again and take the printer for restarted.
    listener.Close();
    first->CloseLink();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompts.shown.last(), Lang_Text(kTextNoRestart));
    // The list is searched for whole entries, so the status must have been shown with exactly
    // three dots behind its text.
    EXPECT_TRUE(statuses.contains(Lang_Text(kTextRestarting) + QStringLiteral("...")));
}

TEST_F(FirmwareUpgrade, ReportsThatStopTheUpgradeAndEnableTheButton)
{
    const QString path = UpgradeFilePath("V2.0");
    // A report of 90 bytes falls short of the 100 that FirmwareReportBytes builds. A run state
    // that is never answered ends like an unknown one, as not supported, whereas a missing
    // firmware report has its own message.
    const struct {
        const char* what;
        std::function<void(PrinterPeer&)> script;
        QString shown;
    } cases[] = {
        { "a 90-byte report", [](PrinterPeer& peer) { AnswerFirmware(peer, FirmwareReportBytes().left(90)); },
            Lang_Text(kTextReportWrongLength) },
        { "an unknown run state",
            [](PrinterPeer& peer) {
                AnswerFirmware(peer);
                AnswerRunState(peer, "Sleep");
            },
            Lang_Text(pellanor::kTextNotSupported) },
        { "a silent run state", [](PrinterPeer& peer) { AnswerFirmware(peer); },
            Lang_Text(pellanor::kTextNotSupported) },
        { "no firmware report", [](PrinterPeer&) {}, Lang_Text(pellanor::kTextVersionTimedOut) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        auto peer = StartLocal(path, c.script);
        ASSERT_TRUE(peer);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(prompts.shown.last(), c.shown);
        EXPECT_TRUE(peer->Downloads().empty());
    }
}

TEST_F(FirmwareUpgrade, NothingConnectsWithoutAFileOrAConfirmation)
{
    controller.Start(FirmwareUpgradeController::Source::Local, QString(), NetPort());
    EXPECT_EQ(prompts.shown, QStringList { Lang_Text(pellanor::kTextChooseUpgradeFile) });
    EXPECT_TRUE(prompts.questions.isEmpty());
    // The file is a good one here, so the single No is what stops the upgrade.
    prompts.answers = { false };
    controller.Start(FirmwareUpgradeController::Source::Local, UpgradeFilePath("V2"), NetPort());
    EXPECT_EQ(prompts.questions, QStringList { ConfirmQuestion() });
    // Waits 100 ms for a connection that must not come.
    EXPECT_FALSE(listener.Accept(100ms));
    EXPECT_TRUE(controller.IsIdle());
}

TEST_F(FirmwareUpgrade, UsbNeedsExactlyOnePrinterAndFollowsItsRestart)
{
    PrinterPort usb;
    usb.kind = PORT_USB;
    const QString path = UpgradeFilePath("V2.0");
    // The list belongs to the whole process, so printers of earlier tests must have left it before
    // the case without a printer can be tried.
    ASSERT_TRUE(WaitUntil([] { return g_UsbPrinters.GetSize() == 0; }));
    // Each question uses up one answer, so a Yes is supplied again before every start.
    prompts.answers = { true };
    controller.Start(FirmwareUpgradeController::Source::Local, path, usb);
    EXPECT_EQ(prompts.shown.last(), Lang_Text(pellanor::kTextConnectPrinter));
    EXPECT_EQ(controller.Status(), Lang_Text(pellanor::kTextConnectFailed));

    const auto printer = PrinterAt(0xF0E1, 0x1002, 71, { 1 });
    // Differs from the first printer only in the third argument, which is enough for the list to
    // count two.
    const auto other = PrinterAt(0xF0E1, 0x1002, 72, { 1 });
    const std::u16string devicePath = Bus().Plug(printer);
    Bus().Plug(other);
    ASSERT_TRUE(WaitUntil([] { return g_UsbPrinters.GetSize() == 2; }));
    prompts.answers = { true };
    controller.Start(FirmwareUpgradeController::Source::Local, path, usb);
    EXPECT_EQ(prompts.shown.last(), Lang_Text(pellanor::kTextOnlyOnePrinter));
    Bus().Unplug(other);
    ASSERT_TRUE(WaitUntil([] { return g_UsbPrinters.GetSize() == 1; }));

    // One printer in its application: updater, unplugged and back, then the download.
    prompts.answers = { true };
    QSignalSpy finished(&controller, &FirmwareUpgradeController::Finished);
    controller.Start(FirmwareUpgradeController::Source::Local, path, usb);
    auto first = std::make_unique<PrinterPeer>(Bus().TakePrinterLink(printer), [](PrinterPeer& peer) {
        AnswerFirmware(peer);
        AnswerRunState(peer, "App");
    });
    ASSERT_TRUE(WaitUntil([&] { return first->Lines().size() >= 4u; }));
    EXPECT_EQ(first->Lines()[0], "DIAGNOSTIC INTERFACE 265 USB");
    EXPECT_EQ(first->Lines()[3], "DIAGNOSTIC SET 313 UPDATER");
    // The printer stays away until discovery has reported the empty list and events have run for
    // another 50 ms, so that the controller can notice the absence before the same printer
    // returns.
    Bus().Unplug(printer);
    ASSERT_TRUE(WaitUntil([] { return g_UsbPrinters.GetSize() == 0; }));
    WaitUntil([] { return false; }, 50ms);
    Bus().Plug(printer);
    std::unique_ptr<PeerLink> link;
    // The controller opens the returned printer only while events run. Each try therefore waits
    // just 1 ms for the link, and WaitUntil runs events between the tries.
    ASSERT_TRUE(WaitUntil([&] { return (link = Bus().TakePrinterLink(printer, 1ms)) != nullptr; }));
    auto second = std::make_unique<PrinterPeer>(std::move(link), BootPrinter());
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(prompts.shown.last(), Lang_Text(pellanor::kTextUpgradeDone));
    EXPECT_EQ(second->Downloads().size(), 1u);

    // The bus and the list outlive this test, so the port is closed, the printer unplugged and the
    // empty list awaited for the tests that follow.
    QVZ_CloseUsb(devicePath.c_str());
    Bus().Unplug(printer);
    EXPECT_TRUE(WaitUntil([] { return g_UsbPrinters.GetSize() == 0; }));
}
