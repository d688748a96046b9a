// Renders a 72 x 76 mm label at 203 dpi (8 dots per mm) through the engine,
// as the print thread does for every page: one holding 20 texts and shapes,
// one holding four barcodes (Code 128, EAN-13, QR, Data Matrix), drawn alone
// and encoded anew for every label (a serial number in every content).
#include "platform/elemiq/elemiq.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace pellanor::elemiq;

// Lays out ten texts in two columns and ten shapes in two rows of five. The handles belong to the
// caller; RenderLabel releases them when its loop is done.
std::vector<ComponentHandle> MakeLabel()
{
    std::vector<ComponentHandle> handles;
    for (int i = 0; i < 10; ++i) {
        // Even texts stand at x 3, odd ones at 37, each 7 lower than the one before: text 5 is at
        // 37, 38.
        const ComponentHandle text = QVZ_AddText(nullptr, 3.0f + (i % 2) * 34, 3.0f + i * 7);
        QVZ_SetFontSize(text, 8 + i);
        QVZ_SetContent(text, QStringLiteral("Item %1: 4006381333931").arg(i));
        QVZ_Encode(text);
        if (i % 3 == 0)
            QVZ_SetComponentAngle(text, 1.5707964f);
        handles.push_back(text);
    }
    for (int i = 0; i < 10; ++i) {
        // Shape 7 is at x 30, y 56, in the second row.
        const float x = 2.0f + (i % 5) * 14, y = 40.0f + (i / 5) * 16;
        ComponentHandle shape = 0;
        switch (i % 3) {
        case 0: shape = QVZ_AddBox(nullptr, x, y); break;
        case 1: shape = QVZ_AddEllipse(nullptr, x, y); break;
        default: shape = QVZ_AddLine(nullptr, x, y); break;
        }
        // Turns shapes 0, 4 and 8, which are a box, an ellipse and a line, so each kind is also
        // drawn at a slant.
        if (i % 4 == 0)
            QVZ_SetComponentAngle(shape, 0.5f);
        handles.push_back(shape);
    }
    return handles;
}

struct BarcodeSpec {
    int symbology;
    float x, y, moduleMm;
    int showLine;
    const char* content; // %1: the label's serial number
};

// The order counts: RenderLabel pairs handle i with entry i here when it encodes anew.
const BarcodeSpec kBarcodes[] = {
    { 20, 3, 3, 0.25f, 1, "PELLANOR-%1" },
    { 13, 3, 20, 0.33f, 1, "5901234%1" },
    { 58, 3, 38, 0.5f, 0, "https://example.com/item/%1" },
    { 71, 40, 38, 0.5f, 0, "LOT 2026-12 SERIAL %1" },
};

// Pads the serial number to five digits: 42 gives PELLANOR-00042. In the EAN-13 entry this makes
// twelve digits, 590123400042, leaving the thirteenth, the check digit, to the encoder.
QString ContentOf(const BarcodeSpec& spec, int serial)
{
    return QString::fromLatin1(spec.content).arg(serial, 5, 10, QLatin1Char('0'));
}

std::vector<ComponentHandle> MakeBarcodeLabel()
{
    std::vector<ComponentHandle> handles;
    for (const BarcodeSpec& spec : kBarcodes) {
        const ComponentHandle barcode = QVZ_AddCodebar(nullptr, spec.x, spec.y);
        pellanor::CodebarAttribBlock record {};
        // The record is read first and written back whole, so attributes not set below keep the
        // values the new barcode came with.
        QVZ_GetCodebarAttrib(barcode, &record);
        record.Zint.symbology = spec.symbology;
        record.Zint.show_hrt = spec.showLine;
        record.BarWidth = spec.moduleMm;
        QVZ_SetCodebarAttrib(barcode, record);
        QVZ_SetContent(barcode, ContentOf(spec, 1));
        QVZ_Encode(barcode);
        handles.push_back(barcode);
    }
    return handles;
}

// Draws the label once per pass and releases the handles at the end, so a caller must not use them
// again. Pass encode as true only with handles from MakeBarcodeLabel: the index into kBarcodes
// would run past its four entries with the twenty of MakeLabel.
void RenderLabel(benchmark::State& state, const std::vector<ComponentHandle>& handles, bool encode)
{
    for (ComponentHandle handle : handles) {
        if (!QVZ_GetEncodeError(handle).isEmpty())
            state.SkipWithError("a barcode was refused");
    }
    // 576 x 608 pixels, allocated once outside the timed loop.
    QImage image(72 * 8, 76 * 8, QImage::Format_RGB32);
    int serial = 0;
    for (auto _ : state) {
        ++serial;
        if (encode) {
            for (std::size_t i = 0; i < handles.size(); ++i) {
                // The remainder keeps the serial number within five digits; a sixth would lengthen
                // every content and give EAN-13 thirteen digits.
                QVZ_SetContent(handles[i], ContentOf(kBarcodes[i], serial % 100000));
                QVZ_Encode(handles[i]);
                if (!QVZ_GetEncodeError(handles[i]).isEmpty())
                    state.SkipWithError("a barcode was refused");
            }
        }
        // Without this, each label would be drawn over the one before.
        image.fill(Qt::white);
        QPainter painter(&image);
        for (ComponentHandle handle : handles)
            QVZ_Print(handle, &painter, 8, 8);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    for (ComponentHandle handle : handles)
        QVZ_ReleaseComponent(handle);
}

void BM_RenderLabel203Dpi(benchmark::State& state)
{
    RenderLabel(state, MakeLabel(), false);
}
BENCHMARK(BM_RenderLabel203Dpi)->Unit(benchmark::kMillisecond);

void BM_RenderBarcodeLabel203Dpi(benchmark::State& state)
{
    RenderLabel(state, MakeBarcodeLabel(), false);
}
BENCHMARK(BM_RenderBarcodeLabel203Dpi)->Unit(benchmark::kMillisecond);

// The time beyond that of BM_RenderBarcodeLabel203Dpi is what setting and encoding four new
// contents costs.
void BM_EncodeAndRenderBarcodeLabel203Dpi(benchmark::State& state)
{
    RenderLabel(state, MakeBarcodeLabel(), true);
}
BENCHMARK(BM_EncodeAndRenderBarcodeLabel203Dpi)->Unit(benchmark::kMillisecond);

} // namespace
