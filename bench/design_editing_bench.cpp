// Editing on the label view at 1280 x 800 with 500 components, 100 of them
// selected: one step of a drag until its frame is shown (goal: 16 ms median),
// the release that ends a drag with its move finish and undo snapshots
// (goal: 50 ms), and a paste of 100 components (goal: 50 ms).
#include "bench/busy_label_view.h"
#include "design/label_view.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pellanor;

constexpr int kComponents = 500;
constexpr int kSelected = 100;

// The top-most components selected, so that a press on the last lands on a selected one.
std::unique_ptr<CLabelView> MakeView()
{
    auto view = pellanor::bench::MakeBusyLabelView(kComponents);
    std::vector<CComponentManager*> all = view->Model().Components();
    view->Model().SetSelection(ComponentManagerList(all.end() - kSelected, all.end()));
    view->WaitForFrames();
    return view;
}

void Send(CLabelView& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

QPoint PressPoint(CLabelView& view)
{
    CComponentManager* top = view.Model().Component(view.Model().ComponentCount() - 1);
    return view.LabelOffset() + elemiq::QVZ_GetCrisisRect(top->Component()).center();
}

void BM_DragStepToFrame(benchmark::State& state)
{
    auto view = MakeView();
    const QPoint press = PressPoint(*view);
    Send(*view, QEvent::MouseButtonPress, press, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 40;
        Send(*view, QEvent::MouseMove, press + QPoint(step, step / 2), Qt::LeftButton);
        view->WaitForFrames();
    }
    Send(*view, QEvent::MouseButtonRelease, press, Qt::NoButton);
}
BENCHMARK(BM_DragStepToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

void BM_DragRelease(benchmark::State& state)
{
    auto view = MakeView();
    const QPoint press = PressPoint(*view);
    for (auto _ : state) {
        state.PauseTiming();
        Send(*view, QEvent::MouseButtonPress, press, Qt::LeftButton);
        Send(*view, QEvent::MouseMove, press + QPoint(3, 2), Qt::LeftButton);
        view->WaitForFrames();
        state.ResumeTiming();
        Send(*view, QEvent::MouseButtonRelease, press + QPoint(3, 2), Qt::NoButton);
        view->WaitForFrames();
        state.PauseTiming();
        view->Undo();
        view->WaitForFrames();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DragRelease)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Paste100(benchmark::State& state)
{
    auto view = MakeView();
    view->Copy();
    for (auto _ : state) {
        view->Paste();
        state.PauseTiming();
        view->Undo();
        view->WaitForFrames();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
