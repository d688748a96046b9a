// Reading a 100 000-record text file into a connection, and stepping through
// every record reading two fields, as the print thread does.
#include "common/text/wide_field.h"
#include "platform/rowvane/rowvane.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 100000;

const QString& CsvPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("items.csv"));
        QByteArray text = "Code,Name,Qty,Price,Made\r\n";
        for (int i = 0; i < kRecords; ++i)
            text += "C" + QByteArray::number(i) + ",\"Item " + QByteArray::number(i) + ", boxed\"," + QByteArray::number(i % 97)
                + "," + QByteArray::number(i * 0.25) + ",2024-01-" + QByteArray::number(1 + i % 28) + "\r\n";
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text);
        return file;
    }();
    return path;
}

int OpenConnection()
{
    pellanor::DbConnectionRecord record = pellanor::NewDbConnectionRecord();
    record.DbType = pellanor::DbKindText;
    record.Hdr = 1;
    pellanor::WriteWideField(record.Source, CsvPath());
    pellanor::WriteWideField(record.UsedTables, QStringLiteral(",\""));
    const pellanor::AdoDbStruct description = pellanor::MakeAdoDbStruct(record);
    const int handle = Ado_CreateInstance();
    Ado_SetDbStruct(handle, &description);
    Ado_Open(handle, 0);
    return handle;
}

void BM_ReadCsv100k(benchmark::State& state)
{
    CsvPath();
    for (auto _ : state) {
        const int handle = OpenConnection();
        benchmark::DoNotOptimize(rowvane::FindConnection(handle)->RowCount());
        Ado_Release(handle);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadCsv100k)->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
