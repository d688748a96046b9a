// The work area at 1280 x 800 with a file of 500 components (texts,
// barcodes, lines, boxes, ellipses, pictures), in the XML (.PVX) and the
// binary (.PVB) form, on one label or 250 on each of two labels: opening it
// into the work area until every pane shows its first frame, and saving it
// through the window to its path. Goals: open of a 500-component PVX to its
// first frame, and 150 ms for each open and save, median.
#include "bench/bench_labels.h"
#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/label_file.h"
#include "model/xml/xml_label_file.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pellanor;

constexpr int kComponents = 500;

QString LabelFile(const QTemporaryDir& dir, bool xml, int labelCount = 2)
{
    std::vector<std::unique_ptr<CLabelModel>> labels;
    std::vector<CLabelModel*> pointers;
    for (int i = 0; i < labelCount; ++i) {
        labels.push_back(std::make_unique<CLabelModel>());
        pellanor_bench::FillLabel(*labels.back(), kComponents / labelCount);
        pointers.push_back(labels.back().get());
    }
    const QString path = dir.filePath(xml ? QStringLiteral("labels.PVX") : QStringLiteral("labels.PVB"));
    if (!SaveWorkAreaFile(pointers, path))
        return {};
    return path;
}

std::unique_ptr<CWorkAreaView> ShownWorkArea()
{
    auto area = std::make_unique<CWorkAreaView>();
    area->resize(1280, 800);
    area->show();
    QApplication::processEvents();
    return area;
}

bool WaitForPanes(CWorkAreaView& area)
{
    bool ok = true;
    for (CLabelView* view : area.LabelViews())
        ok = view->WaitForFrames() && ok;
    return ok;
}

// Open of a 500-component file to its first frame in every pane.
void BM_OpenToFirstFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const int labelCount = static_cast<int>(state.range(0));
    const QString path = LabelFile(dir, state.range(1) == 0, labelCount);
    auto area = ShownWorkArea();
    for (auto _ : state) {
        area->CanCloseLabels();
        area->OpenLabelFile(path, 0);
        if (area->PaneCount() != labelCount || !WaitForPanes(*area)) {
            state.SkipWithError("the file did not open into its panes");
            break;
        }
    }
}
BENCHMARK(BM_OpenToFirstFrame)
    ->ArgNames({ "labels", "binary" })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 2, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SaveThroughTheWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = LabelFile(dir, state.range(0) == 0);
    auto area = ShownWorkArea();
    area->OpenLabelFile(path, 0);
    WaitForPanes(*area);
    for (auto _ : state) {
        if (!area->SaveLabels(0)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveThroughTheWindow)->ArgName("binary")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
