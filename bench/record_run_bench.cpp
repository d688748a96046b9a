// A serial-number run: a label file (a frame, six texts, Code 128 with its
// readable line, EAN-13, QR and Data Matrix; four texts and three barcodes
// take a serial number) opened and printed record by record into printer
// bytes, as a print-to-file job does.
//
// - RecordStep/changing: stepping one record whose contents all change
//   (data sources stepped, every content evaluated and handed to the engine).
//   Goal: at most 70 us a record.
// - RecordStep/unchanged: stepping one record of the same label with fixed
//   contents. Goal: at most 10 us a record.
// - SerialRun/1000: the label file opened and 1000 records turned into
//   printer bytes; the "per_label" counter is the time of one label.
// - ReferenceLabel/11 and /20: the reference labels (bench_labels.h: one
//   serial barcode, one database barcode, one database text, the rest fixed)
//   printed from the model into printer bytes, 500 records a run from a CSV
//   file; "per_label" is the time of one label. Goal: at most 0.25 ms a label
//   with 11 components, 0.35 ms with 20.
// - Process/serial_1000 against Process/plain_start: this program started
//   again to do the 1000-record run, and started to do nothing; the
//   difference is what the run costs a whole process.
#include "bench/bench_labels.h"
#include "bench/bench_main.h"
#include "common/text/wide_field.h"
#include "model/label_file.h"
#include "model/managers.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_job.h"
#include "tests/model/model_test_support.h"
#include "tests/support/csv_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace pellanor;
using model_test::ScreenSource;
using model_test::SerialSource;

constexpr int kRunRecords = 1000;

// The source list of a component: fixed text, then a serial number when the
// contents are to change.
DataSourceList Sources(const QString& fixed, const QString& firstNumber, bool changing)
{
    DataSourceList sources { ScreenSource(fixed) };
    if (changing)
        sources.push_back(SerialSource(firstNumber));
    return sources;
}

void SetSources(CLabelModel& label, CComponentManager* component, DataSourceList sources)
{
    component->GetDataSourceList() = std::move(sources);
    component->PushDataSourceList();
    component->PushAttrib();
    label.UpdateContent(component);
}

std::unique_ptr<CLabelModel> MakeLabel(bool changing)
{
    auto label = std::make_unique<CLabelModel>();
    label->SetPageAttrib(CPage().Attrib()); // 72 x 76 mm at 203 dpi
    label->AddBox(1, 1);
    for (int line = 0; line < 6; ++line) {
        const bool serial = changing && line < 4;
        SetSources(*label, label->AddText(3, 3 + 5.0f * float(line)),
            Sources(QStringLiteral("Item %1  Lot 20261217-").arg(line), QStringLiteral("%1001").arg(line), serial));
    }
    struct Barcode {
        int symbology;
        float x, y, moduleMm;
        int readable;
        const char* fixed;
        const char* first; // the serial number, when it has one
    };
    for (const Barcode& b : { Barcode { BARCODE_CODE128, 3, 34, 0.25f, 1, "PLN-", "200001" },
             Barcode { BARCODE_EANX, 3, 52, 0.25f, 0, "590123412345", nullptr },
             Barcode { BARCODE_QRCODE, 44, 34, 0.5f, 0, "https://example.com/lot/", "5001" },
             Barcode { BARCODE_DATAMATRIX, 44, 56, 0.5f, 0, "Pellanor DM ", "0001" } }) {
        auto* barcode = static_cast<CCodebarManager*>(label->AddBarcode(b.x, b.y));
        barcode->Attrib()->Zint.symbology = b.symbology;
        barcode->Attrib()->Zint.show_hrt = b.readable;
        barcode->Attrib()->BarWidth = b.moduleMm;
        SetSources(*label, barcode,
            Sources(QString::fromLatin1(b.fixed), QString::fromLatin1(b.first ? b.first : ""), changing && b.first));
    }
    label->ClearSelection();
    return label;
}

QString LabelFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}

QString LabelFilePath()
{
    static const QString path = [] {
        const QString file = LabelFolder() + QStringLiteral("/serial.PVB");
        auto label = MakeLabel(true);
        if (!WriteBinaryContainer({ label.get() }, file))
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return file;
    }();
    return path;
}

struct RunResult {
    qsizetype bytes = 0;
    QString lastCode128; // the content of the Code 128 of the last record printed
};

// Opens the label file and prints its records.
RunResult PrintSerialRun(const QString& path, int records)
{
    RunResult result;
    OpenedLabelFile opened = OpenLabelFile(path);
    if (opened.labels.empty())
        return result;
    CLabelModel& label = *opened.labels.front();
    LabelModelPrintLabel printLabel(label);
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    PageAttribBlock page = label.PageAttrib();
    for (int record = 0; record < records; ++record) {
        int cursor = 0;
        const auto items = BuildLabelJob(printLabel, settings, page, { .dotsPerMm = 8, .toFile = true }, cursor, 1);
        if (items)
            result.bytes += JobRawBytes(*items, true).size();
        if (record + 1 == records)
            result.lastCode128 = printLabel.Barcodes().front().content;
        printLabel.AdvanceRecords();
    }
    return result;
}

void RecordStep(benchmark::State& state, bool changing, const char* goal)
{
    auto label = MakeLabel(changing);
    LabelModelPrintLabel printLabel(*label);
    for (auto _ : state)
        printLabel.AdvanceRecords();
    state.SetLabel(goal);
}

void RecordStepChanging(benchmark::State& state)
{
    RecordStep(state, true, "goal: <= 70 us a record when contents change");
}

void RecordStepUnchanged(benchmark::State& state)
{
    RecordStep(state, false, "goal: <= 10 us a record when no content changed");
}

void SerialRun(benchmark::State& state)
{
    const QString path = LabelFilePath();
    RunResult run;
    for (auto _ : state) {
        run = PrintSerialRun(path, kRunRecords);
        benchmark::DoNotOptimize(run.bytes);
    }
    state.counters["printer_bytes"] = static_cast<double>(run.bytes);
    state.counters["per_label"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRunRecords,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("label file to printer bytes, 1000 records; last Code 128 " + run.lastCode128.toStdString());
}

constexpr int kReferenceRecords = 500;

QString ReferenceRowsPath()
{
    static const QString path = [] {
        const QString file = LabelFolder() + QStringLiteral("/reference-rows.csv");
        QByteArray rows = "Code,Name\n";
        for (int row = 1; row <= kReferenceRecords; ++row)
            rows += "ITM" + QByteArray::number(700000 + row) + ",Article " + QByteArray::number(row) + " blue\n";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(rows) != rows.size())
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return file;
    }();
    return path;
}

std::unique_ptr<CLabelModel> MakeReferenceLabel(int components)
{
    DbConnectionRecord connection
        = pellanor::testing::CsvConnectionRecord(ReferenceRowsPath(), QStringLiteral("items"));
    connection.IncreaseDir = 1;
    connection.IncreaseStep = 1;
    connection.ChangeFreq = 1;
    if (!pellanor::testing::OpenCsvConnection(connection))
        return nullptr;
    auto label = std::make_unique<CLabelModel>();
    pellanor_bench::FillReferenceLabel(*label, components, connection);
    return label;
}

void ReferenceLabel(benchmark::State& state)
{
    const int components = static_cast<int>(state.range(0));
    qsizetype bytes = 0;
    QString lastText;
    for (auto _ : state) {
        state.PauseTiming();
        auto label = MakeReferenceLabel(components);
        if (!label) {
            state.SkipWithError("the CSV connection did not open");
            break;
        }
        LabelModelPrintLabel printLabel(*label);
        const PrintSettingsBlock settings = MakeDefaultPrintSettings();
        PageAttribBlock page = label->PageAttrib();
        bytes = 0;
        state.ResumeTiming();
        for (int record = 0; record < kReferenceRecords; ++record) {
            int cursor = 0;
            const auto items = BuildLabelJob(printLabel, settings, page, { .dotsPerMm = 8, .toFile = true }, cursor, 1);
            if (items)
                bytes += JobRawBytes(*items, true).size();
            printLabel.AdvanceRecords();
        }
        state.PauseTiming();
        label->Component(label->ComponentCount() - 1)->GetContent(lastText);
        label.reset();
        state.ResumeTiming();
    }
    state.counters["printer_bytes"] = static_cast<double>(bytes);
    state.counters["per_label"] = benchmark::Counter(static_cast<double>(state.iterations()) * kReferenceRecords,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(components <= 11 ? "goal: <= 0.25 ms a label" : "goal: <= 0.35 ms a label")
        + "; 500 records to printer bytes");
}

// This program started again with arguments, to its end.
void StartSelf(benchmark::State& state, const QStringList& arguments, const char* label)
{
    for (auto _ : state) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("the started program failed");
            break;
        }
    }
    state.SetLabel(label);
}

void ProcessSerialRun(benchmark::State& state)
{
    StartSelf(state, { QStringLiteral("--serial-run"), LabelFilePath(), QString::number(kRunRecords) },
        "whole process: start, open the label file, 1000 records to printer bytes");
}

void ProcessPlainStart(benchmark::State& state)
{
    StartSelf(state, { QStringLiteral("--plain-start") }, "whole process: start and end, nothing done");
}

BENCHMARK(RecordStepChanging)->Name("RecordStep/changing")->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordStepUnchanged)->Name("RecordStep/unchanged")->Unit(benchmark::kMicrosecond);
BENCHMARK(SerialRun)->Name("SerialRun/1000")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReferenceLabel)->Name("ReferenceLabel")->Arg(11)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(ProcessSerialRun)->Name("Process/serial_1000")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ProcessPlainStart)->Name("Process/plain_start")->Unit(benchmark::kMillisecond)->Iterations(5);

// The program started by the Process benchmarks: a plain start, or the
// serial run of a label file.
int RunAsChild(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--plain-start") == 0)
        return 0;
    if (argc >= 4 && std::strcmp(argv[1], "--serial-run") == 0)
        return PrintSerialRun(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])).bytes > 0 ? 0 : 1;
    return -1;
}
const pellanor::bench::StartStepRegistration registration(&RunAsChild);

} // namespace
