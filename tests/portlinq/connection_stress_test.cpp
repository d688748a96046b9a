// Several threads queueing on one connection while answers and status
// frames arrive, callbacks queue more and the connection is stopped under
// load. Run under ThreadSanitizer; no Qt in it.
#include "portlinq/connection.h"
#include "tests/support/callback_recorder.h"
#include "tests/support/printer_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>

using namespace portlinq;
using namespace pellanor::testing;
using namespace std::chrono_literals;

namespace {

// 4 threads with 60 rounds each make 240 commands and as many raw lines. The rounds must stay
// below 1000 so that the tags t * 1000 + i do not collide.
constexpr int kThreads = 4;
constexpr int kJobsPerThread = 60;

} // namespace

TEST(ConnectionStress, ThreadsQueueWhileAnswersAndStatusArrive)
{
    // The recorder and the peer are declared before the connection, so they are destroyed after it
    // and outlive its use of them.
    CallbackRecorder recorder;
    auto [host, printerEnd] = MakeMemoryChannelPair();
    PrinterPeer peer(MakeChannelLink(std::move(printerEnd)));
    // The answers are set before Start, so the first command already finds one. The firmware
    // answer takes two frames, the text and an empty one that ends it.
    peer.AnswerLine("DIAGNOSTIC REPORT 3 VERSION", { BinaryFrame(3, "V") });
    peer.AnswerLine("DIAGNOSTIC REPORT 128", { BinaryFrame(128, "part"), BinaryFrame(128, "") });
    Communication_Interface connection(1, &CallbackRecorder::Callback, 77);

    // Every answer with an odd tag queues a raw line from inside the callback.
    std::atomic<int> queuedFromCallbacks { 0 };
    // A tag is odd when its round is odd. Leaving out the firmware rounds, 24 of each thread's 60
    // rounds qualify, which makes 96 extra lines. The code check keeps out status reports, whose
    // user value 77 is odd too.
    recorder.SetReaction([&](const Report& report) {
        if (report.code() == 3 && report.tagOrUser % 2 == 1) {
            const std::string line = "CB " + std::to_string(report.tagOrUser) + "\r\n";
            connection.QueueRaw(line.data(), static_cast<int>(line.size()));
            ++queuedFromCallbacks;
        }
    });
    connection.Start(std::move(host));

    std::atomic<bool> statusDone { false };
    std::thread status([&] {
        for (int i = 0; i < 200; ++i)
            peer.Send(BinaryFrame(CB_LABEL_PRINTED, ""));
        statusDone = true;
    });
    std::vector<std::thread> queuers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the thread runs.
        queuers.emplace_back([&, t] {
            for (int i = 0; i < kJobsPerThread; ++i) {
                const int tag = t * 1000 + i;
                connection.QueueCommand(tag, i % 5 == 0 ? CMD_REPORT_FIRMWARE : CMD_REPORT_VERSION, nullptr, 1);
                const std::string line = "RAW " + std::to_string(tag) + "\r\n";
                connection.QueueRaw(line.data(), static_cast<int>(line.size()));
            }
        });
    }
    for (std::thread& thread : queuers)
        thread.join();
    status.join();

    const size_t answers = kThreads * kJobsPerThread;
    const auto end = std::chrono::steady_clock::now() + 30s;
    // Waits for 440 reports, 240 answers and 200 status frames. The deadline turns a lost report
    // into a failed check below instead of a hang.
    while (recorder.Reports().size() < answers + 200 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);

    // Every job answered exactly once under its own tag; every status seen.
    std::map<intptr_t, int> answered;
    size_t statusReports = 0;
    for (const Report& report : recorder.Reports()) {
        if (report.code() == CB_LABEL_PRINTED) {
            // A status frame belongs to no job, so it carries the connection's user value and not
            // a tag.
            EXPECT_EQ(report.tagOrUser, 77);
            ++statusReports;
        } else {
            ASSERT_TRUE(report.code() == 3 || report.code() == 128) << report.code();
            // The two firmware frames arrive as one report; the empty one adds no report of its
            // own.
            EXPECT_EQ(report.data, report.code() == 3 ? "V" : "part");
            ++answered[report.tagOrUser];
        }
    }
    EXPECT_EQ(statusReports, 200u);
    ASSERT_EQ(answered.size(), answers);
    for (const auto& [tag, count] : answered)
        EXPECT_EQ(count, 1) << tag;

    // Each thread's lines reach the printer in the order it queued them.
    ASSERT_TRUE(peer.WaitForLines(2 * answers + static_cast<size_t>(queuedFromCallbacks.load()), 10s));
    // Holds the last round seen for each thread, starting at -1 so that round 0 is expected first.
    // Tag 2005 is round 5 of thread 2 and must follow round 4, so a lost or repeated line fails as
    // well as a swapped one.
    std::map<int, int> lastRawOfThread;
    for (const std::string& line : peer.Lines()) {
        if (line.rfind("RAW ", 0) == 0) {
            const int tag = std::stoi(line.substr(4));
            auto [it, fresh] = lastRawOfThread.try_emplace(tag / 1000, -1);
            EXPECT_EQ(tag % 1000, it->second + 1) << line;
            it->second = tag % 1000;
        }
    }
    // Ends the connection's work while the objects that the reaction captured by reference still
    // exist.
    connection.Stop();
    connection.Join();
}

TEST(ConnectionStress, StoppingUnderLoadEndsCleanly)
{
    // The pause grows from 5 to 24 ms, so the stop meets the queue at a different point in each
    // round.
    for (int round = 0; round < 20; ++round) {
        CallbackRecorder recorder;
        auto [host, printerEnd] = MakeMemoryChannelPair();
        PrinterPeer peer(MakeChannelLink(std::move(printerEnd)));
        peer.AnswerLine("DIAGNOSTIC", { BinaryFrame(3, "V") });
        // Held by pointer so that it can be destroyed at a chosen moment, with the recorder and
        // the peer still alive.
        auto connection = std::make_unique<Communication_Interface>(2, &CallbackRecorder::Callback, 0);
        connection->Start(std::move(host));
        std::atomic<bool> stop { false };
        std::vector<std::thread> queuers;
        for (int t = 0; t < 3; ++t) {
            queuers.emplace_back([&] {
                const char raw[] = "RAW\r\n";
                // These threads go on until the flag is set after Stop, so calls on an already
                // stopped connection do occur and must be harmless.
                while (!stop) {
                    connection->QueueCommand(1, CMD_REPORT_VERSION, nullptr, 1);
                    connection->QueueRaw(raw, sizeof raw - 1);
                    peer.Send(BinaryFrame(CB_PRINTER_STATE, "\0\0\0\0"));
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round));
        connection->Stop(); // while the others still queue
        stop = true;
        // The threads use the connection through the pointer, so they have to end before it is
        // reset.
        for (std::thread& thread : queuers)
            thread.join();
        connection.reset(); // joins; jobs still queued are freed
    }
}
