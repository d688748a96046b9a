// The label view at 1280 x 800 with 100 and 500 components (texts,
// barcodes, boxes, ellipses): a request until its frame is shown, the part
// of it spent on the user-interface thread (the snapshot), and a zoom step
// until its frame is shown. Goals: 16 ms a frame, 2 ms of it on the
// user-interface thread, 16 ms a zoom step at 500 components.
#include "design/label_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pellanor;

std::unique_ptr<CLabelView> MakeView(int components)
{
    auto view = std::make_unique<CLabelView>();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->resize(1280, 800);
    view->show();
    view->PlaceLabel(1280, 800);
    CLabelModel& label = view->Model();
    const ViewScale scale { view->PixelsPerMmX(), view->PixelsPerMmY() };
    {
        const CLabelModel::ChangeBatch batch(label);
        for (int i = 0; i < components; ++i) {
            const float x = float(i % 12) * 6, y = float(i / 12 % 12) * 6;
            switch (i % 4) {
            case 0: label.AddText(x, y, scale); break;
            case 1: label.AddBarcode(x, y, scale); break;
            case 2: label.AddBox(x, y, scale); break;
            default: label.AddEllipse(x, y, scale); break;
            }
        }
        label.ClearSelection();
    }
    view->WaitForFrames();
    return view;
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
