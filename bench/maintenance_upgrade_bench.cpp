// An online firmware upgrade of a 4 MiB image over loopback, from the upgrade
// button to "升级成功": the password text and the image fetched over http
// from the test web server, the header checked, the run state asked, and the
// image downloaded to the printer peer over TCP in 1 MiB slices.
#include "printing/maintenance/firmware_upgrade.h"
#include "tests/printing/maintenance/maintenance_fixture.h"
#include "tests/support/web_server.h"

#include <benchmark/benchmark.h>

using namespace pellanor;
using namespace maintenance_test;

namespace {

void OnlineUpgradeOfFourMebibytes(benchmark::State& state)
{
    Bus();
    RecordingPrompts prompts;
    SetUiPrompts(&prompts);
    TestWebServer server;
    server.Serve(QStringLiteral("/uploads/soft/APP/password.txt"), WebResponse::Body("password=x"));
    server.Serve(QStringLiteral("/uploads/soft/APP//qx/QX80/qx80fw.qvz"),
        WebResponse::Body(UpgradeFile("QX80", "V1.11", ImageBytes(4 * 1024 * 1024))));
    TcpListener listener;
    PrinterPort port;
    port.kind = PORT_NET;
    port.ip = kLoopback;
    port.tcpPort = listener.Port();
    FirmwareUpgradeController controller;
    controller.SetServer({ server.Address(), { QStringLiteral("127.0.0.1") } });
    controller.SetPasswordPrompt([](const QByteArray&) { return true; });
    int results = 0;
    QObject::connect(&controller, &FirmwareUpgradeController::Finished,
        [&](int result) { results += result == FirmwareUpgradeController::Success ? 1 : 1000; });
    for (auto _ : state) {
        const int before = results;
        const ConnectionHandle previous = controller.Connection();
        prompts.answers = { true };
        controller.Start(FirmwareUpgradeController::Source::Online, QString(), port);
        WaitUntil([&] { return controller.Connection() != previous || controller.IsIdle(); });
        PrinterPeer peer(listener.Accept(), [](PrinterPeer& peer) {
            AnswerFirmware(peer);
            AnswerRunState(peer, "Boot");
        });
        if (!WaitUntil([&] { return results != before; }, std::chrono::seconds(60)) || results != before + 1) {
            state.SkipWithError("the upgrade did not succeed");
            break;
        }
    }
    SetUiPrompts(nullptr);
    state.SetBytesProcessed(state.iterations() * 4 * 1024 * 1024);
}
BENCHMARK(OnlineUpgradeOfFourMebibytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
