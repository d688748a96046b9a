// The data-source page of a component with 50 sources (built, shown and
// filled; then every row selected in turn), and the database-field page over
// a text-file connection of 100 000 rows: shown on a new connection each
// time (the database library may share the file's reading between
// connections of one file), and shown again on one connection, which reads
// the field names it already holds.
#include "common/records/db_connection_record.h"
#include "common/text/wide_field.h"
#include "model/managers.h"
#include "platform/rowvane/rowvane.h"
#include "properties/data_source_page.h"
#include "widgets/controls/selection_list.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

// Kinds run through nine consecutive values from DSKIND_SCREEN and then repeat: source 9 has the
// kind of source 0 again. Over 50 sources the first five kinds come up six times and the other
// four five times.
DataSourceList FiftySources()
{
    DataSourceList sources;
    for (int i = 0; i < 50; ++i)
        sources.emplace_back(DSKIND_SCREEN + i % 9);
    return sources;
}

// Manager and page are built inside the loop, so each iteration pays for both, and for their
// destruction. The manager is declared first because the page is given its address and must be
// destroyed before it.
void BM_DataSourcePageOf50Sources(benchmark::State& state)
{
    for (auto _ : state) {
        CTextManager manager;
        manager.GetDataSourceList() = FiftySources();
        CDlgChildDataSource page;
        page.SetOwnerData(&manager);
        page.show();
        benchmark::DoNotOptimize(page.List()->topLevelItemCount());
    }
}
BENCHMARK(BM_DataSourcePageOf50Sources)->Unit(benchmark::kMillisecond);

// A pass ends on row 50, so row 0 of the next pass is a real change of selection again.
void BM_SelectEachOf50Sources(benchmark::State& state)
{
    CTextManager manager;
    manager.GetDataSourceList() = FiftySources();
    CDlgChildDataSource page;
    page.SetOwnerData(&manager);
    page.show();
    for (auto _ : state)
        for (int row = 0; row < 51; ++row)
            page.List()->setCurrentItem(page.List()->topLevelItem(row));
}
BENCHMARK(BM_SelectEachOf50Sources)->Unit(benchmark::kMillisecond);

// Writes its file once, in the constructor; Open() can then be called repeatedly over that same
// file. The folder is deleted with this object, so it must outlive the handles opened on it.
struct LargeConnection {
    LargeConnection()
    {
        const QString path = dir.filePath(QStringLiteral("large.csv"));
        {
            // The inner scope closes the file, and so flushes it, before anything can read it.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("Code,Name,Qty\n");
                // The number fills both %1 places: i = 100 gives "C100,item 100,3".
                for (int i = 0; i < 100000; ++i)
                    file.write(QStringLiteral("C%1,item %1,%2\n").arg(i).arg(i % 97).toUtf8());
            }
        }
        record = NewDbConnectionRecord();
        record.DbType = DbKindText;
        WriteWideField(record.DbAlias, QStringLiteral("large"));
        WriteWideField(record.Source, path);
        WriteWideField(record.UsedTables, QStringLiteral(","));
        record.Hdr = 1;
    }
    // Overwrites the handle in the record, so the caller releases the previous one first and the
    // last one at the end.
    void Open()
    {
        record.AdoHandle = Ado_CreateInstance();
        const AdoDbStruct description = MakeAdoDbStruct(record);
        Ado_SetDbStruct(record.AdoHandle, &description);
    }
    QTemporaryDir dir;
    DbConnectionRecord record;
};

// The alias must be the one LargeConnection writes into its record, and the field one of the names
// in its header line.
DataSourceList FieldSource()
{
    DataSourceList sources;
    sources.emplace_back(DSKIND_DATABASE);
    WriteWideField(sources[0].Get<DatabaseStruct>()->DbAlias, QStringLiteral("large"));
    WriteWideField(sources[0].Get<DatabaseStruct>()->DbField, QStringLiteral("Name"));
    return sources;
}

void BM_FieldPageFirstShow(benchmark::State& state)
{
    LargeConnection connection;
    for (auto _ : state) {
        state.PauseTiming();
        connection.Open();
        CTextManager manager;
        manager.GetDataSourceList() = FieldSource();
        CDlgChildDataSource page;
        // Passed only after Open(), so that the record carries the new handle.
        page.SetAdoAccessorList({ connection.record });
        page.SetOwnerData(&manager);
        state.ResumeTiming();
        page.show();
        benchmark::DoNotOptimize(page.ShownPage());
        state.PauseTiming();
        Ado_Release(connection.record.AdoHandle);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FieldPageFirstShow)->Unit(benchmark::kMillisecond);

void BM_FieldPageShownAgain(benchmark::State& state)
{
    LargeConnection connection;
    connection.Open();
    CTextManager manager;
    manager.GetDataSourceList() = FieldSource();
    CDlgChildDataSource page;
    page.SetAdoAccessorList({ connection.record });
    page.SetOwnerData(&manager);
    // The first show happens before the loop, which keeps its cost out of the timing.
    page.show();
    for (auto _ : state) {
        // Showing a visible widget does nothing, so it is hidden first.
        page.hide();
        page.show();
        benchmark::DoNotOptimize(page.ShownPage());
    }
    Ado_Release(connection.record.AdoHandle);
}
BENCHMARK(BM_FieldPageShownAgain)->Unit(benchmark::kMicrosecond);

} // namespace
