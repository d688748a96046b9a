// Encoding and drawing one barcode of every symbology the engine offers, at
// 8 dots per mm with 0.25 mm modules (2 dots), against libzint encoding the
// same content and drawing it into its own bitmap (2 pixels a module too).
// Goal: ours within 1.2 x libzint's time, symbology by symbology; each pair
// is named Barcode/<symbology>/ours and Barcode/<symbology>/libzint. Drawn
// again at the same spot, a readable line takes the pixels it got there
// before; the serial pair (a new number each time, as in a serial run)
// shows the cost of blending it anew.
#include "bench/bench_main.h"
#include "platform/elemiq/barcode_encoder.h"
#include "platform/elemiq/barcode_renderer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <string>

namespace {

using namespace pellanor::elemiq;

constexpr double kDotsPerMm = 8;
constexpr float kModuleMm = 0.25f;
constexpr double kLinearHeightMm = 15;

struct Sample {
    int symbology;
    const char* content;
};

const Sample kSamples[] = {
    { 8, "PELLANOR-00001" },
    { 25, "PELLANOR-00001" },
    { 20, "PELLANOR-00001" },
    { 16, "[01]09501101530003[10]ABC123" },
    { 98, "A123BJC5D6E71" },
    { 71, "LOT 2026-12 SERIAL 00001" },
    { 13, "590123412345" },
    { 84, "PELLANOR 00001" },
    { 97, "12345678" },
    { 55, "PELLANOR LOT 2026-12 SERIAL 00001" },
    { 58, "https://example.com/item/00001" },
    { 34, "01234567890" },
    { 37, "0123456" },
};

pellanor::CodebarAttribBlock RecordOf(const Symbology& symbology)
{
    pellanor::CodebarAttribBlock record {};
    record.Zint.symbology = symbology.number;
    record.Zint.show_hrt = symbology.shape == SymbolShape::Linear ? 1 : 0;
    record.BarWidth = kModuleMm;
    record.FontSize = 8;
    return record;
}

// A serial sample's contents: its content with a new five-digit number at
// the end each time.
class SerialNumbers {
public:
    explicit SerialNumbers(const Sample& sample) : m_base(sample.content) { }
    std::string Next() { return m_base + std::to_string(10000 + m_count++ % 90000); }

private:
    std::string m_base;
    int m_count = 0;
};

void Ours(benchmark::State& state, const Sample& sample, bool serial)
{
    const Symbology* symbology = FindSymbology(sample.symbology);
    const pellanor::CodebarAttribBlock record = RecordOf(*symbology);
    SerialNumbers numbers(sample);
    QString content = serial ? QString::fromStdString(numbers.Next()) : QString::fromLatin1(sample.content);
    const EncodeResult first = EncodeBarcode(record, content);
    if (!first.symbol) {
        state.SkipWithError(first.error.toStdString().c_str());
        return;
    }
    const QSizeF frame = BarcodeFrameMm(record, *first.symbol, kLinearHeightMm);
    QImage image(static_cast<int>(frame.width() * kDotsPerMm) + 1, static_cast<int>(frame.height() * kDotsPerMm) + 1,
        QImage::Format_RGB32);
    for (auto _ : state) {
        if (serial)
            content = QString::fromStdString(numbers.Next());
        const EncodeResult encoded = EncodeBarcode(record, content);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(kDotsPerMm, kDotsPerMm);
        RenderBarcode(painter, record, encoded.symbol.get(), frame, kDotsPerMm, kDotsPerMm, true);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["modules"] = first.symbol->columns;
    state.SetLabel(
        serial ? "a new number each time: no goal, shows the line's shaping and blending" : "goal <= 1.2 x libzint");
}

void Libzint(benchmark::State& state, const Sample& sample, bool serial)
{
    const Symbology* symbology = FindSymbology(sample.symbology);
    SerialNumbers numbers(sample);
    std::string content(sample.content);
    for (auto _ : state) {
        if (serial)
            content = numbers.Next();
        zint_symbol* symbol = ZBarcode_Create();
        symbol->symbology = symbology->zintId;
        symbol->input_mode = symbology->gs1 ? GS1_MODE : UNICODE_MODE;
        symbol->show_hrt = symbology->shape == SymbolShape::Linear ? 1 : 0;
        symbol->scale = 1; // 2 pixels a module
        if (symbology->shape == SymbolShape::Linear)
            symbol->height = static_cast<float>(kLinearHeightMm / kModuleMm);
        if (symbology->zintId == BARCODE_DATAMATRIX)
            symbol->option_3 = DM_SQUARE;
        const int status = ZBarcode_Encode_and_Buffer(
            symbol, reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size()), 0);
        if (status >= ZINT_ERROR)
            state.SkipWithError(symbol->errtxt);
        benchmark::DoNotOptimize(symbol->bitmap);
        ZBarcode_Delete(symbol);
    }
    state.SetLabel("libzint's own encode and buffer");
}

// The pairs are registered at start, one per offered symbology, and the
// serial pair.
int RegisterPairs(int, char**)
{
    for (const Sample& sample : kSamples) {
        const std::string name = std::string("Barcode/") + FindSymbology(sample.symbology)->identifier + "/";
        benchmark::RegisterBenchmark((name + "ours").c_str(), Ours, sample, false)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "libzint").c_str(), Libzint, sample, false)->Unit(benchmark::kMicrosecond);
    }
    static const Sample serial { 20, "PELLANOR-" };
    const std::string name = std::string("Barcode/") + FindSymbology(serial.symbology)->identifier + "/";
    benchmark::RegisterBenchmark((name + "ours_serial").c_str(), Ours, serial, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "libzint_serial").c_str(), Libzint, serial, true)
        ->Unit(benchmark::kMicrosecond);
    return -1;
}
const pellanor::bench::StartStepRegistration registration(&RegisterPairs);

} // namespace
