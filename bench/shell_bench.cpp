// What the shell does for each report of a label view while the pointer
// drags a component: the status text, the font boxes and style buttons, and
// the command states, with two work areas open.
#include "design/design_services.h"
#include "tests/shell/shell_test_support.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

pellanor::LOGFONTW Font(int height)
{
    pellanor::LOGFONTW font {};
    font.lfHeight = height;
    font.lfWeight = 700;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

// With repaint: the reports of one pointer move, then the event loop draws
// what changed.
void BM_ReportWhileDragging(benchmark::State& state)
{
    ShellFixture shell;
    shell.frame->AddFontNames({ QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans") });
    shell.frame->SetFontSizes({ 8, 9, 10, 12, 14 });
    shell.AddWorkArea(QStringLiteral("a"));
    shell.AddWorkArea(QStringLiteral("b"));
    const pellanor::LOGFONTW font = Font(12);
    float x = 0;
    for (auto _ : state) {
        x += 0.125f;
        pellanor::Services().SetCursorPosText(x, 20.5f);
        pellanor::Services().UpdateFontControls(1, font, 203);
        pellanor::Services().SetUndoEnabled(1);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReportWhileDragging)->Unit(benchmark::kMicrosecond);

// The shell's own work for one report, without drawing.
void BM_ShellWorkPerReport(benchmark::State& state)
{
    ShellFixture shell;
    shell.frame->AddFontNames({ QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans") });
    shell.frame->SetFontSizes({ 8, 9, 10, 12, 14 });
    shell.AddWorkArea(QStringLiteral("a"));
    const pellanor::LOGFONTW font = Font(12);
    float x = 0;
    for (auto _ : state) {
        x += 0.125f;
        pellanor::Services().SetCursorPosText(x, 20.5f);
        pellanor::Services().UpdateFontControls(1, font, 203);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ShellWorkPerReport)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings go to a folder of their own.
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
