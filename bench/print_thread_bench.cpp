// Whole print jobs on the print thread, through the loaded libportlinq.so to
// the printer peer over loopback TCP (which reports every label printed), and
// into the print file: 1000 labels with a counting text and barcode on a
// 72 x 76 mm page at 8 dots per mm.
//
// Counters: labels_per_s, and against what the slowest stage allows:
// render_ms (building one label's page, measured alone), pause_ms (the pause
// after each page), ideal_per_s = 1000 / max(render_ms, pause_ms), and
// efficiency = labels_per_s / ideal_per_s (the goal is 0.9 or more). With a
// peer reading at a capped rate the ideal is that rate over the bytes of a
// label.
#include "bench/bench_labels.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_job.h"
#include "printing/job/print_thread.h"
#include "tests/support/peer_transports.h"
#include "tests/support/printer_peer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace pellanor;
using namespace pellanor::testing;

namespace {

constexpr int kLabels = 1000;

// A typical serial label: a frame, a counting text, a counting Code 128.
std::unique_ptr<CLabelModel> SerialLabel(int labelCount, int kind, std::uint16_t port, bool sheets = false)
{
    auto label = std::make_unique<CLabelModel>();
    if (sheets) {
        PageAttribBlock page = label->PageAttrib();
        page.Rows = 2;
        page.Cols = 2;
        page.LabelSizeWidth = 100;
        page.LabelSizeHeight = 60;
        CalcPageSize(page);
        label->SetPageAttrib(page);
    }
    label->AddBox(1, 1);
    pellanor_bench::SetOnlySource(
        *label, label->AddText(4, 4), pellanor_bench::CountingSerial(QStringLiteral("1000001")));
    auto* barcode = static_cast<CCodebarManager*>(label->AddBarcode(4, 14));
    barcode->Attrib()->Zint.symbology = BARCODE_CODE128;
    barcode->Attrib()->Common.Height = 12;
    pellanor_bench::SetOnlySource(*label, barcode, pellanor_bench::CountingSerial(QStringLiteral("PLN-500001")));
    label->ClearSelection();
    PrintSettingsBlock settings = label->PrintSettings();
    settings.portKind = PORT_NET;
    settings.ip = kLoopback;
    settings.tcpPort = port;
    settings.labelCount = labelCount;
    settings.copies = 1;
    settings.printKind = kind;
    settings.compressed = 1;
    label->SetPrintSettings(settings);
    return label;
}

// Building one label's page alone, in milliseconds, and its bytes.
std::pair<double, qsizetype> RenderCost(CLabelModel& label)
{
    LabelModelPrintLabel printLabel(label);
    constexpr int kRounds = 30;
    qsizetype bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        PageAttribBlock page = label.PageAttrib();
        int cursor = 0;
        const auto items
            = BuildLabelJob(printLabel, label.PrintSettings(), page, { .dotsPerMm = label.DotsPerMm() }, cursor, -1);
        bytes = items ? JobRawBytes(*items, false).size() : 0;
        printLabel.AdvanceRecords();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return { spent.count() / kRounds, bytes };
}

bool LoadLibrary()
{
    static const bool loaded = LoadPortlinq(QCoreApplication::applicationDirPath(), nullptr);
    return loaded;
}

// Runs one job to its end; the seconds it took.
double RunJob(CLabelModel& label, TcpListener* listener, size_t peerRate = 0)
{
    PrintJob job({ &label });
    const auto start = std::chrono::steady_clock::now();
    job.Start();
    std::unique_ptr<PrinterPeer> peer;
    if (listener) {
        peer = std::make_unique<PrinterPeer>(listener->Accept(), PrinterPeer::Jobs::Report);
        peer->LimitReadRate(peerRate);
    }
    job.WaitFinished();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

void Report(benchmark::State& state, double seconds, int labels, double idealPerSecond)
{
    state.counters["labels_per_s"] = labels / seconds;
    state.counters["ideal_per_s"] = idealPerSecond;
    state.counters["efficiency"] = labels / seconds / idealPerSecond;
}

void BM_SerialLabelsToPeer(benchmark::State& state)
{
    if (!LoadLibrary()) {
        state.SkipWithError("libportlinq.so not loaded");
        return;
    }
    TcpListener listener;
    const auto [renderMs, bytes] = RenderCost(*SerialLabel(kLabels, PRINT_NO_FEEDBACK, listener.Port()));
    const double pauseMs = 10;
    for (auto _ : state) {
        auto label = SerialLabel(kLabels, PRINT_NO_FEEDBACK, listener.Port());
        const double seconds = RunJob(*label, &listener);
        state.SetIterationTime(seconds);
        Report(state, seconds, kLabels, 1000.0 / std::max(renderMs, pauseMs));
    }
    state.counters["render_ms"] = renderMs;
    state.counters["pause_ms"] = pauseMs;
    state.counters["label_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerialLabelsToPeer)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// A printer whose buffer drains at 100 kB/s, slower than the page pause
// allows: the job keeps pace with it.
void BM_SerialLabelsToSlowPeer(benchmark::State& state)
{
    if (!LoadLibrary()) {
        state.SkipWithError("libportlinq.so not loaded");
        return;
    }
    constexpr size_t kRate = 100'000;
    constexpr int kCount = 300;
    TcpListener listener;
    const auto [renderMs, bytes] = RenderCost(*SerialLabel(kCount, PRINT_NO_FEEDBACK, listener.Port()));
    for (auto _ : state) {
        auto label = SerialLabel(kCount, PRINT_NO_FEEDBACK, listener.Port());
        const double seconds = RunJob(*label, &listener, kRate);
        state.SetIterationTime(seconds);
        const double ideal
            = std::min(static_cast<double>(kRate) / static_cast<double>(bytes), 1000.0 / std::max(renderMs, 10.0));
        Report(state, seconds, kCount, ideal);
    }
    state.counters["label_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerialLabelsToSlowPeer)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// 1000 labels on 250 composed 2 x 2 sheets.
void BM_ComposedSheetsToPeer(benchmark::State& state)
{
    if (!LoadLibrary()) {
        state.SkipWithError("libportlinq.so not loaded");
        return;
    }
    TcpListener listener;
    for (auto _ : state) {
        auto label = SerialLabel(kLabels, PRINT_NO_FEEDBACK, listener.Port(), true);
        const double seconds = RunJob(*label, &listener);
        state.SetIterationTime(seconds);
        state.counters["labels_per_s"] = kLabels / seconds;
        state.counters["sheets_per_s"] = kLabels / 4 / seconds;
    }
}
BENCHMARK(BM_ComposedSheetsToPeer)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_SerialLabelsToFile(benchmark::State& state)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const auto [renderMs, bytes] = RenderCost(*SerialLabel(kLabels, PRINT_TO_FILE, 0));
    for (auto _ : state) {
        auto label = SerialLabel(kLabels, PRINT_TO_FILE, 0);
        const double seconds = RunJob(*label, nullptr);
        state.SetIterationTime(seconds);
        Report(state, seconds, kLabels, 1000.0 / renderMs); // no pause for a file
    }
    state.counters["render_ms"] = renderMs;
    qputenv("HOME", savedHome);
}
BENCHMARK(BM_SerialLabelsToFile)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace
