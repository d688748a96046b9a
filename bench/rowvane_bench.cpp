// Opening a connection bound to a 100 000-record text file as a label's
// reconnection does it (time and the memory it adds at its peak), reading the
// same file through SQLite for comparison, and stepping through every record
// reading two fields, as the print thread does.
#include "common/text/wide_field.h"
#include "platform/rowvane/file_records.h"
#include "platform/rowvane/rowvane.h"
#include "tests/support/csv_connection.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

constexpr int kRecords = 100000;

const QString& CsvPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("items.csv"));
        QByteArray text = "Code,Name,Qty,Price,Made\r\n";
        for (int i = 0; i < kRecords; ++i)
            text += "C" + QByteArray::number(i) + ",\"Item " + QByteArray::number(i) + ", boxed\","
                + QByteArray::number(i % 97) + "," + QByteArray::number(i * 0.25) + ",2024-01-"
                + QByteArray::number(1 + i % 28) + "\r\n";
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text);
        return file;
    }();
    return path;
}

pellanor::AdoDbStruct CsvDescription()
{
    pellanor::DbConnectionRecord record = pellanor::testing::CsvConnectionRecord(CsvPath());
    pellanor::WriteWideField(record.UsedTables, QStringLiteral(",\"")); // quoted fields
    return pellanor::MakeAdoDbStruct(record);
}

// A label's reconnection of one connection: create, describe, connect, open,
// first record.
int OpenConnection()
{
    const pellanor::AdoDbStruct description = CsvDescription();
    const int handle = Ado_CreateInstance();
    Ado_SetDbStruct(handle, &description);
    Ado_Connect(handle);
    Ado_Open(handle, 0);
    Ado_UpdateRecord(handle);
    return handle;
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) * 1024.0;
    return 0;
}

// Gives freed memory back and starts counting the peak resident size afresh.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_OpenConnectionOnCsv100k(benchmark::State& state)
{
    CsvPath();
    double addedPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const double before = StatusBytes("VmRSS");
        state.ResumeTiming();
        const int handle = OpenConnection();
        state.PauseTiming();
        addedPeak = std::max(addedPeak, StatusBytes("VmHWM") - before);
        if (rowvane::FindConnection(handle)->RowCount() != kRecords)
            state.SkipWithError("the records were not read");
        Ado_Release(handle);
        state.ResumeTiming();
    }
    const double fileBytes = static_cast<double>(QFileInfo(CsvPath()).size());
    state.counters["file_MB"] = fileBytes / (1 << 20);
    state.counters["peak_added_MB"] = addedPeak / (1 << 20);
    state.counters["peak_per_file_byte"] = addedPeak / fileBytes;
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel("goal: open <= 150 ms, peak added <= 40 MB and <= 4x the file");
}
BENCHMARK(BM_OpenConnectionOnCsv100k)->Unit(benchmark::kMillisecond);

// The same table loaded into an in-memory SQLite database and selected back,
// as a join of several sheets is read.
void BM_ReadCsv100kThroughSqlite(benchmark::State& state)
{
    rowvane::Definition definition;
    definition.kind = pellanor::DbKindText;
    definition.source = CsvPath();
    definition.usedTables = QStringLiteral(",\"");
    definition.hdr = 1;
    for (auto _ : state) {
        QString error;
        auto tables = rowvane::ReadFileTables(definition, rowvane::kDefaultRowLimit, &error);
        const QString name = tables->front().name;
        auto records = rowvane::SqliteRecords(std::move(*tables), { name }, true, rowvane::kDefaultRowLimit, &error);
        benchmark::DoNotOptimize(records->rows.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel("for comparison: no goal");
}
BENCHMARK(BM_ReadCsv100kThroughSqlite)->Unit(benchmark::kMillisecond);

void BM_StepThrough100k(benchmark::State& state)
{
    const int handle = OpenConnection();
    char16_t value[256];
    for (auto _ : state) {
        auto connection = rowvane::FindConnection(handle);
        connection->SetCounter({});
        for (int i = 0; i < kRecords; ++i) {
            Ado_UpdateRecord(handle);
            Ado_GetFieldValue(handle, u"Name", value, std::size(value));
            Ado_GetFieldValue(handle, u"Price", value, std::size(value));
            Ado_IncreaseParameter(handle);
        }
        benchmark::DoNotOptimize(value[0]);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    Ado_Release(handle);
}
BENCHMARK(BM_StepThrough100k)->Unit(benchmark::kMillisecond);

} // namespace
