// The label view at 1280 x 800 with 100 and 500 components (texts,
// barcodes, boxes, ellipses): a request until its frame is shown, the part
// of it spent on the user-interface thread (the snapshot), and a zoom step
// until its frame is shown. Goals: 16 ms a frame, 2 ms of it on the
// user-interface thread, 16 ms a zoom step at 500 components.
//
// The worker keeps the last frame and draws again only where components
// changed: RequestToFrame shows a frame of an unchanged label, MoveToFrame
// one where a component moved (a drag step), WholeFrame a frame drawn whole
// (what a zoom step or a new label costs the worker). ScrollStep scrolls a
// zoomed-in label by a line step (10 pixels) until its frame is shown: the
// kept frame moves and only the strip that comes into view is drawn, with
// only the components that reach into it. Goal: 4 ms a scroll step at 500
// components.
#include "bench/busy_label_view.h"
#include "design/label_view.h"
#include "platform/elemiq/elemiq.h"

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

void BM_MoveToFrame(benchmark::State& state)
{
    auto view = MakeView(static_cast<int>(state.range(0)));
    CLabelModel& label = view->Model();
    CComponentManager* moved = label.Component(label.ComponentCount() / 2);
    float x = 20;
    for (auto _ : state) {
        x = x > 40 ? 20 : x + 0.5f;
        elemiq::QVZ_MoveTo(moved->Component(), x, 30);
        label.ComponentEdited(moved);
        view->WaitForFrames();
    }
    state.SetLabel("goal: 16 ms a frame");
}
BENCHMARK(BM_MoveToFrame)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeFrame(benchmark::State& state)
{
    auto view = MakeView(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(view->renderFrameSync());
    state.SetLabel("a frame drawn whole, on this thread");
}
BENCHMARK(BM_WholeFrame)->Arg(500)->Unit(benchmark::kMillisecond);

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

void BM_ScrollStep(benchmark::State& state)
{
    auto view = MakeView(static_cast<int>(state.range(0)));
    for (int step = 0; step < 10; ++step)
        view->OnZoomIn();
    view->WaitForFrames();
    const QPoint home = view->ScrollPosition();
    int step = 0;
    for (auto _ : state) {
        // Down and right, then back, a line step at a time.
        const int along = step < 20 ? step : 40 - step;
        step = (step + 1) % 40;
        view->SetScrollPosition(home + QPoint(10 * along, 10 * along));
        view->WaitForFrames();
    }
    state.SetLabel("goal: 4 ms a scroll step");
}
BENCHMARK(BM_ScrollStep)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
