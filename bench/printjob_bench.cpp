// A 72 x 76 mm label at 203 dpi (8 dots per mm, 576 x 608 dots) turned into
// its image command: threshold, packing into rows and the GRAPH row coding,
// against the plain BITMAP command. The label is a typical one: a frame,
// lines of text and a barcode-like block of bars, drawn with Qt.
#include "printing/job/print_image.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QImage TypicalLabel()
{
    QImage image(576, 608, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRect(8, 8, 560, 592);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    for (int line = 0; line < 6; ++line)
        painter.drawText(
            32, 64 + line * 44, QStringLiteral("Item %1  Lot 20261217-%2  Qty 24").arg(line).arg(line * 7));
    for (int bar = 0; bar < 95; ++bar) {
        if ((bar * 7 + bar / 3) % 3 != 0)
            painter.fillRect(48 + bar * 5, 360, (bar % 4) + 1, 180, Qt::black);
    }
    return image;
}

void EncodeGraph(benchmark::State& state)
{
    const QImage label = TypicalLabel();
    pellanor::ImageCommandOptions options;
    options.compressed = true;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray piece = pellanor::EncodeImageCommand(label, pellanor::ORIENT_AS_DRAWN, options);
        bytes = piece.size();
        benchmark::DoNotOptimize(piece.constData());
    }
    state.counters["piece_bytes"] = static_cast<double>(bytes);
}

void EncodeBitmap(benchmark::State& state)
{
    const QImage label = TypicalLabel();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray piece = pellanor::EncodeImageCommand(label, pellanor::ORIENT_AS_DRAWN, {});
        bytes = piece.size();
        benchmark::DoNotOptimize(piece.constData());
    }
    state.counters["piece_bytes"] = static_cast<double>(bytes);
}

void EncodeGraphTurned(benchmark::State& state)
{
    const QImage label = TypicalLabel();
    pellanor::ImageCommandOptions options;
    options.compressed = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pellanor::EncodeImageCommand(label, pellanor::ORIENT_QUARTER_CLOCKWISE, options));
}

BENCHMARK(EncodeGraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeGraphTurned)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the drawn text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
