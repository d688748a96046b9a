// The main of every benchmark program: a QGuiApplication on the offscreen
// platform (fonts, text drawing, images), or a QApplication for the
// benchmarks of windows (built with PELLANOR_BENCH_WIDGETS), then the
// benchmarks.
#include "bench/bench_main.h"

#ifdef PELLANOR_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QGuiApplication>
using BenchApplication = QGuiApplication;
#endif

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
    BenchApplication app(argc, argv);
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
