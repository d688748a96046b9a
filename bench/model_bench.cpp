// Writes and reads a label of 500 components (texts and barcodes with a
// fixed-text source, lines, boxes, ellipses and pictures) as a label stream.
#include "bench/bench_labels.h"
#include "model/label_stream.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

void WriteLabel(benchmark::State& state)
{
    CLabelModel label;
    pellanor_bench::FillLabel(label, 500);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> stream = BuildLabelStream(label);
        bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(WriteLabel)->Unit(benchmark::kMillisecond);

void ReadLabel(benchmark::State& state)
{
    CLabelModel label;
    pellanor_bench::FillLabel(label, 500);
    const std::vector<std::uint8_t> stream = BuildLabelStream(label);
    for (auto _ : state) {
        CLabelModel read;
        ByteReader in(stream);
        benchmark::DoNotOptimize(ReadLabelStream(read, in).result);
        state.PauseTiming(); // releasing the components is not part of reading
        read.ClearLabel();
        state.ResumeTiming();
    }
}
BENCHMARK(ReadLabel)->Unit(benchmark::kMillisecond);

} // namespace
