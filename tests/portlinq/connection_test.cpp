// A connection's job queue, sender and reader over an in-memory channel,
// with the printer peer on the other end.
#include "portlinq/connection.h"
#include "tests/support/callback_recorder.h"
#include "tests/support/eventually.h"
#include "tests/support/manual_clock.h"
#include "tests/support/printer_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <numeric>
#include <thread>

using namespace portlinq;
using namespace pellanor::testing;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Expected back in the handle field of reports, and different from kUser and the job tags below,
// so a swapped field shows up.
constexpr ConnectionHandle kHandle = 41;
// Status reports carry this value where a job's report carries its tag. At 0x5EED it lies far
// above the tags used here (0 to 99), so the two cannot be confused.
constexpr intptr_t kUser = 0x5EED;

// A channel whose writes return only some time after their bytes left, as a
// transfer whose completion comes late: the answer is read meanwhile.
class LateWriteChannel final : public ByteChannel {
public:
    // Takes over the inner channel; the delay is added after a write and never to a read.
    LateWriteChannel(std::unique_ptr<ByteChannel> inner, std::chrono::milliseconds delay)
        : m_inner(std::move(inner)), m_delay(delay)
    {
    }
    bool Write(const uint8_t* data, size_t size) override
    {
        // The inner write must come before the sleep: the peer then has the bytes, and may answer,
        // while the caller is still held in Write. With the order reversed the request itself
        // would just leave later, and answer and write would not overlap.
        const bool written = m_inner->Write(data, size);
        std::this_thread::sleep_for(m_delay);
        return written;
    }
    // Passed straight through without the delay, so a reader can fetch the answer while another
    // thread is still sleeping in Write.
    ReadResult Read(uint8_t* buffer, size_t capacity, std::chrono::milliseconds timeout) override
    {
        return m_inner->Read(buffer, capacity, timeout);
    }
    void Close() override { m_inner->Close(); }

private:
    std::unique_ptr<ByteChannel> m_inner;
    std::chrono::milliseconds m_delay;
};

// Recorder, peer and connection, torn down in the reverse order.
struct Printer {
    // The connection goes on reading the clock after construction, so a test that passes a
    // ManualClock declares it before the Printer; it is then destroyed after the connection.
    explicit Printer(const Clock& clock = SteadyClock::Instance(), std::chrono::milliseconds writeDelay = 0ms)
    {
        auto [host, printer] = MakeMemoryChannelPair();
        peer = std::make_unique<PrinterPeer>(MakeChannelLink(std::move(printer)));
        connection = std::make_unique<Communication_Interface>(kHandle, &CallbackRecorder::Callback, kUser, clock);
        // The wrapping has to happen before Start, which takes over the channel.
        if (writeDelay > 0ms)
            host = std::make_unique<LateWriteChannel>(std::move(host), writeDelay);
        connection->Start(std::move(host));
    }

    // Polls until the job count equals jobsLeft exactly and gives false when the timeout passes
    // first. A job can outlive its report by a moment, so tests wait here instead of reading
    // JobCount once.
    bool WaitUntilIdle(size_t jobsLeft = 0, std::chrono::milliseconds timeout = 5s)
    {
        // The limit runs on real time, not on the connection's clock: a ManualClock that nobody
        // moves would never end the wait.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (connection->JobCount() != jobsLeft) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Declared first and so destroyed last: the connection's callback reports here, and can do so
    // until the connection is gone.
    CallbackRecorder recorder;
    std::unique_ptr<PrinterPeer> peer;
    std::unique_ptr<Communication_Interface> connection;
};

// Moves the clock once the sender waits with its time-out running, so the
// time-out counts from a start the sender has really taken.
void AdvanceWhenWaiting(Printer& printer, ManualClock& clock, uint32_t ms)
{
    // Real time again, since the manual clock stands still until this function moves it.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!printer.connection->AwaitingAnswer() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    // A failed ASSERT leaves this helper but not the calling test. The clock is then not moved,
    // and the test's next wait for a report is what fails.
    ASSERT_TRUE(printer.connection->AwaitingAnswer());
    clock.Advance(ms);
}

// Copies by range, so NUL bytes inside a frame are kept rather than ending the string.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The code fills the upper 16 bits and the length the lower 16: code 3 with length 4 gives
// 0x00030004. The length must stay within 0xFFFF, or its upper bits would be mixed into the code.
uint32_t CodeAndLength(uint32_t code, uint32_t length)
{
    return code << 16 | length;
}

} // namespace

TEST(Connection, CommandGoesOutAndItsAnswerComesBackWithTheTag)
{
    Printer printer;
    // The answer is set up before the command is queued, because the sender may put the line out
    // at once. Other tests give just a part of the line, such as "DIAGNOSTIC REPORT 3".
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3 VERSION", { BinaryFrame(3, "V1.0") });
    ASSERT_TRUE(printer.connection->QueueCommand(7, CMD_REPORT_VERSION, nullptr, 1));
    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    EXPECT_EQ(Text(printer.peer->Received()), "DIAGNOSTIC REPORT 3 VERSION\r\n");
    const Report report = printer.recorder.Reports()[0];
    EXPECT_EQ(report.handle, kHandle);
    EXPECT_EQ(report.tagOrUser, 7);
    EXPECT_EQ(report.codeAndLength, CodeAndLength(3, 4));
    // Zero marks a real answer; a report of a time-out carries the limit that ran out.
    EXPECT_EQ(report.timeOutMs, 0);
    EXPECT_EQ(report.data, "V1.0");
    EXPECT_TRUE(printer.WaitUntilIdle());
}

TEST(Connection, AnswerModes)
{
    // In the file list row the payloads "a", "b" and the empty closing one each get a '%', which
    // makes "a%", "b%" and "%": 5 bytes in all, and the length half of the report counts them.
    const struct {
        const char* what;
        int code, mode;
        std::vector<Bytes> frames;
        uint32_t codeAndLength;
        std::string answer;
    } cases[] = {
        { "mode 1 takes the first frame", 3, 1, { BinaryFrame(3, "abcd"), BinaryFrame(3, "late") }, CodeAndLength(3, 4),
            "abcd" },
        { "mode 2 gathers until an empty frame", 3, 2,
            { BinaryFrame(3, "ab"), BinaryFrame(3, "cd"), BinaryFrame(3, "") }, CodeAndLength(3, 4), "abcd" },
        { "firmware report is raised to gathering", 128, 1,
            { BinaryFrame(128, std::string(100, 'F')), BinaryFrame(128, "") }, CodeAndLength(128, 100),
            std::string(100, 'F') },
        { "file list puts '%' after every payload", 80, 1,
            { BinaryFrame(80, "a"), BinaryFrame(80, "b"), BinaryFrame(80, "") }, CodeAndLength(80, 5), "a%b%%" },
        { "decimal header answers a download-coded job only", 3, 1, { DecimalFrame("xx"), BinaryFrame(3, "y") },
            CodeAndLength(3, 1), "y" },
    };
    for (const auto& c : cases) {
        // A new printer per row, so frames left over from one row cannot answer the next.
        Printer printer;
        printer.peer->AnswerLine("DIAGNOSTIC", c.frames);
        ASSERT_TRUE(printer.connection->QueueCommand(99, c.code, nullptr, c.mode));
        // Just the first report is examined. In the mode 1 row the second frame, "late", finds its
        // job done and may bring a report of its own.
        ASSERT_TRUE(printer.recorder.WaitForCount(1)) << c.what;
        ASSERT_TRUE(printer.WaitUntilIdle()) << c.what;
        const Report report = printer.recorder.Reports()[0];
        EXPECT_EQ(report.tagOrUser, 99) << c.what;
        EXPECT_EQ(report.codeAndLength, c.codeAndLength) << c.what;
        EXPECT_EQ(report.data, c.answer) << c.what;
    }
}

TEST(Connection, ModeZeroFreesTheJobSoItsAnswerIsUnmatched)
{
    // The answer comes while the sender is still in its write: the job that
    // waits for nothing must not hold it back as if it were active.
    Printer printer(SteadyClock::Instance(), 50ms);
    // Kept in a variable because the report of an unmatched frame hands back the frame itself,
    // header included, not just its payload "abc".
    const Bytes frame = BinaryFrame(3, "abc");
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3", { frame });
    // Mode 0 asks for no answer, so tag 5 must not appear in the report that follows.
    printer.connection->QueueCommand(5, CMD_REPORT_VERSION, nullptr, 0);
    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    const Report report = printer.recorder.Reports()[0];
    EXPECT_EQ(report.tagOrUser, CB_UNMATCHED_FRAME);
    // Header and payload plus three, as the program has always been told.
    EXPECT_EQ(report.codeAndLength, CodeAndLength(0xEEEE, 4 + 3 + 3));
    // Compares as many bytes as the frame has and leaves open whatever the report holds beyond
    // them.
    EXPECT_EQ(report.data.substr(0, frame.size()), Text(frame));
}

TEST(Connection, NegativeModeGathersWithoutHoldingUpLaterJobs)
{
    ManualClock clock;
    Printer printer(clock);
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3", { BinaryFrame(3, "part") });
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 2", { BinaryFrame(2, "203") });
    // Mode -1 gathers like mode 2 but lets the sender go on, so the second command leaves while
    // this one is still open.
    printer.connection->QueueCommand(1, CMD_REPORT_VERSION, nullptr, -1);
    printer.connection->QueueCommand(2, CMD_REPORT_DPI, nullptr, 1);
    // The first report belongs to the second job: the frame "part" is held back until an empty
    // frame closes the gathering.
    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    EXPECT_EQ(printer.recorder.Reports()[0].tagOrUser, 2);
    // One job is expected to remain, the gathering one.
    ASSERT_TRUE(printer.WaitUntilIdle(1));
    clock.Advance(1000000); // never times out
    // That nothing happens cannot be waited for, so the sender gets a little real time to react to
    // the moved clock before the count is checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(printer.connection->JobCount(), 1u);
    // The empty frame closes the gathering, and the text collected so far is delivered under tag
    // 1.
    printer.peer->Send(BinaryFrame(3, ""));
    ASSERT_TRUE(printer.recorder.WaitForCount(2));
    const Report gathered = printer.recorder.Reports()[1];
    EXPECT_EQ(gathered.tagOrUser, 1);
    EXPECT_EQ(gathered.codeAndLength, CodeAndLength(3, 4));
    EXPECT_EQ(gathered.data, "part");
    EXPECT_TRUE(printer.WaitUntilIdle());
    EXPECT_EQ(printer.recorder.Reports().size(), 2u);
}

TEST(Connection, StatusFramesGoToTheUserValueAndLeaveJobsAlone)
{
    Printer printer;
    const std::string longPayload(30, 's');
    // Three status frames arrive ahead of the real answer while job 8 is waiting. They must be
    // reported without ending that job or getting into its data.
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3",
        { BinaryFrame(CB_LABEL_PRINTED, ""), BinaryFrame(CB_PRINTER_STATE, "\0\0\0\x80"s),
            BinaryFrame(CB_TRANSFER_RESULT, longPayload), BinaryFrame(3, "v") });
    printer.connection->QueueCommand(8, CMD_REPORT_VERSION, nullptr, 1);
    ASSERT_TRUE(printer.recorder.WaitForCount(4));
    const std::vector<Report> reports = printer.recorder.Reports();
    EXPECT_EQ(reports[0].tagOrUser, kUser);
    EXPECT_EQ(reports[0].codeAndLength, CodeAndLength(0xFFFE, 0));
    // The length half says 0, yet 20 NUL bytes of data come along: a short payload is padded.
    EXPECT_EQ(reports[0].data, std::string(20, '\0'));
    EXPECT_EQ(reports[1].codeAndLength, CodeAndLength(0xFFFF, 4));
    // Limited to the 4 payload bytes because of that padding. The s suffix matters: without it the
    // literal would end at its first NUL.
    EXPECT_EQ(reports[1].data.substr(0, 4), "\0\0\0\x80"s);
    // A payload longer than the old 20-byte copy arrives whole.
    EXPECT_EQ(reports[2].codeAndLength, CodeAndLength(0xFFFD, 30));
    EXPECT_EQ(reports[2].data, longPayload);
    EXPECT_EQ(reports[3].tagOrUser, 8);
    EXPECT_EQ(reports[3].data, "v");
}

TEST(Connection, FrameWithoutActiveJobIsReportedAndWithUnrelatedJobsDropped)
{
    Printer printer;
    // No job has been queued yet, so the frame can match nothing and is handed on under code
    // 0xEEEE with length 1 + 5 + 3 = 9.
    printer.peer->Send(DecimalFrame("hello"));
    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    EXPECT_EQ(printer.recorder.Reports()[0].codeAndLength, CodeAndLength(0xEEEE, 1 + 5 + 3));

    // The first frame has code 5 while a job of code 3 is active. Unlike the frame above, it is
    // dropped without a report.
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3", { BinaryFrame(5, "other"), BinaryFrame(3, "mine") });
    printer.connection->QueueCommand(9, CMD_REPORT_VERSION, nullptr, 1);
    ASSERT_TRUE(printer.recorder.WaitForCount(2));
    ASSERT_TRUE(printer.WaitUntilIdle());
    const std::vector<Report> reports = printer.recorder.Reports();
    // Exactly two: the frame "other" came before "mine", so a report of it would be here by now.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].tagOrUser, 9);
    EXPECT_EQ(reports[1].data, "mine");
}

TEST(Connection, SplitAndCoalescedAnswersAreAllDelivered)
{
    // The payload frame and the empty frame that ends it, glued into one run of bytes.
    const Bytes report = Join({ BinaryFrame(128, std::string(100, 'R')), BinaryFrame(128, "") });
    std::vector<std::vector<Bytes>> deliveries;
    deliveries.push_back({ report }); // report and terminator in one read
    std::vector<Bytes> pieces;
    // Cuts at 0, 7, 14 and so on, wherever that falls within a header or payload; the min keeps
    // the last piece from running past the end.
    for (size_t at = 0; at < report.size(); at += 7)
        pieces.emplace_back(report.begin() + at, report.begin() + std::min(at + 7, report.size()));
    deliveries.push_back(pieces); // in reads of 7 bytes
    // Both ways of delivery must give the same single report, so the result cannot depend on how
    // reads line up with frames.
    for (const auto& delivery : deliveries) {
        Printer printer;
        printer.peer->AnswerLine("DIAGNOSTIC REPORT 128", delivery);
        printer.connection->QueueCommand(4, CMD_REPORT_FIRMWARE, nullptr, 1);
        ASSERT_TRUE(printer.recorder.WaitForCount(1));
        const Report answer = printer.recorder.Reports()[0];
        EXPECT_EQ(answer.codeAndLength, CodeAndLength(128, 100));
        EXPECT_EQ(answer.data, std::string(100, 'R'));
    }
}

TEST(Connection, TimeOutsPerKindOfJob)
{
    const struct {
        const char* what;
        int code, mode;
        // The limit expected for this kind of job, in milliseconds. It is used three times: to
        // move the clock, to prove that nothing came early, and to compare with the report.
        int32_t timeOutMs;
    } cases[] = {
        { "report", CMD_REPORT_VERSION, 1, 1000 },
        { "firmware", CMD_REPORT_FIRMWARE, 1, 5000 },
        { "run state", CMD_REPORT_RUNSTATUS, 1, 3000 },
        { "restore", CMD_SET_RESTORE, 1, 10000 },
        { "file list", CMD_REPORT_DFILELIST, 1, 20000 },
        { "deletion", CMD_DELETE_FILE, 2, 5000 },
    };
    for (const auto& c : cases) {
        ManualClock clock;
        Printer printer(clock);
        // Deletions have a queue call of their own, which takes a file type and name in place of a
        // command code.
        if (c.code == CMD_DELETE_FILE)
            printer.connection->QueueDelete(12, "QVZ", "old.qvz", c.mode);
        else
            printer.connection->QueueCommand(12, c.code, "1", c.mode);
        ASSERT_TRUE(printer.peer->WaitForLines(1)) << c.what;
        // Moves exactly to the limit, where the job must still be waiting. One more millisecond
        // below ends it: a 1000 ms job is silent at 1000 and reported at 1001.
        AdvanceWhenWaiting(printer, clock, static_cast<uint32_t>(c.timeOutMs));
        std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(printer.recorder.Reports().empty()) << c.what << ": not before its time";
        clock.Advance(1);
        ASSERT_TRUE(printer.recorder.WaitForCount(1)) << c.what;
        const Report report = printer.recorder.Reports()[0];
        EXPECT_EQ(report.tagOrUser, 12) << c.what;
        EXPECT_EQ(report.codeAndLength, static_cast<uint32_t>(c.code) << 16) << c.what;
        // The report names the job's limit, not the time that passed: 1000, though the clock has
        // moved by 1001.
        EXPECT_EQ(report.timeOutMs, c.timeOutMs) << c.what;
        EXPECT_FALSE(report.hasData) << c.what;
        EXPECT_TRUE(printer.WaitUntilIdle()) << c.what;
    }
}

TEST(Connection, JobsThatCannotGoOutAreReportedAsTimedOutAtOnce)
{
    // 1100 characters exceed the 1023 bytes of a command line by themselves, and the 300 of the
    // name below exceed the 255 of a deletion line.
    const std::string longValue(1100, 'x');
    const std::string longName(300, 'n');
    // A USBPARA record whose count is beyond any line.
    const char usbPara[8] = { '\xF0', '\x03', 0, 0, 1, 2, 3, 4 };
    const struct {
        const char* what;
        std::function<void(Communication_Interface&)> queue;
        // False for jobs that vanish without a report. The code and timeOutMs of those rows are
        // placeholders which the loop never compares.
        bool reported;
        uint32_t code;
        int32_t timeOutMs;
    } cases[] = {
        { "command line over 1023 bytes",
            [&](auto& c) { c.QueueCommand(9, CMD_SET_CODECONTENT, longValue.c_str(), 1); }, true, CMD_SET_CODECONTENT,
            1000 },
        { "quoted line with its own time-out",
            [&](auto& c) { c.QueueCommand(9, CMD_BTCMD_BTATDATA, longValue.c_str(), 1); }, true, CMD_BTCMD_BTATDATA,
            5000 },
        { "USBPARA record too long", [&](auto& c) { c.QueueCommand(9, CMD_SET_USBPARA, usbPara, 1); }, true,
            CMD_SET_USBPARA, 1000 },
        { "deletion line over 255 bytes", [&](auto& c) { c.QueueDelete(9, "QVZ", longName.c_str(), 2); }, true,
            CMD_DELETE_FILE, 5000 },
        { "download header over 100 bytes",
            [&](auto& c) {
                // 120 letters and ".bmp" make 124 bytes, over the 100 allowed for the header. The
                // name must be a writable buffer, since QueueDownload changes it in place.
                std::string name = longName.substr(0, 120) + ".bmp";
                c.QueueDownload(9, name.data(), "x", 1, 0, 0);
            },
            true, CMD_DOWNLOAD, 200000 },
        { "download of a negative size",
            [&](auto& c) {
                char name[] = "a.qvz";
                c.QueueDownload(9, name, "x", -1, 0, 0);
            },
            true, CMD_DOWNLOAD, 200000 },
        { "too long, but nobody waits", [&](auto& c) { c.QueueCommand(9, CMD_SET_CODECONTENT, longValue.c_str(), 0); },
            false, 0, 0 },
        { "code without a line", [&](auto& c) { c.QueueCommand(9, 71, nullptr, 1); }, false, 0, 0 },
        { "deletion type without a line", [&](auto& c) { c.QueueDelete(9, "user", "a", 1); }, false, 0, 0 },
    };
    for (const auto& c : cases) {
        ManualClock clock; // never moves: no report here is a real time-out
        Printer printer(clock);
        c.queue(*printer.connection);
        // A harmless command queued behind the job under test. Jobs go out in order, so once its
        // line has arrived the earlier job has been dealt with.
        printer.connection->QueueCommand(0, CMD_SET_PRTSELF, nullptr, 0);
        ASSERT_TRUE(printer.peer->WaitForLines(1)) << c.what;
        ASSERT_TRUE(printer.WaitUntilIdle()) << c.what;
        // The second command's line must be the sole one, which proves that no part of the refused
        // job reached the printer.
        EXPECT_EQ(printer.peer->Lines(), std::vector<std::string> { "DIAGNOSTIC SET 294 PRTSELF" }) << c.what;
        const std::vector<Report> reports = printer.recorder.Reports();
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.what;
        if (!c.reported)
            continue;
        EXPECT_EQ(reports[0].handle, kHandle) << c.what;
        EXPECT_EQ(reports[0].tagOrUser, 9) << c.what;
        EXPECT_EQ(reports[0].codeAndLength, c.code << 16) << c.what;
        // The limit that belongs to the kind of job is reported although the clock never moved.
        EXPECT_EQ(reports[0].timeOutMs, c.timeOutMs) << c.what;
        EXPECT_FALSE(reports[0].hasData) << c.what;
    }
}

TEST(Connection, AfterATimeOutTheNextJobGoesOnAndALateAnswerCompletesNothing)
{
    ManualClock clock;
    Printer printer(clock);
    // Just the second command gets an answer; the first is left to time out.
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 2", { BinaryFrame(2, "300") });
    printer.connection->QueueCommand(1, CMD_REPORT_VERSION, nullptr, 1);
    printer.connection->QueueCommand(2, CMD_REPORT_DPI, nullptr, 1);
    ASSERT_TRUE(printer.peer->WaitForLines(1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(printer.peer->Lines().size(), 1u) << "the waiting job holds up the next";
    AdvanceWhenWaiting(printer, clock, 1001);
    // The first report is the time-out of job 1, the second the answer to job 2, which could go
    // out only after that time-out.
    ASSERT_TRUE(printer.recorder.WaitForCount(2));
    EXPECT_EQ(printer.recorder.Reports()[0].timeOutMs, 1000);
    EXPECT_EQ(printer.recorder.Reports()[1].data, "300");
    ASSERT_TRUE(printer.WaitUntilIdle());
    // Code 3 is what job 1 asked for, but that job is gone, so the frame must come back as
    // unmatched and not under tag 1.
    printer.peer->Send(BinaryFrame(3, "late"));
    ASSERT_TRUE(printer.recorder.WaitForCount(3));
    EXPECT_EQ(printer.recorder.Reports()[2].tagOrUser, CB_UNMATCHED_FRAME);
}

TEST(Connection, RealClockTimeOut)
{
    Printer printer;
    // Taken before the job is queued, so the measured span covers the whole time-out and a slow
    // machine can only lengthen it.
    const auto start = std::chrono::steady_clock::now();
    printer.connection->QueueCommand(3, CMD_REPORT_DPI, nullptr, 1);
    ASSERT_TRUE(printer.recorder.WaitForCount(1, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_EQ(printer.recorder.Reports()[0].codeAndLength, CodeAndLength(2, 0));
    EXPECT_EQ(printer.recorder.Reports()[0].timeOutMs, 1000);
}

namespace {

// i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the later ones. Byte 0 is 0,
// while byte 256 is 1792 + 1 = 1793, cut to 1. Slices that are swapped or sent twice therefore
// show up in a comparison.
Bytes Pattern(size_t size)
{
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return data;
}

// Takes the data of the reports with one code, in the order recorded, so a whole exchange can be
// compared as one list.
std::vector<std::string> Answers(const CallbackRecorder& recorder, uint32_t code)
{
    std::vector<std::string> texts;
    for (const Report& report : recorder.WithCode(code))
        texts.push_back(report.data);
    return texts;
}

} // namespace

TEST(Connection, DownloadInSlicesEndsWithOk)
{
    // The same exchange with the peer's answers in either frame form: a download job accepts both,
    // unlike a report job.
    for (bool binaryFrames : { false, true }) {
        Printer printer;
        printer.peer->SetDownloadScript({ .chunkSize = 1000, .binaryFrames = binaryFrames });
        const Bytes data = Pattern(2500);
        char name[] = "fw.v1.qvz";
        ASSERT_TRUE(printer.connection->QueueDownload(21, name, data.data(), static_cast<int>(data.size()), 1000, 0));
        // The name is changed in the caller's own buffer: a dot inside it becomes an underscore,
        // while the one before the extension stays.
        EXPECT_STREQ(name, "fw_v1.qvz");
        // The header and the first two slices are each answered with NEXT, the last slice with OK,
        // and then the closing report follows: 3 + 1 + 1 = 5.
        ASSERT_TRUE(printer.recorder.WaitForCount(5));
        ASSERT_TRUE(printer.WaitUntilIdle());
        const std::vector<PeerDownload> downloads = printer.peer->Downloads();
        ASSERT_EQ(downloads.size(), 1u);
        // The size goes out as eight hexadecimal digits: 2500 is 0x9C4.
        EXPECT_EQ(downloads[0].header, "SYSTEM 000009C4 ");
        EXPECT_EQ(downloads[0].name, "fw_v1.qvz");
        EXPECT_EQ(downloads[0].data, data);
        // Header packet with its NUL, then one write per slice.
        EXPECT_EQ(printer.peer->ReadSizes(),
            (std::vector<size_t> { std::strlen("SYSTEM 000009C4 fw_v1.qvz") + 1, 1000, 1000, 500 }));
        EXPECT_EQ(Answers(printer.recorder, CMD_DOWNLOAD), (std::vector<std::string> { "NEXT", "NEXT", "NEXT", "OK" }));
        const std::vector<Report> done = printer.recorder.WithCode(CB_DOWNLOAD_DONE);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].tagOrUser, 21);
        // Code 0x0210 in the upper half and 0 in the lower: the length says 0 although the data
        // holds "OK".
        EXPECT_EQ(done[0].codeAndLength, 0x02100000u);
        EXPECT_EQ(done[0].data, "OK");
    }
}

TEST(Connection, DownloadSlicesLargerThanOneWriteGoOutIn1024ByteWrites)
{
    Printer printer;
    printer.peer->SetDownloadScript({ .chunkSize = 3000 });
    const Bytes data = Pattern(5000);
    char name[] = "big.bin";
    printer.connection->QueueDownload(1, name, data.data(), 5000, 3000, 0);
    // Two slices: NEXT after the header, NEXT after the first slice, OK after the second, and the
    // closing report.
    ASSERT_TRUE(printer.recorder.WaitForCount(4));
    ASSERT_TRUE(printer.WaitUntilIdle());
    std::vector<size_t> sizes = printer.peer->ReadSizes();
    sizes.erase(sizes.begin()); // the header
    // The writes start afresh with each slice: 3000 splits into 1024, 1024 and 952, and the
    // remaining 2000 into 1024 and 976. The short 952 is not filled up from the next slice.
    EXPECT_EQ(sizes, (std::vector<size_t> { 1024, 1024, 952, 1024, 976 }));
    EXPECT_EQ(printer.peer->Downloads().at(0).data, data);
}

TEST(Connection, DownloadEndingWithErrorOrSilence)
{
    {
        Printer printer;
        printer.peer->SetDownloadScript({ .chunkSize = 100, .ending = DownloadScript::Ending::Error });
        const Bytes data = Pattern(250);
        char name[] = "logo.bmp";
        printer.connection->QueueDownload(2, name, data.data(), 250, 100, 0);
        // 250 bytes make slices of 100, 100 and 50. NEXT answers the header and the first two, and
        // "error" answers the last.
        ASSERT_TRUE(printer.recorder.WaitForCount(4));
        ASSERT_TRUE(printer.WaitUntilIdle());
        EXPECT_EQ(
            Answers(printer.recorder, CMD_DOWNLOAD), (std::vector<std::string> { "NEXT", "NEXT", "NEXT", "error" }));
        // An error ends the job like OK does, but without the closing report.
        EXPECT_TRUE(printer.recorder.WithCode(CB_DOWNLOAD_DONE).empty());
    }
    {
        ManualClock clock;
        Printer printer(clock);
        printer.peer->SetDownloadScript({ .chunkSize = 100, .silentAfterSlice = 2 });
        const Bytes data = Pattern(250);
        char name[] = "x.qvz";
        printer.connection->QueueDownload(3, name, data.data(), 250, 100, 0);
        // Both waits are needed before the clock moves, so that the time-out under test is the one
        // after the second slice and not an earlier wait.
        ASSERT_TRUE(printer.peer->WaitForDownloadData(200));
        ASSERT_TRUE(printer.recorder.WaitForCount(2)); // NEXT, NEXT
        // One millisecond past the 200000 a download may wait.
        AdvanceWhenWaiting(printer, clock, 200001);
        ASSERT_TRUE(printer.recorder.WaitForCount(3));
        const Report timedOut = printer.recorder.Reports()[2];
        EXPECT_EQ(timedOut.tagOrUser, 3);
        EXPECT_EQ(timedOut.codeAndLength, static_cast<uint32_t>(CMD_DOWNLOAD) << 16);
        EXPECT_EQ(timedOut.timeOutMs, 200000);
        EXPECT_TRUE(printer.WaitUntilIdle());
    }
}

TEST(Connection, NextAfterTheLastByteSendsNothingAndWaits)
{
    Printer printer;
    printer.peer->SetDownloadScript({ .chunkSize = 100, .ending = DownloadScript::Ending::NextAfterLast });
    const Bytes data = Pattern(200);
    char name[] = "t.dot";
    printer.connection->QueueDownload(4, name, data.data(), 200, 100, 1);
    // NEXT for the header and for both slices of 100. The third one comes when no data is left to
    // send.
    ASSERT_TRUE(printer.recorder.WaitForCount(3));
    std::this_thread::sleep_for(20ms);
    // 200 is 0xC8. The header's 21 characters, its NUL and the data make 222 bytes, and the
    // surplus NEXT must not add to them.
    EXPECT_EQ(printer.peer->Received().size(), std::strlen("FONT 1 000000C8 t.dot") + 1 + 200);
    EXPECT_EQ(printer.connection->JobCount(), 1u);
    printer.peer->Send(DecimalFrame("OK"));
    // The late OK brings two more reports, the answer and the closing one.
    ASSERT_TRUE(printer.recorder.WaitForCount(5));
    EXPECT_EQ(printer.recorder.WithCode(CB_DOWNLOAD_DONE).size(), 1u);
    EXPECT_TRUE(printer.WaitUntilIdle());
}

TEST(Connection, RawDataGoesOutIn1024ByteWrites)
{
    Printer printer;
    const Bytes data = Pattern(5000);
    ASSERT_TRUE(printer.connection->QueueRaw(data.data(), 5000));
    ASSERT_TRUE(printer.peer->WaitForBytes(5000));
    EXPECT_EQ(printer.peer->Received(), data);
    // Four full writes make 4096 bytes, and the remaining 904 go out in a fifth.
    EXPECT_EQ(printer.peer->ReadSizes(), (std::vector<size_t> { 1024, 1024, 1024, 1024, 904 }));
    // No bytes or no buffer: the call refuses and says so by its result.
    EXPECT_FALSE(printer.connection->QueueRaw(data.data(), 0));
    EXPECT_FALSE(printer.connection->QueueRaw(nullptr, 10));
}

TEST(Connection, JobsGoOutInTheOrderTheyWereQueued)
{
    Printer printer;
    printer.connection->QueueCommand(0, CMD_INTERFACE_USB, nullptr, 0);
    const std::string page = "SIZE 60 mm,40 mm\r\nPRINT 1,1\r\n";
    printer.connection->QueueRaw(page.data(), static_cast<int>(page.size()));
    printer.connection->QueueCommand(0, CMD_SET_CODECONTENT, "4006381333931", 0);
    // The case of the type matters: "USER" gives a KILL F line, while "user" in the test of
    // refused jobs gives none.
    printer.connection->QueueDelete(0, "USER", "a", 0);
    printer.connection->QueueCommand(0, CMD_SET_PRTSELF, nullptr, 0);
    // Five jobs but six lines, because the raw page holds two.
    ASSERT_TRUE(printer.peer->WaitForLines(6));
    EXPECT_EQ(printer.peer->Lines(),
        (std::vector<std::string> { "DIAGNOSTIC INTERFACE 265 USB", "SIZE 60 mm,40 mm", "PRINT 1,1",
            "DIAGNOSTIC SET 404 CODECONTENT 4006381333931", "KILL F,\"a\"", "DIAGNOSTIC SET 294 PRTSELF" }));
}

TEST(Connection, CallbacksMayQueueAndStop)
{
    ManualClock clock;
    Printer printer(clock);
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3", { BinaryFrame(3, "v") });
    // From the reader's answer callback and from the sender's time-out
    // callback: queue more work on the same connection.
    printer.recorder.SetReaction([&](const Report& report) {
        // The tag tells which step of the chain is reporting, and that callback starts the next
        // step.
        if (report.tagOrUser == 1) {
            const char raw[] = "FROM ANSWER\r\n";
            // The size leaves out the closing NUL, which would otherwise go to the printer as
            // data.
            printer.connection->QueueRaw(raw, sizeof raw - 1);
            printer.connection->QueueCommand(2, CMD_REPORT_DPI, nullptr, 1);
        } else if (report.tagOrUser == 2) {
            printer.connection->QueueCommand(3, CMD_REPORT_SPEED, nullptr, 1);
        } else if (report.tagOrUser == 3) {
            // Called from the connection's own sender thread, which cannot wait for itself to end.
            // Joining is therefore left to the test thread at the end.
            printer.connection->Stop();
        }
    });
    printer.connection->QueueCommand(1, CMD_REPORT_VERSION, nullptr, 1);
    // The first command, the raw line and the second command must be out before the clock moves,
    // so the time-out hits code 2.
    ASSERT_TRUE(printer.peer->WaitForLines(3));
    AdvanceWhenWaiting(printer, clock, 1001); // code 2 times out
    ASSERT_TRUE(printer.peer->WaitForLines(4));
    AdvanceWhenWaiting(printer, clock, 1001); // code 7 times out; its callback stops the connection
    ASSERT_TRUE(printer.recorder.WaitForCount(3));
    // Stop may return before the connection has wound down, so the state is polled against a
    // limit.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (printer.connection->IsRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(printer.connection->IsRunning());
    EXPECT_EQ(printer.peer->Lines(),
        (std::vector<std::string> {
            "DIAGNOSTIC REPORT 3 VERSION", "FROM ANSWER", "DIAGNOSTIC REPORT 2 DPI", "DIAGNOSTIC REPORT 7 SPEED" }));
    printer.connection->Join();
}

TEST(Connection, PrinterGoingAwayIsReportedOnceAndStoppingIsNot)
{
    {
        Printer printer;
        printer.peer->CloseLink();
        ASSERT_TRUE(printer.recorder.WaitForCount(1));
        // Leaves time for a second report to turn up, should one be sent.
        std::this_thread::sleep_for(20ms);
        const std::vector<Report> reports = printer.recorder.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].handle, kHandle);
        EXPECT_EQ(reports[0].tagOrUser, 0);
        EXPECT_EQ(reports[0].codeAndLength, LINK_LOST_REPORT);
        // The s suffix keeps the four closing NUL bytes in the comparison.
        EXPECT_EQ(reports[0].data, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0"s);
        EXPECT_FALSE(printer.connection->IsRunning());
    }
    {
        Printer printer;
        printer.connection->Stop();
        printer.connection->Join();
        // Destroyed here, while the recorder still exists, so a report sent even during
        // destruction would be caught below.
        printer.connection.reset();
        EXPECT_TRUE(printer.recorder.Reports().empty());
    }
}

TEST(Connection, StalledPartialFrameIsDroppedAfterAQuietSpell)
{
    ManualClock clock;
    Printer printer(clock);
    // A frame start that promises far more than ever comes.
    printer.peer->Send(ToBytes("{\xFF\xFF\x01\x00|abc"s));
    // Real time for the reader to take in the fragment before the clock jumps; otherwise its
    // arrival would be stamped with the later time and the gap would not have passed.
    std::this_thread::sleep_for(150ms);
    clock.Advance(kPartialFrameGapMs + 1);
    std::this_thread::sleep_for(250ms); // at least one quiet read
    printer.peer->Send(DecimalFrame("after"));
    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    // 1 + 5 + 3 counts "after" alone. Had the fragment been kept, these bytes would have been
    // swallowed as part of its long payload.
    EXPECT_EQ(printer.recorder.Reports()[0].codeAndLength, CodeAndLength(0xEEEE, 1 + 5 + 3));
}

namespace {

// A transport whose link can vanish without its channel noticing.
class MonitoredConnection final : public Communication_Interface {
public:
    using Communication_Interface::Communication_Interface;
    // The threads must end here and not in the base destructor: by then the members below are
    // gone, and the CheckLink override can no longer be reached.
    ~MonitoredConnection() override
    {
        Stop();
        Join();
    }
    // Atomic, as the test thread changes it while a thread of the connection reads it; the counter
    // below is shared the same way.
    std::atomic<bool> linked { true };
    std::atomic<int> checks { 0 };

protected:
    bool MonitorsLink() const override { return true; }
    // Counts its calls, so the test can tell that monitoring really runs, and gives whatever state
    // the test has set.
    bool CheckLink() override
    {
        ++checks;
        return linked;
    }
};

} // namespace

TEST(Connection, LinkMonitorReportsALinkThatVanishesOnce)
{
    CallbackRecorder recorder;
    auto [host, printerEnd] = MakeMemoryChannelPair();
    PrinterPeer peer(MakeChannelLink(std::move(printerEnd)));
    MonitoredConnection connection(kHandle, &CallbackRecorder::Callback, kUser);
    connection.Start(std::move(host));
    // Two checks show that the monitoring repeats and that a link in order causes no report.
    ASSERT_TRUE(Eventually([&] { return connection.checks >= 2; }));
    EXPECT_TRUE(recorder.Reports().empty());
    // The channel itself stays open, so the loss can be noticed through CheckLink alone.
    connection.linked = false;
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.Reports()[0].codeAndLength, LINK_LOST_REPORT);
    EXPECT_FALSE(connection.IsRunning());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.Reports().size(), 1u); // the reader, seeing its channel closed, adds nothing
}

TEST(Connection, GatheredAnswerStopsAtItsLengthLimit)
{
    Printer printer;
    const std::string first(40000, 'a');
    const std::string second(40000, 'b');
    // The limit is reached within the second frame, so "more" has no room left. The empty frame
    // closes the gathering as usual.
    printer.peer->AnswerLine("DIAGNOSTIC REPORT 3",
        { BinaryFrame(3, first), BinaryFrame(3, second), BinaryFrame(3, "more"), BinaryFrame(3, "") });
    printer.connection->QueueCommand(6, CMD_REPORT_VERSION, nullptr, 2);
    ASSERT_TRUE(printer.recorder.WaitForCount(1));
    const Report report = printer.recorder.Reports()[0];
    EXPECT_EQ(report.codeAndLength, CodeAndLength(3, 0xFFFF));
    // 65535 - 40000 leaves room for 25535 bytes of the second payload; the rest is cut off.
    EXPECT_EQ(report.data, first + second.substr(0, 0xFFFF - first.size()));
    EXPECT_TRUE(printer.WaitUntilIdle());
}
