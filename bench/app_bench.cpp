// What the shell does for each report of a label view while the pointer
// drags a component: the status text, the font boxes and style buttons, and
// the command states, with two work areas open. Also the font lists and the
// start-up up to the first window.
#include "design/design_services.h"
#include "config/config_store.h"
#include "tests/app/app_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

// The font lists at start-up: the installed families sorted, the printer's
// fonts, and the font-name box filled with both.
void BM_FillFontLists(benchmark::State& state)
{
    ShellFixture shell;
    for (auto _ : state) {
        shell.app->LoadSystemFonts();
        shell.app->LoadBitmapFonts();
        shell.app->FillFontNameCombo(1);
        shell.app->FillSizeCombo(0, 24, 8);
    }
}
BENCHMARK(BM_FillFontLists)->Unit(benchmark::kMicrosecond);

// Start-up in this process up to the shown main window with the last file
// opened, then its end: lock, settings, language, file types (already
// registered), Portlinq and its USB watch, main window, font lists.
void BM_StartToFirstWindow(benchmark::State& state)
{
    pellanor::Cfg_Open(QStringLiteral("Qvz"), pellanor::Cfg_DefaultFilePath());
    pellanor::Cfg_SetLastOpenFile(QStringLiteral("/labels/last.pvb"));
    ScriptedPrompts prompts;
    pellanor::SetUiPrompts(&prompts);
    for (auto _ : state) {
        pellanor::CSkelvaneApp app;
        app.SetWorkAreaFactory([](QWidget* parent) { return new RecordingWorkArea(parent); });
        if (app.InitInstance({}) != pellanor::CSkelvaneApp::StartResult::Run) {
            state.SkipWithError("start-up did not run");
            break;
        }
        QCoreApplication::processEvents();
        app.ExitInstance();
    }
    pellanor::SetUiPrompts(nullptr);
}
BENCHMARK(BM_StartToFirstWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings go to a folder of their own.
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
