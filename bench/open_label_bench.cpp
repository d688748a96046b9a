// The open-label dialog's folder work, measured against these goals: a
// template folder of 1000 binary label files read and made into thumbnails
// (previews decoded) within 300 ms; a folder of 5000 entries scanned and
// shown in the file list within 200 ms.
#include "model/label_file.h"
#include "model/label_model.h"
#include "app/open_label/browse_scan.h"
#include "app/open_label/browser_panes.h"
#include "app/open_label/template_library.h"
#include "app/open_label/thumbnail_static.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds one small template in memory, a box, a text and a barcode on a 60 x 40 label, and returns
// its file bytes.
QByteArray TemplateBytes()
{
    pellanor::CLabelModel label;
    pellanor::PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = page.PageSizeWidth = 60;
    page.LabelSizeHeight = page.PageSizeHeight = 40;
    label.SetPageAttrib(page);
    label.AddBox(2, 2);
    label.AddText(4, 4);
    label.AddBarcode(4, 20);
    const std::vector<std::uint8_t> bytes = pellanor::BuildBinaryLabelFile({ &label });
    // This constructor copies the bytes, which is needed because the vector is gone once the
    // function returns.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Writes the same bytes into every file. The folder must end in a slash, since the name is
// appended as it is, and the pattern must take exactly one int: t%04d.pvb with 7 gives t0007.pvb.
void FillFolder(const QString& folder, int count, const QByteArray& bytes, const char* pattern)
{
    // Opening a QFile for writing does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QString::asprintf(pattern, i));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
}

void TemplateThumbnails(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Food/");
    FillFolder(folder, int(state.range(0)), TemplateBytes(), "t%04d.pvb");
    // Made once, so that its construction stays out of the time.
    CThumbnailStatic grid;
    for (auto _ : state) {
        const std::vector<TemplateEntry> entries = LoadTemplateEntries(folder);
        grid.LoadItems(entries);
        benchmark::DoNotOptimize(grid.Items().data());
    }
    // The number of items held after the last pass, to be compared with the number of files
    // written.
    state.counters["thumbnails"] = double(grid.Items().size());
}
BENCHMARK(TemplateThumbnails)->Arg(1000)->Unit(benchmark::kMillisecond);

void ScanAndList(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const int count = int(state.range(0));
    // Four fifths files and one fifth folders: 5000 gives 4000 and 1000. Keep the count a multiple
    // of five, as 5003 would give only 4002 and 1000.
    FillFolder(folder, count * 4 / 5, QByteArray("x"), "label-%05d.pvb");
    for (int i = 0; i < count / 5; ++i)
        QDir().mkdir(folder + QString::asprintf("folder-%05d", i));
    CChildFormFileList list;
    for (auto _ : state) {
        // A fresh list for each pass, so every scan starts from an empty one.
        BrowseEntryList entries;
        ScanFolder(folder, entries, QString());
        list.FillList(entries);
        benchmark::DoNotOptimize(entries.data());
    }
    // This is the number asked for, not the number the scan found.
    state.counters["entries"] = double(count);
}
BENCHMARK(ScanAndList)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
