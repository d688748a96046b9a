/*
 * Plays the printer's side of a connection on a thread of its own. Run reads pieces from the
 * PeerLink, hands them to ParseReceived for lines and downloads and to ParseJobs for PRINT lines,
 * and writes the replies these collect. The two parsers keep separate buffers of unfinished input,
 * so either can wait for more bytes without holding up the other. m_mutex guards the records and
 * settings shared with the test's thread, and m_changed wakes the waiting functions after each
 * piece that is read. Answers that the first bytes need must be set before the thread starts,
 * which the constructor taking a script allows.
 */
#include "tests/support/printer_peer.h"

#include "tests/support/printer_language/printer_language.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellanor::testing {

Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Code 132 with the payload "NEXT" gives '{', 0x00, 0x84, 0x00, 0x04, '|' and the text. The length
// field has 16 bits, so a payload may have 65535 bytes at most.
Bytes BinaryFrame(uint16_t code, std::string_view payload)
{
    const size_t length = payload.size();
    Bytes frame = { '{', static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF),
        static_cast<uint8_t>(length >> 8 & 0xFF), static_cast<uint8_t>(length & 0xFF), '|' };
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// The payload "NEXT" becomes "{4|NEXT".
Bytes DecimalFrame(std::string_view payload)
{
    Bytes frame = ToBytes("{" + std::to_string(payload.size()) + "|");
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

namespace {

// Adapts a ByteChannel, which it owns, to the PeerLink that the peer reads and writes.
class ChannelLink final : public PeerLink {
public:
    explicit ChannelLink(std::unique_ptr<portlinq::ByteChannel> channel) : m_channel(std::move(channel)) { }
    bool Write(const uint8_t* data, size_t size) override { return m_channel->Write(data, size); }
    ReadStatus Read(Bytes& into, std::chrono::milliseconds timeout) override
    {
        uint8_t buffer[1 << 16];
        const auto result = m_channel->Read(buffer, sizeof buffer, timeout);
        switch (result.status) {
        case portlinq::ByteChannel::ReadResult::Data:
            into.insert(into.end(), buffer, buffer + result.size);
            return ReadStatus::Data;
        case portlinq::ByteChannel::ReadResult::TimedOut: return ReadStatus::TimedOut;
        // Any status other than data or a timeout counts as the end of the link, which makes Run
        // finish.
        default: return ReadStatus::Closed;
        }
    }
    void Close() override { m_channel->Close(); }

private:
    std::unique_ptr<portlinq::ByteChannel> m_channel;
};

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "[FONT 1 |FONT 2 |SYSTEM |IMAGE ]XXXXXXXX name": the header and the size.
bool ParseDownloadHeader(std::string_view text, PeerDownload& download)
{
    // The kind is optional, and without one the digits start at 0. For "SYSTEM 0000012C name"
    // start is 7, the digits fill 7 to 14 and the space is at 15, so the header has 16 characters
    // and the size is 300.
    size_t start = 0;
    for (std::string_view kind : { "FONT 1 ", "FONT 2 ", "SYSTEM ", "IMAGE " }) {
        if (text.substr(0, kind.size()) == kind) {
            start = kind.size();
            break;
        }
    }
    if (text.size() < start + 9 || text[start + 8] != ' ')
        return false;
    const std::string_view digits = text.substr(start, 8);
    // strtoul would also accept signs, leading spaces and a "0x" prefix, so the digits are checked
    // first. Lower-case digits are refused.
    if (!std::all_of(digits.begin(), digits.end(), IsUpperHex))
        return false;
    download.header = std::string(text.substr(0, start + 9));
    download.name = std::string(text.substr(start + 9));
    download.size = std::strtoul(std::string(digits).c_str(), nullptr, 16);
    return true;
}

} // namespace

std::unique_ptr<PeerLink> MakeChannelLink(std::unique_ptr<portlinq::ByteChannel> channel)
{
    return std::make_unique<ChannelLink>(std::move(channel));
}

// The thread starts in the body, once all the members it uses have been initialized.
PrinterPeer::PrinterPeer(std::unique_ptr<PeerLink> link, Jobs jobs)
    : m_link(std::move(link)), m_countJobs(jobs != Jobs::Ignore), m_reportLabels(jobs == Jobs::Report)
{
    m_thread = std::thread(&PrinterPeer::Run, this);
}

PrinterPeer::PrinterPeer(std::unique_ptr<PeerLink> link, const std::function<void(PrinterPeer&)>& script)
    : m_link(std::move(link))
{
    // The script runs before the thread exists, so its rules are in place for the first read.
    script(*this);
    m_thread = std::thread(&PrinterPeer::Run, this);
}

PrinterPeer::~PrinterPeer()
{
    {
        // The lock must be released before the join: Run takes the same mutex to see m_stop and
        // could otherwise never finish. An idle peer notices the flag after its read timeout of 20
        // ms.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
}

void PrinterPeer::AnswerLine(std::string prefix, std::vector<Bytes> replies)
{
    std::lock_guard lock(m_mutex);
    m_rules.push_back({ std::move(prefix), std::move(replies) });
}

void PrinterPeer::SetDownloadScript(const DownloadScript& script)
{
    std::lock_guard lock(m_mutex);
    m_downloadScript = script;
}

// Writes on the caller's thread without taking m_mutex, so a slow write does not hold up the
// getters.
void PrinterPeer::Send(const Bytes& bytes)
{
    m_link->Write(bytes.data(), bytes.size());
}

void PrinterPeer::CloseLink()
{
    m_link->Close();
}

void PrinterPeer::ReportPrintedLabels(bool on)
{
    std::lock_guard lock(m_mutex);
    m_reportLabels = on;
    // Reporting needs the jobs to be counted. Turning reports off leaves the counting on, so
    // PrintedJobs goes on rising.
    m_countJobs = m_countJobs || on;
}

void PrinterPeer::HangUpAfterJob(int jobs)
{
    std::lock_guard lock(m_mutex);
    m_hangUpAfterJob = jobs;
    m_countJobs = m_countJobs || jobs > 0;
}

void PrinterPeer::LimitReadRate(size_t bytesPerSecond)
{
    std::lock_guard lock(m_mutex);
    m_readRate = bytesPerSecond;
}

void PrinterPeer::KeepOnlyCounts()
{
    std::lock_guard lock(m_mutex);
    m_keepOnlyCounts = true;
}

int PrinterPeer::PrintedJobs() const
{
    std::lock_guard lock(m_mutex);
    return m_printedJobs;
}

// The count rises only while jobs are being counted; with Jobs::Ignore and no later call that
// turns counting on, this waits out the timeout.
bool PrinterPeer::WaitForJobs(int count, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return m_printedJobs >= count; }, timeout);
}

// Finds the PRINT lines in what arrived, item by item: a job whose image is
// still coming stays for the next read.
void PrinterPeer::ParseJobs(std::vector<Bytes>& replies, bool& hangUp)
{
    const printer_language::Stream stream = printer_language::Decode(m_jobBytes);
    // After a complete decode everything is used up. Otherwise the bytes from the failing item on
    // stay in the buffer and are decoded again with the next read, while the items before it are
    // erased and so not counted twice.
    const size_t taken = stream.Complete() ? m_jobBytes.size() : stream.errorOffset;
    for (const printer_language::Item& item : stream.items) {
        if (item.offset >= taken || item.kind != printer_language::Item::Kind::Line)
            continue;
        int sets = 0;
        int copies = 0;
        if (std::sscanf(item.line.c_str(), "PRINT %d,%d", &sets, &copies) != 2)
            continue;
        ++m_printedJobs;
        if (m_reportLabels) {
            // "PRINT 2,3" stands for 2 * 3 = 6 labels and so queues six frames.
            for (int label = 0; label < sets * copies; ++label)
                replies.push_back(BinaryFrame(0xFFFE, ""));
        }
        // The count is at least 1 here, so the default of 0 never matches. Leaving the loop means
        // that later jobs of the same read are neither counted nor reported.
        if (m_printedJobs == m_hangUpAfterJob) {
            hangUp = true;
            break;
        }
    }
    m_jobBytes.erase(m_jobBytes.begin(), m_jobBytes.begin() + static_cast<std::ptrdiff_t>(taken));
}

void PrinterPeer::Run()
{
    auto readStart = std::chrono::steady_clock::now();
    size_t readSoFar = 0;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        Bytes piece;
        // The short timeout bounds how long an idle link keeps the loop from looking at m_stop.
        const PeerLink::ReadStatus status = m_link->Read(piece, std::chrono::milliseconds(20));
        if (status == PeerLink::ReadStatus::Closed) {
            // The flag is set under the lock and then announced, so WaitForHangUp cannot miss the
            // change between its test and its sleep.
            std::lock_guard lock(m_mutex);
            m_hungUp = true;
            m_changed.notify_all();
            return;
        }
        if (status != PeerLink::ReadStatus::Data)
            continue;
        // Replies are gathered under the lock but written after it is released, so a write that
        // blocks does not stop the test from reading records or waiting.
        std::vector<Bytes> replies;
        bool hangUp = false;
        size_t readRate = 0;
        {
            std::lock_guard lock(m_mutex);
            // With only counts kept, ParseReceived does not run at all, so neither the line rules
            // nor the download script give any answers.
            if (!m_keepOnlyCounts) {
                m_received.insert(m_received.end(), piece.begin(), piece.end());
                m_readSizes.push_back(piece.size());
                m_unparsed.insert(m_unparsed.end(), piece.begin(), piece.end());
                ParseReceived(replies);
            }
            if (m_countJobs) {
                m_jobBytes.insert(m_jobBytes.end(), piece.begin(), piece.end());
                ParseJobs(replies, hangUp);
            }
            readRate = m_readRate;
            m_changed.notify_all();
        }
        // Replies go out before a hang-up, so the label frames of the last job are written ahead
        // of the close.
        for (const Bytes& reply : replies)
            m_link->Write(reply.data(), reply.size());
        if (hangUp) {
            m_link->Close(); // the next read hangs up
            continue;
        }
        if (readRate > 0) {
            // Sleeps until the bytes read so far fit the rate.
            readSoFar += piece.size();
            // The target time is counted from readStart and not from the last read, so delays do
            // not add up: 3000 bytes at 1000 a second sleep until 3 seconds after it.
            std::this_thread::sleep_until(
                readStart + std::chrono::microseconds(static_cast<long long>(readSoFar * 1'000'000 / readRate)));
        } else {
            // Without a limit the base moves along with each read, so a limit set later does not
            // count the bytes that came before it.
            readStart = std::chrono::steady_clock::now();
            readSoFar = 0;
        }
    }
}

void PrinterPeer::AnswerDownload(std::vector<Bytes>& replies, std::string_view text)
{
    replies.push_back(m_downloadScript.binaryFrames ? BinaryFrame(132, text) : DecimalFrame(text));
}

// Splits what arrived into the printer language's items: lines ending in
// CR LF, and downloads (a header ending in NUL, then the data in slices).
void PrinterPeer::ParseReceived(std::vector<Bytes>& replies)
{
    for (;;) {
        if (m_inDownload) {
            PeerDownload& download = m_downloads.back();
            // Takes no more than has arrived, than the slice still needs and than the download
            // still needs. With chunkSize 100 and size 250 the slices are 100, 100 and 50 bytes;
            // bytes after the download stay for the next round.
            const size_t take = std::min(
                { m_unparsed.size(), m_downloadScript.chunkSize - m_sliceFill, download.size - download.data.size() });
            if (take == 0)
                return;
            download.data.insert(download.data.end(), m_unparsed.begin(), m_unparsed.begin() + take);
            m_unparsed.erase(m_unparsed.begin(), m_unparsed.begin() + take);
            m_sliceFill += take;
            // A slice ends when it is full or when the data is complete. If both happen at once
            // there is one answer, the ending, with no "NEXT" before it.
            if (m_sliceFill < m_downloadScript.chunkSize && !download.complete())
                continue;
            m_sliceFill = 0;
            ++m_slicesDone;
            const bool complete = download.complete();
            // Leaves download mode before the answer is chosen, so what follows is read as lines
            // even when the script stays silent.
            if (complete)
                m_inDownload = false;
            if (m_slicesDone == m_downloadScript.silentAfterSlice)
                continue;
            if (!complete) {
                AnswerDownload(replies, "NEXT");
                continue;
            }
            switch (m_downloadScript.ending) {
            case DownloadScript::Ending::Ok: AnswerDownload(replies, "OK"); break;
            case DownloadScript::Ending::Error: AnswerDownload(replies, "error"); break;
            case DownloadScript::Ending::NextAfterLast: AnswerDownload(replies, "NEXT"); break;
            case DownloadScript::Ending::Silence: break;
            }
            continue;
        }

        // This view points into m_unparsed, so the header fields and the line are copied out
        // before the erase calls below make it invalid.
        const std::string_view text(reinterpret_cast<const char*>(m_unparsed.data()), m_unparsed.size());
        const size_t lineEnd = text.find("\r\n");
        const size_t nul = text.find('\0');
        PeerDownload download;
        // npos is the largest size_t, so a NUL also counts as earlier when no CR LF has arrived
        // yet. If the text before it is no download header, the bytes are treated as part of a
        // line.
        if (nul != std::string_view::npos && nul < lineEnd && ParseDownloadHeader(text.substr(0, nul), download)) {
            m_unparsed.erase(m_unparsed.begin(), m_unparsed.begin() + static_cast<std::ptrdiff_t>(nul + 1));
            m_downloads.push_back(download);
            // Size 0 must not enter download mode: nothing could be taken there, and the parsing
            // would stop for good.
            m_inDownload = download.size > 0;
            m_sliceFill = 0;
            m_slicesDone = 0;
            if (m_downloadScript.silentAfterSlice != 0)
                AnswerDownload(replies, "NEXT");
            continue;
        }
        if (lineEnd == std::string_view::npos)
            return;
        std::string line(text.substr(0, lineEnd));
        m_unparsed.erase(m_unparsed.begin(), m_unparsed.begin() + static_cast<std::ptrdiff_t>(lineEnd + 2));
        // Rules are tried in the order they were added, and an empty prefix matches every line.
        for (const Rule& rule : m_rules) {
            if (line.compare(0, rule.prefix.size(), rule.prefix) == 0) {
                replies.insert(replies.end(), rule.replies.begin(), rule.replies.end());
                break;
            }
        }
        m_lines.push_back(std::move(line));
    }
}

// This and the getters below return copies made under the lock, because Run may be appending to
// the originals.
Bytes PrinterPeer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<size_t> PrinterPeer::ReadSizes() const
{
    std::lock_guard lock(m_mutex);
    return m_readSizes;
}

std::vector<std::string> PrinterPeer::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<PeerDownload> PrinterPeer::Downloads() const
{
    std::lock_guard lock(m_mutex);
    return m_downloads;
}

// The predicate runs with m_mutex held, so it must read the members directly; a getter would lock
// the same mutex again. The result is false if the condition still fails at the timeout.
bool PrinterPeer::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, done);
}

bool PrinterPeer::WaitForLines(size_t count, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return m_lines.size() >= count; }, timeout);
}

// Nothing is added to m_received after KeepOnlyCounts, so a count not reached by then times out.
bool PrinterPeer::WaitForBytes(size_t count, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return m_received.size() >= count; }, timeout);
}

bool PrinterPeer::WaitForHangUp(std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return m_hungUp; }, timeout);
}

bool PrinterPeer::WaitForDownloadData(size_t bytes, std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&] {
            // Adds up the data of all downloads so far, not only of the latest one.
            size_t total = 0;
            for (const PeerDownload& download : m_downloads)
                total += download.data.size();
            return total >= bytes;
        },
        timeout);
}

} // namespace pellanor::testing
