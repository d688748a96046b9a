// A 1 MiB download through the loaded library to the printer peer over
// loopback TCP: header, NEXT, the data in 1024-byte writes, OK.
#include "tests/support/peer_transports.h"
#include "tests/support/portlinq_library.h"
#include "tests/support/printer_peer.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

using namespace pellanor::testing;

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
int g_downloadsDone = 0;

void OnReport(ConnectionHandle, intptr_t, uint32_t codeAndLength, int32_t, const uint8_t*)
{
    if (codeAndLength >> 16 == CB_DOWNLOAD_DONE) {
        std::lock_guard lock(g_mutex);
        ++g_downloadsDone;
        g_changed.notify_all();
    }
}

void DownloadOneMebibyte(benchmark::State& state)
{
    static PortlinqLibrary* library = new PortlinqLibrary;
    if (!library->AllBound()) {
        state.SkipWithError(("libportlinq.so not loaded: " + library->error).c_str());
        return;
    }
    TcpListener listener;
    const ConnectionHandle handle = library->OpenNet(nullptr, kLoopback, listener.Port(), &OnReport);
    PrinterPeer peer(listener.Accept());
    const Bytes data(1 << 20, 0x5A);
    int expected;
    {
        std::lock_guard lock(g_mutex);
        expected = g_downloadsDone;
    }
    for (auto _ : state) {
        char name[] = "bench.bin";
        library->Download(handle, 0, name, data.data(), static_cast<int>(data.size()));
        ++expected;
        std::unique_lock lock(g_mutex);
        if (!g_changed.wait_for(lock, std::chrono::seconds(30), [&] { return g_downloadsDone >= expected; })) {
            state.SkipWithError("download did not end");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    library->CloseNet(kLoopback, listener.Port());
}

} // namespace

BENCHMARK(DownloadOneMebibyte)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
