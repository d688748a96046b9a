// The printer on the other end of a connection, for tests: it reads what the
// program sends, records it (bytes, transport writes, command lines,
// downloads) and answers with the printer's frames as the test scripts.
//
// The peer talks through a PeerLink, so the same peer serves an in-memory
// channel today and a TCP socket or a pseudo-terminal later. What it parses
// of the printer language lives in one place (ParseReceived), where BITMAP,
// GRAPH and job records join the lines and downloads.
#ifndef PELLANOR_TESTS_SUPPORT_PRINTER_PEER_H
#define PELLANOR_TESTS_SUPPORT_PRINTER_PEER_H

#include "portlinq/byte_channel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pellanor::testing {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view text);
// '{', code and length as big-endian 16-bit numbers, '|', payload.
Bytes BinaryFrame(uint16_t code, std::string_view payload);
// '{', the payload length in decimal digits, '|', payload (code 132).
Bytes DecimalFrame(std::string_view payload);
Bytes Join(std::initializer_list<Bytes> parts);

// The peer's side of a byte stream.
class PeerLink {
public:
    virtual ~PeerLink() = default;
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    enum class ReadStatus { Data, TimedOut, Closed };
    // Appends what one read returns to `into`.
    virtual ReadStatus Read(Bytes& into, std::chrono::milliseconds timeout) = 0;
    virtual void Close() = 0;
};

// The peer end of an in-memory channel pair: each read is one write of the
// program's side, so the peer sees the program's transport writes.
std::unique_ptr<PeerLink> MakeChannelLink(std::unique_ptr<portlinq::ByteChannel> channel);

struct PeerDownload {
    std::string header; // the text before the name, e.g. "SYSTEM 0000012C "
    std::string name;
    size_t size = 0;
    Bytes data;
    bool complete() const { return data.size() == size; }
};

// How the peer answers a download: "NEXT" after the header and after every
// slice of chunkSize bytes until all data is in, then the ending.
struct DownloadScript {
    size_t chunkSize = 0x100000;
    enum class Ending { Ok, Error, Silence, NextAfterLast } ending = Ending::Ok;
    int silentAfterSlice = -1; // no answer after this slice (0: the header)
    bool binaryFrames = false; // binary headers with code 132 instead of decimal ones
};

class PrinterPeer {
public:
    // What the peer does with print jobs from its first read on: nothing,
    // count their PRINT lines, or count them and report the labels printed
    // (see ReportPrintedLabels).
    enum class Jobs { Ignore, Count, Report };
    explicit PrinterPeer(std::unique_ptr<PeerLink> link, Jobs jobs = Jobs::Ignore);
    // Runs script (answers, download script) before the peer reads anything:
    // for a link whose first lines may be waiting already.
    PrinterPeer(std::unique_ptr<PeerLink> link, const std::function<void(PrinterPeer&)>& script);
    ~PrinterPeer();

    PrinterPeer(const PrinterPeer&) = delete;
    PrinterPeer& operator=(const PrinterPeer&) = delete;

    // Whenever a line starting with `prefix` arrives, writes each reply, one
    // write each. The first matching rule answers.
    void AnswerLine(std::string prefix, std::vector<Bytes> replies);
    void SetDownloadScript(const DownloadScript& script);
    // Writes bytes now, as one write.
    void Send(const Bytes& bytes);
    // Ends the link, as a printer that goes away.
    void CloseLink();

    // As a printer after "SET RETSTATUS 1": once a job's "PRINT sets,copies"
    // line has been read, one label-printed frame for each of its sets times
    // copies labels. The jobs are read with the printer-language decoder, so
    // images may hold any bytes. A peer counting jobs counts from its first
    // read; one turned to reporting later counts from then on.
    void ReportPrintedLabels(bool on);
    // Hangs up right after reading (and reporting) the PRINT line of job
    // number `jobs` (from 1; 0 never); what came after it in the same read
    // is dropped, as by a printer that went away in the middle of a page.
    void HangUpAfterJob(int jobs);
    // Reads at most this many bytes a second (0: as fast as they come), as a
    // printer whose buffer drains while it prints.
    void LimitReadRate(size_t bytesPerSecond);
    // Keeps nothing of what arrives but what counting and reporting jobs
    // need: no bytes, read sizes or lines (a long run's memory stays flat).
    void KeepOnlyCounts();
    // The PRINT lines read so far.
    int PrintedJobs() const;
    bool WaitForJobs(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    Bytes Received() const;
    std::vector<size_t> ReadSizes() const;
    std::vector<std::string> Lines() const; // without their CR LF
    std::vector<PeerDownload> Downloads() const;

    bool WaitForLines(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForBytes(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForDownloadData(size_t bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // The link has ended: the program hung up (or the peer, see HangUpAfterJob).
    bool WaitForHangUp(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    struct Rule {
        std::string prefix;
        std::vector<Bytes> replies;
    };
    void Run();
    void ParseReceived(std::vector<Bytes>& replies);
    void ParseJobs(std::vector<Bytes>& replies, bool& hangUp);
    void AnswerDownload(std::vector<Bytes>& replies, std::string_view text);
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

    std::unique_ptr<PeerLink> m_link;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Rule> m_rules;
    DownloadScript m_downloadScript;
    Bytes m_received;
    std::vector<size_t> m_readSizes;
    Bytes m_unparsed;
    std::vector<std::string> m_lines;
    std::vector<PeerDownload> m_downloads;
    bool m_inDownload = false;
    size_t m_sliceFill = 0;
    int m_slicesDone = 0;
    bool m_countJobs = false;
    bool m_reportLabels = false;
    bool m_keepOnlyCounts = false;
    int m_hangUpAfterJob = 0;
    size_t m_readRate = 0;
    Bytes m_jobBytes; // what the job decoder has not taken yet
    int m_printedJobs = 0;
    bool m_stop = false;
    bool m_hungUp = false;
    std::thread m_thread;
};

} // namespace pellanor::testing

#endif
