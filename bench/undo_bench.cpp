// The undo list of a label of 500 components (texts and barcodes with a
// fixed-text source, lines, boxes, ellipses and pictures; every fifth text
// takes its content from the barcode before it):
//   - the Delete key on all 500 selected: the group record and the deletion.
//     Goal: median at most 100 ms.
//   - its undo: 500 re-created in their places, linked and evaluated.
//     Goal: median at most 100 ms.
//   - its redo: the 500 deleted again. Goal: median at most 100 ms.
//   - a group record of 500 snapshots (the first step of a move of all).
//     Goal: median at most 50 ms.
// The label has a listener, as a label view's has.
#include "common/text/wide_field.h"
#include "model/label_undo.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

class CountingListener final : public LabelModelListener {
public:
    void LabelModelChanged(const LabelChanges& changes) override { touched += changes.components.size(); }
    std::size_t touched = 0;
};

std::vector<std::uint8_t> GreyPng()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { png.begin(), png.end() };
}

void FillLabel(CLabelModel& label)
{
    const std::vector<std::uint8_t> png = GreyPng();
    for (int i = 0; i < 500; ++i) {
        const float x = float(i % 20) * 3.0f;
        const float y = float(i / 20) * 3.0f;
        switch (i % 6) {
        case 0: {
            CComponentManager* text = label.AddText(x, y);
            text->SetName(QStringLiteral("T%1").arg(i));
            if (i % 30 == 0 && i > 0) {
                DataSource source(DSKIND_OBJECT);
                WriteWideField(source.Get<ObjectStruct>()->ObjectName, QStringLiteral("B%1").arg(i - 5));
                text->GetDataSourceList() = { source };
                text->PushAttrib();
            }
            break;
        }
        case 1: {
            CComponentManager* barcode = label.AddBarcode(x, y);
            barcode->SetName(QStringLiteral("B%1").arg(i));
            barcode->PushAttrib();
            break;
        }
        case 2: label.AddLine(x, y); break;
        case 3: label.AddBox(x, y); break;
        case 4: label.AddEllipse(x, y); break;
        default: {
            auto* picture = static_cast<CPictureManager*>(label.AddPicture(x, y));
            picture->SetImage(png);
            picture->PushAttrib();
        }
        }
    }
    for (CComponentManager* m : label.Components())
        label.LinkObjectSources(m);
    label.RefreshContents();
}

void SelectAll(CLabelModel& label)
{
    label.ClearSelection();
    for (CComponentManager* m : label.Components())
        label.Select(m);
}

// One label, its 500 components deleted by the Delete key, then undone and
// redone; each step is timed on its own.
enum class Step { Delete, Undo, Redo };

void DeleteUndoRedo(benchmark::State& state, Step timed, const char* goal)
{
    CLabelModel label;
    CountingListener listener;
    label.SetListener(&listener);
    FillLabel(label);
    CLabelUndo undo(label);
    for (auto _ : state) {
        state.PauseTiming();
        SelectAll(label);
        if (timed == Step::Delete)
            state.ResumeTiming();
        undo.DeleteSelection();
        if (timed == Step::Delete)
            state.PauseTiming();
        if (timed == Step::Undo)
            state.ResumeTiming();
        undo.Undo();
        if (timed == Step::Undo)
            state.PauseTiming();
        if (timed == Step::Redo)
            state.ResumeTiming();
        undo.Redo();
        if (timed == Step::Redo)
            state.PauseTiming();
        // The label back as it was, for the next round.
        undo.Undo();
        undo.Clear();
        state.ResumeTiming();
    }
    if (label.ComponentCount() != 500)
        state.SkipWithError("the label did not come back whole");
    state.SetLabel(goal);
    label.SetListener(nullptr);
}

void DeleteKey500(benchmark::State& state)
{
    DeleteUndoRedo(state, Step::Delete, "goal: median <= 100 ms");
}
BENCHMARK(DeleteKey500)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void UndoDeleteKey500(benchmark::State& state)
{
    DeleteUndoRedo(state, Step::Undo, "goal: median <= 100 ms");
}
BENCHMARK(UndoDeleteKey500)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void RedoDeleteKey500(benchmark::State& state)
{
    DeleteUndoRedo(state, Step::Redo, "goal: median <= 100 ms");
}
BENCHMARK(RedoDeleteKey500)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void GroupPush500(benchmark::State& state)
{
    CLabelModel label;
    FillLabel(label);
    CLabelUndo undo(label);
    const ComponentManagerList all = label.Components();
    for (auto _ : state) {
        undo.PushGroupUndo(all, UNDO_ATTRIBUTES);
        state.PauseTiming();
        undo.Clear();
        state.ResumeTiming();
    }
    state.SetLabel("goal: median <= 50 ms");
}
BENCHMARK(GroupPush500)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
