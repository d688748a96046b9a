// Renders a 72 x 76 mm label at 203 dpi (8 dots per mm) holding 20 texts and
// shapes through the engine, as the print thread does for every page.
#include "platform/elemiq/elemiq.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace pellanor::elemiq;

std::vector<ComponentHandle> MakeLabel()
{
    std::vector<ComponentHandle> handles;
    for (int i = 0; i < 10; ++i) {
        const ComponentHandle text = QVZ_AddText(nullptr, 3.0f + (i % 2) * 34, 3.0f + i * 7);
        QVZ_SetFontSize(text, 8 + i);
        QVZ_SetContent(text, QStringLiteral("Item %1: 4006381333931").arg(i));
        QVZ_Encode(text);
        if (i % 3 == 0)
            QVZ_SetComponentAngle(text, 1.5707964f);
        handles.push_back(text);
    }
    for (int i = 0; i < 10; ++i) {
        const float x = 2.0f + (i % 5) * 14, y = 40.0f + (i / 5) * 16;
        ComponentHandle shape = 0;
        switch (i % 3) {
        case 0: shape = QVZ_AddBox(nullptr, x, y); break;
        case 1: shape = QVZ_AddEllipse(nullptr, x, y); break;
        default: shape = QVZ_AddLine(nullptr, x, y); break;
        }
        if (i % 4 == 0)
            QVZ_SetComponentAngle(shape, 0.5f);
        handles.push_back(shape);
    }
    return handles;
}

void BM_RenderLabel203Dpi(benchmark::State& state)
{
    const std::vector<ComponentHandle> handles = MakeLabel();
    QImage image(72 * 8, 76 * 8, QImage::Format_RGB32);
    for (auto _ : state) {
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
BENCHMARK(BM_RenderLabel203Dpi)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
