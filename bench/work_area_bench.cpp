// The work area at 1280 x 800 with a two-label file of 500 components (250
// on each label; texts, barcodes, lines, boxes, ellipses, pictures), in the
// XML (.PVX) and the binary (.PVB) form: opening it into the work area until
// both panes show a finished frame, and saving it through the window to its
// path. Goals: 150 ms for each, median.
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

constexpr int kComponentsPerLabel = 250;

QString LabelFile(const QTemporaryDir& dir, bool xml)
{
    std::vector<std::unique_ptr<CLabelModel>> labels;
    std::vector<CLabelModel*> pointers;
    for (int i = 0; i < 2; ++i) {
        labels.push_back(std::make_unique<CLabelModel>());
        pellanor_bench::FillLabel(*labels.back(), kComponentsPerLabel);
        pointers.push_back(labels.back().get());
    }
    const QString path = dir.filePath(xml ? QStringLiteral("two.PVX") : QStringLiteral("two.PVB"));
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

void BM_OpenTwoLabelFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = LabelFile(dir, state.range(0) == 0);
    auto area = ShownWorkArea();
    for (auto _ : state) {
        area->CanCloseLabels();
        area->OpenLabelFile(path, 0);
        if (area->PaneCount() != 2 || !WaitForPanes(*area)) {
            state.SkipWithError("the file did not open into two panes");
            break;
        }
    }
}
BENCHMARK(BM_OpenTwoLabelFile)->ArgName("binary")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
