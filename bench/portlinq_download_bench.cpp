// A 1 MiB download through the loaded library over loopback TCP: header,
// NEXT, the data in 1024-byte writes, OK. DownloadOneMebibyte/reading_peer
// measures the library's own cost: its peer only reads, counts the bytes and
// answers. DownloadOneMebibyte/printer_peer goes to the test printer peer,
// which also keeps and parses everything it receives.
#include "tests/support/peer_transports.h"
#include "tests/support/portlinq_library.h"
#include "tests/support/printer_peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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

// The size in a download header "[KIND ]XXXXXXXX name" (eight hex digits
// before the name), or -1.
long DownloadSize(std::string_view header)
{
    for (std::size_t at = 0; at + 9 <= header.size(); ++at) {
        if ((at == 0 || header[at - 1] == ' ') && header[at + 8] == ' ') {
            const std::string digits(header.substr(at, 8));
            char* end = nullptr;
            const long size = std::strtol(digits.c_str(), &end, 16);
            if (end == digits.c_str() + 8)
                return size;
        }
    }
    return -1;
}

// A printer that takes downloads and does nothing else: reads the header up
// to its NUL, answers NEXT, reads as many bytes as it announced, answers OK.
class ReadingPeer {
public:
    explicit ReadingPeer(std::unique_ptr<PeerLink> link) : m_link(std::move(link))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~ReadingPeer()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void Answer(std::string_view text)
    {
        const Bytes frame = DecimalFrame(text);
        m_link->Write(frame.data(), frame.size());
    }

    void Run()
    {
        std::string header;
        long dataLeft = -1; // -1: reading a header
        Bytes piece;
        piece.reserve(1 << 16);
        while (!m_stop) {
            piece.clear();
            const PeerLink::ReadStatus status = m_link->Read(piece, std::chrono::milliseconds(20));
            if (status == PeerLink::ReadStatus::Closed)
                return;
            std::size_t at = 0;
            while (at < piece.size()) {
                if (dataLeft < 0) {
                    const char c = static_cast<char>(piece[at++]);
                    if (c != '\0') {
                        header += c;
                        continue;
                    }
                    dataLeft = DownloadSize(header);
                    header.clear();
                    if (dataLeft >= 0)
                        Answer("NEXT");
                } else {
                    const long take = std::min<long>(dataLeft, static_cast<long>(piece.size() - at));
                    at += static_cast<std::size_t>(take);
                    dataLeft -= take;
                }
                if (dataLeft == 0) {
                    Answer("OK");
                    dataLeft = -1;
                }
            }
        }
    }

    std::unique_ptr<PeerLink> m_link;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

template <typename Peer>
void DownloadOneMebibyte(benchmark::State& state)
{
    static PortlinqLibrary* library = new PortlinqLibrary;
    if (!library->AllBound()) {
        state.SkipWithError(("libportlinq.so not loaded: " + library->error).c_str());
        return;
    }
    TcpListener listener;
    const ConnectionHandle handle = library->OpenNet(nullptr, kLoopback, listener.Port(), &OnReport);
    Peer peer(listener.Accept());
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

BENCHMARK(DownloadOneMebibyte<ReadingPeer>)
    ->Name("DownloadOneMebibyte/reading_peer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DownloadOneMebibyte<PrinterPeer>)
    ->Name("DownloadOneMebibyte/printer_peer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
