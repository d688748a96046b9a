// A 72 x 76 mm label at 203 dpi (8 dots per mm, 576 x 608 dots) turned into
// its image command: threshold, packing into rows and the GRAPH row coding
// (also in the first, plain implementation, for comparison; and in the
// other orientations), the row coding alone, and the plain BITMAP command.
// The label is a typical one: a frame, lines of text and a barcode-like
// block of bars, drawn with Qt. Then a real
// label of the label model of the same size (a frame, six texts, Code 128,
// EAN-13, QR and Data Matrix) rendered through the component engine and
// encoded into its whole job.
#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_image.h"
#include "printing/job/print_job.h"
#include "tests/printing/job/print_image_reference.h"

#include <QFont>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <memory>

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

// The image into its GRAPH command: grey bins, threshold, packing into rows
// and the row coding. `reference` runs the first, plain implementation kept
// in the test tree, on the same image.
template <bool reference>
void ImageToGraphCommand(benchmark::State& state)
{
    const QImage label = TypicalLabel();
    pellanor::ImageCommandOptions options;
    options.compressed = true;
    qsizetype bytes = 0;
    for (auto _ : state) {
        if constexpr (reference) {
            const pellanor::MonoRows rows
                = pellanor::reference::ImageToMonoRows(label, pellanor::ORIENT_AS_DRAWN, false);
            const auto coded = pellanor::reference::EncodeGraph(rows.bytesPerRow, rows.rowCount, rows.bytes.data());
            bytes = static_cast<qsizetype>(coded.size());
            benchmark::DoNotOptimize(coded.data());
        } else {
            const QByteArray piece = pellanor::EncodeImageCommand(label, pellanor::ORIENT_AS_DRAWN, options);
            bytes = piece.size();
            benchmark::DoNotOptimize(piece.constData());
        }
    }
    state.counters["coded_bytes"] = static_cast<double>(bytes);
    state.SetLabel(reference ? "old implementation" : "goal <= 45 us");
}

// The row coding alone, on the rows of the same label.
template <bool reference>
void EncodeGraphRows(benchmark::State& state)
{
    const pellanor::MonoRows rows = pellanor::ImageToMonoRows(TypicalLabel(), pellanor::ORIENT_AS_DRAWN, false);
    for (auto _ : state) {
        if constexpr (reference)
            benchmark::DoNotOptimize(
                pellanor::reference::EncodeGraph(rows.bytesPerRow, rows.rowCount, rows.bytes.data()));
        else
            benchmark::DoNotOptimize(pellanor::EncodeGraph(rows.bytesPerRow, rows.rowCount, rows.bytes.data()));
    }
    state.SetLabel(reference ? "old implementation" : "goal <= 10 us");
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
    const auto type = static_cast<pellanor::OrientationType>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(pellanor::EncodeImageCommand(label, type, options));
}

void SetScreenText(pellanor::CLabelModel& label, pellanor::CComponentManager* component, const QString& text)
{
    pellanor::DataSource source(pellanor::DSKIND_SCREEN);
    pellanor::WriteWideField(source.Get<pellanor::ScreenStruct>()->String, text);
    component->GetDataSourceList() = { source };
    component->PushAttrib();
    label.UpdateContent(component);
}

std::unique_ptr<pellanor::CLabelModel> RealLabel()
{
    using namespace pellanor;
    auto label = std::make_unique<CLabelModel>();
    label->SetPageAttrib(CPage().Attrib()); // 72 x 76 mm at 203 dpi
    label->AddBox(1, 1);
    for (int line = 0; line < 6; ++line)
        SetScreenText(*label, label->AddText(3, 3 + 5.0f * float(line)),
            QStringLiteral("Item %1  Lot 20261217-%2  Qty 24").arg(line).arg(line * 7));
    struct Barcode {
        int symbology;
        float x, y, moduleMm;
        const char* content;
    };
    for (const Barcode& b : { Barcode { BARCODE_CODE128, 3, 34, 0.25f, "PLN-20261217-0001" },
             Barcode { BARCODE_EANX, 3, 52, 0.25f, "590123412345" },
             Barcode { BARCODE_QRCODE, 44, 34, 0.5f, "https://example.com/lot/20261217" },
             Barcode { BARCODE_DATAMATRIX, 44, 56, 0.5f, "Pellanor DM 0001" } }) {
        auto* barcode = static_cast<CCodebarManager*>(label->AddBarcode(b.x, b.y));
        barcode->Attrib()->Zint.symbology = b.symbology;
        barcode->Attrib()->BarWidth = b.moduleMm;
        SetScreenText(*label, barcode, QString::fromLatin1(b.content));
    }
    return label;
}

// Render through the engine, threshold, pack and code: the job of one label.
void RealLabelJob(benchmark::State& state)
{
    auto label = RealLabel();
    pellanor::LabelModelPrintLabel printLabel(*label);
    pellanor::PrintSettingsBlock settings = pellanor::MakeDefaultPrintSettings();
    settings.compressed = static_cast<int>(state.range(0));
    qsizetype bytes = 0;
    for (auto _ : state) {
        int cursor = 0;
        pellanor::PageAttribBlock page = label->PageAttrib();
        const auto items = pellanor::BuildLabelJob(printLabel, settings, page, { .dotsPerMm = 8 }, cursor, 1);
        bytes = items ? pellanor::JobRawBytes(*items, false).size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["job_bytes"] = static_cast<double>(bytes);
}

// The rendering alone.
void RealLabelRender(benchmark::State& state)
{
    auto label = RealLabel();
    pellanor::LabelModelPrintLabel printLabel(*label);
    const pellanor::PrintSettingsBlock settings = pellanor::MakeDefaultPrintSettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(pellanor::RenderPrintImage(printLabel, settings, label->PageAttrib(), 8));
}

BENCHMARK(ImageToGraphCommand<false>)->Name("ImageToGraphCommand")->Unit(benchmark::kMicrosecond);
BENCHMARK(ImageToGraphCommand<true>)->Name("ImageToGraphCommand/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeGraphRows<false>)->Name("EncodeGraph")->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeGraphRows<true>)->Name("EncodeGraph/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(RealLabelJob)->Arg(1)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMicrosecond);
BENCHMARK(RealLabelRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(EncodeGraphTurned)->DenseRange(1, 3)->ArgName("orientation")->Unit(benchmark::kMicrosecond);

} // namespace
