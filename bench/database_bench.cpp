// The text file preview of the connection wizard shown on files of 100 and
// of 100 000 rows (the time until its first rows show should not depend on
// the file's length), and OK in the database settings of a label whose one
// connection reads a 100 000-row text file, after only its counter changed
// (the file is not read again), beside reading that file once for scale.
#include "common/records/db_connection_record.h"
#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "platform/rowvane/rowvane.h"
#include "properties/db_settings.h"
#include "properties/text_file_preview.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

// The static folder is made on the first call and lives until the program ends, so files written
// for one benchmark are still there for the next; QTemporaryDir then removes it with its contents.
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// Returns a file with one header line and the given number of data rows; row 98 reads: item
// 98,1,"red, blue". The quotes keep the comma inside the third column from splitting it.
QString CsvOfRows(int rows)
{
    const QString path = Folder().filePath(QStringLiteral("rows-%1.csv").arg(rows));
    // The benchmark library may call a benchmark function several times to settle its iteration
    // count, and all three benchmarks ask for the 100 000-row file, so an existing file is reused.
    if (!QFile::exists(path)) {
        QByteArray text = "name,qty,colour\n";
        for (int i = 1; i <= rows; ++i)
            text += "item " + QByteArray::number(i) + "," + QByteArray::number(i % 97) + ",\"red, blue\"\n";
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    return path;
}

void BM_PreviewFirstRows(benchmark::State& state)
{
    const QString path = CsvOfRows(int(state.range(0)));
    for (auto _ : state) {
        CDlgTextFilePreview preview(path, QStringLiteral(",\""), true, rowvane::TextEncoding::Detect);
        preview.show();
        // show() alone leaves painting to the event loop; handling the pending events here brings
        // the first display into the measured time.
        QApplication::processEvents();
        benchmark::DoNotOptimize(preview.Table()->model()->rowCount());
    }
}
BENCHMARK(BM_PreviewFirstRows)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

// The returned record holds an open connection handle, which the reading benchmark releases itself
// after each pass.
DbConnectionRecord OpenedConnection(const QString& path)
{
    DbConnectionRecord record = NewDbConnectionRecord();
    record.DbType = DbKindText;
    WriteWideField(record.DbAlias, QStringLiteral("rows"));
    WriteWideField(record.Source, path);
    WriteWideField(record.UsedTables, QStringLiteral(",\""));
    record.Hdr = 1;
    record.AdoHandle = Ado_CreateInstance();
    // The description is built from the record, so every field above must be set before this line.
    const AdoDbStruct description = MakeAdoDbStruct(record);
    Ado_SetDbStruct(record.AdoHandle, &description);
    Ado_Connect(record.AdoHandle);
    Ado_Open(record.AdoHandle, 0);
    Ado_UpdateRecord(record.AdoHandle);
    return record;
}

void BM_ReadConnectionOf100000Rows(benchmark::State& state)
{
    const QString path = CsvOfRows(100000);
    for (auto _ : state) {
        const DbConnectionRecord record = OpenedConnection(path);
        benchmark::DoNotOptimize(rowvane::FindConnection(record.AdoHandle)->RowCount());
        Ado_Release(record.AdoHandle);
    }
}
BENCHMARK(BM_ReadConnectionOf100000Rows)->Unit(benchmark::kMillisecond);

void BM_SettingsOkAfterACounterChange(benchmark::State& state)
{
    CLabelModel label;
    label.SetConnections({ OpenedConnection(CsvOfRows(100000)) });
    int current = 0;
    for (auto _ : state) {
        // Runs 1 to 999, then 0, so each pass enters a counter different from the pass before.
        current = (current + 1) % 1000;
        // Queued before the dialog opens, because EditDatabaseSettings returns only once the
        // dialog is closed; the timer fires inside the dialog's own event loop, fills in the
        // counter and accepts.
        QTimer::singleShot(0, [current] {
            auto* dialog = qobject_cast<CDlgDbSetting*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->Tree()->setCurrentItem(dialog->Tree()->topLevelItem(0)->child(0));
            dialog->CounterPage()->Field(1105)->SetText(QString::number(current));
            dialog->accept();
        });
        EditDatabaseSettings(label, nullptr);
    }
    // Checks the last pass only: after 1500 passes the label must hold 500.
    if (label.Connections()[0].CurRecord != current)
        state.SkipWithError("the counter did not reach the label");
}
BENCHMARK(BM_SettingsOkAfterACounterChange)->Unit(benchmark::kMillisecond);

} // namespace
