// The label view at 1280 x 800 with 100 and 500 components (texts,
// barcodes, boxes, ellipses): a request until its frame is shown, the part
// of it spent on the user-interface thread (the snapshot), and a zoom step
// until its frame is shown. Goals: 16 ms a frame, 2 ms of it on the
// user-interface thread, 16 ms a zoom step at 500 components.
#include "bench/busy_label_view.h"
#include "design/label_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pellanor;

std::unique_ptr<CLabelView> MakeView(int components)
{
    return pellanor::bench::MakeBusyLabelView(components);
}

void BM_RequestToFrame(benchmark::State& state)
{
    auto view = MakeView(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        view->RequestRender();
        view->WaitForFrames();
    }
}
BENCHMARK(BM_RequestToFrame)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotOnUiThread(benchmark::State& state)
{
    auto view = MakeView(static_cast<int>(state.range(0)));
    view->SetOrderModes(true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(view->TakeSnapshot());
}
BENCHMARK(BM_SnapshotOnUiThread)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state)
{
    auto view = MakeView(static_cast<int>(state.range(0)));
    bool in = true;
    for (auto _ : state) {
        in ? view->OnZoomIn() : view->OnZoomOut();
        in = !in;
        view->WaitForFrames();
    }
}
BENCHMARK(BM_ZoomStep)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
