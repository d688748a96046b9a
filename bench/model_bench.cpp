// Writes and reads a label of 500 components (texts and barcodes with a
// fixed-text source, lines, boxes, ellipses and pictures) as a label stream.
#include "model/label_stream.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

void FillLabel(CLabelModel& label)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (int i = 0; i < 500; ++i) {
        const float x = float(i % 20) * 3.0f;
        const float y = float(i / 20) * 3.0f;
        switch (i % 6) {
        case 0: label.AddText(x, y)->SetName(QStringLiteral("T%1").arg(i)); break;
        case 1: label.AddBarcode(x, y); break;
        case 2: label.AddLine(x, y); break;
        case 3: label.AddBox(x, y); break;
        case 4: label.AddEllipse(x, y); break;
        default: {
            auto* picture = static_cast<CPictureManager*>(label.AddPicture(x, y));
            picture->SetImage({ png.begin(), png.end() });
            picture->PushAttrib();
        }
        }
    }
    label.ClearSelection();
}

void WriteLabel(benchmark::State& state)
{
    CLabelModel label;
    FillLabel(label);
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
    FillLabel(label);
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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
