#pragma once
// The firmware upgrade tests' fixture: the controller with short waits, its
// status texts recorded, and a printer peer on a loopback TCP listener.
#include "printing/maintenance/firmware_upgrade.h"
#include "tests/printing/maintenance/maintenance_fixture.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"

namespace maintenance_test {

using namespace pellanor;
using namespace std::chrono_literals;

inline QString ConfirmQuestion()
{
    return Lang_Text(kTextConfirmUpgrade);
}

inline QString RestartNotice()
{
    return Lang_Text(kTextRestartNotice);
}

// A printer that reports firmware V1.10 of model QX80, runs its updater and
// takes a download.
inline std::function<void(PrinterPeer&)> BootPrinter(const char* ending = "ok")
{
    return [ending](PrinterPeer& peer) {
        AnswerFirmware(peer);
        AnswerRunState(peer, "Boot");
        DownloadScript script;
        script.ending
            = std::string_view(ending) == "error" ? DownloadScript::Ending::Error : DownloadScript::Ending::Ok;
        peer.SetDownloadScript(script);
    };
}

class FirmwareUpgrade : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        FirmwareUpgradeController::Timing timing;
        timing.restartGiveUp = 3s;
        timing.reconnectRetry = 50ms;
        timing.animationStep = 100ms;
        controller.SetTiming(timing);
        QObject::connect(&controller, &FirmwareUpgradeController::StatusChanged,
            [this](const QString& text) { statuses.append(text); });
    }

    PrinterPort NetPort() const
    {
        PrinterPort port;
        port.kind = PORT_NET;
        port.ip = kLoopback;
        port.tcpPort = listener.Port();
        return port;
    }

    // Presses the upgrade button for a local file (confirming) and puts a
    // printer scripted by script on the connection.
    std::unique_ptr<PrinterPeer> StartLocal(
        const QString& path, const std::function<void(PrinterPeer&)>& script, std::deque<bool> answers = {})
    {
        answers.push_front(true);
        prompts.answers = answers;
        controller.Start(FirmwareUpgradeController::Source::Local, path, NetPort());
        std::unique_ptr<PeerLink> link = listener.Accept();
        return link ? std::make_unique<PrinterPeer>(std::move(link), script) : nullptr;
    }
    bool WaitIdle(std::chrono::milliseconds timeout = 10s)
    {
        return WaitUntil([&] { return controller.IsIdle(); }, timeout);
    }
    QString UpgradeFilePath(const QByteArray& version, const QByteArray& image = ImageBytes(300))
    {
        return WriteFile(QStringLiteral("fw.qvz"), UpgradeFile("QX80", version, image));
    }

    TcpListener listener;
    FirmwareUpgradeController controller;
    QStringList statuses;
};

} // namespace maintenance_test
