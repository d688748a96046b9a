// The main of every benchmark program: a QGuiApplication on the offscreen
// platform (fonts, text drawing, images), then the benchmarks.
#include "bench/bench_main.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace pellanor::bench {

namespace {

StartStep& InstalledStep()
{
    static StartStep step = nullptr;
    return step;
}

} // namespace

StartStepRegistration::StartStepRegistration(StartStep step)
{
    InstalledStep() = step;
}

} // namespace pellanor::bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const pellanor::bench::StartStep step = pellanor::bench::InstalledStep()) {
        const int result = step(argc, argv);
        if (result >= 0)
            return result;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
