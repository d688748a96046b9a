// Opening, sending, closing and losing TCP connections from several threads
// at once, through the loaded library. Run under ThreadSanitizer.
#include "tests/portlinq/library_fixture.h"

#include <atomic>
#include <random>

using namespace pellanor::testing;
using namespace std::chrono_literals;

// Four worker threads open, use and sometimes close connections to one loopback address, while an
// acceptor thread plays the printer on each link and hangs up every third. The workers share no
// handles but meet in the library's registry: CloseNet goes by address, so one worker may close a
// link another is still sending on. That is why the results of the sends are not checked. At the
// end the workers are joined first, the remaining connections closed next and the acceptor stopped
// last.
TEST(PortlinqExportsStress, OpenSendCloseAndPeerLossFromSeveralThreads)
{
    CallbackRecorder recorder;
    TcpListener listener;
    std::mutex peersMutex;
    std::vector<std::unique_ptr<PrinterPeer>> peers;
    std::atomic<bool> done { false };
    // The printer side: answers every report, and hangs up every third link.
    std::thread acceptor([&] {
        int accepted = 0;
        while (!done) {
            auto link = listener.Accept(20ms);
            if (!link)
                continue;
            auto peer = std::make_unique<PrinterPeer>(std::move(link));
            peer->AnswerLine("DIAGNOSTIC REPORT", { BinaryFrame(2, "203") });
            if (++accepted % 3 == 0)
                peer->CloseLink();
            std::lock_guard lock(peersMutex);
            peers.push_back(std::move(peer));
        }
    });

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            // Seeding with the thread number gives a worker the same choices in every run; only
            // the interleaving varies.
            std::mt19937 random(static_cast<unsigned>(t));
            for (int round = 0; round < 25; ++round) {
                const ConnectionHandle handle
                    = Library().OpenNet(nullptr, kLoopback, listener.Port(), &CallbackRecorder::Callback);
                ASSERT_GE(handle, 0);
                for (int i = 0; i < 5; ++i) {
                    Library().SendCmd(handle, round, CMD_REPORT_DPI, nullptr, static_cast<int>(random() % 2));
                    const char raw[] = "RAW\r\n";
                    Library().SendBuffer(handle, 0, raw, sizeof raw - 1);
                }
                if (random() % 2 == 0)
                    Library().CloseNet(kLoopback, listener.Port()); // some connection to the address
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // One call closes one connection, so it is repeated until the result is no longer 0 and the
    // address has none left.
    while (Library().CloseNet(kLoopback, listener.Port()) == 0) { }
    EXPECT_TRUE(Eventually([] { return RegistryEmpty(); }));
    done = true;
    acceptor.join();
    std::lock_guard lock(peersMutex);
    peers.clear();
}
