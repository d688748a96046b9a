// Opening and saving label files of 500 and 5000 components, in the XML form
// (.PVX) and the binary form (.PVB), from bytes in memory to label models and
// back. The XML figures measure these goals: open, one component moved, and
// save, of 500 components within 25 ms and 1.5 x the binary form, of 5000
// components within 250 ms. The binary figures are the yardstick the XML
// form is held against.
//
// The files are saved as this program saves a new label of this machine,
// with the configured printer values, so that an XML file opened and saved
// unchanged (OpenAndSave/PvxUnchanged) keeps its preview and packed
// document. OpenAndSave/PvxDrawn opens files whose printer values the
// configuration replaces: their preview is drawn anew.
#include "bench/bench_labels.h"
#include "model/label_file.h"
#include "model/label_stream.h"
#include "model/managers.h"
#include "model/xml/xml_label_file.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

using Builder = std::vector<std::uint8_t> (*)(const std::vector<CLabelModel*>&);
using Reader = OpenedLabelFile (*)(const std::vector<std::uint8_t>&, const LabelReadOptions&);

struct FileForm {
    Builder build;
    Reader read;
};
const FileForm kPvx { BuildXmlLabelFile, ReadXmlLabelFile };
const FileForm kPvb { BuildBinaryLabelFile, ReadBinaryLabelFile };

std::vector<CLabelModel*> Pointers(const OpenedLabelFile& opened)
{
    std::vector<CLabelModel*> labels;
    for (const auto& label : opened.labels)
        labels.push_back(label.get());
    return labels;
}

enum class PrinterValues { Configured, Others };

std::vector<std::uint8_t> SavedFile(
    const FileForm& form, int componentCount, PrinterValues printer = PrinterValues::Configured)
{
    CLabelModel label;
    PageAttribBlock page = label.PageAttrib();
    ApplyConfiguredPrinterSettings(page);
    if (printer == PrinterValues::Others)
        page.Density += 1;
    label.SetPageAttrib(page);
    pellanor_bench::FillLabel(label, componentCount);
    return form.build({ &label });
}

// Whether the label is changed between opening and saving: a component
// moved, so that the XML form's document, packed document and preview are
// all made anew; or nothing, so that it keeps those of the file it read.
enum class Change { MoveOne, None };

// Moves the first component of the first label half a millimetre.
void MoveOneComponent(const OpenedLabelFile& opened)
{
    CComponentManager* first = opened.labels.front()->Components().front();
    first->SetLeft(first->GetLeft() + 0.5f);
    first->PushAttrib();
    opened.labels.front()->SetModified(1); // as an edit through the view marks it
}

// What a user waits for when opening a file and saving it again.
void OpenAndSave(benchmark::State& state, const FileForm& form, Change change = Change::MoveOne,
    PrinterValues printer = PrinterValues::Configured)
{
    const std::vector<std::uint8_t> file = SavedFile(form, static_cast<int>(state.range(0)), printer);
    const LabelReadOptions options = ConfiguredReadOptions(); // as the open steps read
    std::size_t bytes = 0;
    for (auto _ : state) {
        OpenedLabelFile opened = form.read(file, options);
        if (change == Change::MoveOne) {
            state.PauseTiming(); // the edit is not part of it
            MoveOneComponent(opened);
            state.ResumeTiming();
        }
        const std::vector<std::uint8_t> saved = form.build(Pointers(opened));
        bytes = saved.size();
        state.PauseTiming(); // releasing the labels is not part of it
        opened.labels.clear();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
    if (&form == &kPvx && change == Change::MoveOne && printer == PrinterValues::Configured)
        state.SetLabel("goal <= 25 ms at 500, <= 250 ms at 5000, <= 1.5 x Pvb");
}

void Open(benchmark::State& state, const FileForm& form)
{
    const std::vector<std::uint8_t> file = SavedFile(form, static_cast<int>(state.range(0)));
    const LabelReadOptions options = ConfiguredReadOptions(); // as the open steps read
    for (auto _ : state) {
        OpenedLabelFile opened = form.read(file, options);
        benchmark::DoNotOptimize(opened.labels.data());
        state.PauseTiming();
        opened.labels.clear();
        state.ResumeTiming();
    }
}

void Save(benchmark::State& state, const FileForm& form)
{
    CLabelModel label;
    pellanor_bench::FillLabel(label, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::vector<std::uint8_t> saved = form.build({ &label });
        benchmark::DoNotOptimize(saved.data());
    }
}

// The save step of OpenAndSave alone: a file opened once and saved again and
// again unchanged (the XML form then keeps its preview and packed document).
void SaveOpened(benchmark::State& state, const FileForm& form)
{
    const std::vector<std::uint8_t> file = SavedFile(form, static_cast<int>(state.range(0)));
    const OpenedLabelFile opened = form.read(file, ConfiguredReadOptions());
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = form.build(Pointers(opened)).size();
    state.counters["bytes"] = double(bytes);
}

// The XML form's own share of the above: the label document written, printed
// and compressed, then uncompressed, parsed and read, without label models
// or preview.
void PvxDocumentWriteAndRead(benchmark::State& state)
{
    CLabelModel label;
    pellanor_bench::FillLabel(label, static_cast<int>(state.range(0)));
    const std::vector<LabelXmlData> data { LabelXmlDataFromModel(label) };
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        BuildPvxFile(data, {}, &file);
        benchmark::DoNotOptimize(ReadPvxFile(file).size());
    }
    state.counters["bytes"] = double(file.size());
    ByteReader in(file);
    KeptPvxChunks kept;
    const ScopedXmlDoc document { LoadPvxDocument(in, &kept) };
    state.counters["text_bytes"] = double(kept.document.size());
}

BENCHMARK(PvxDocumentWriteAndRead)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
// Goals: open + save after an edit, 500 components within 25 ms and 1.5 x
// the binary form, 5000 components within 250 ms.
BENCHMARK_CAPTURE(OpenAndSave, Pvx, kPvx)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndSave, Pvb, kPvb)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndSave, PvxUnchanged, kPvx, Change::None)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndSave, PvxDrawn, kPvx, Change::None, PrinterValues::Others)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveOpened, Pvx, kPvx)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, Pvx, kPvx)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, Pvx, kPvx)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, Pvb, kPvb)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, Pvb, kPvb)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
