// A spin step on the layout tab of page setup over a 2 x 2 sheet, measured
// from the click until the preview has been repainted: the layout is
// recalculated, every field reloaded and the sheet drawn again.
#include "print_dialogs/layout_page.h"
#include "print_dialogs/page_setting_dialog.h"
#include "widgets/controls/preview_static.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

PageAttribBlock TwoByTwo()
{
    PageAttribBlock page {};
    page.LabelSizeWidth = page.PageSizeWidthPI = 100;
    page.LabelSizeHeight = page.PageSizeHeightPI = 70;
    page.Rows = page.Cols = 2;
    page.PageSizeWidth = 50;
    page.PageSizeHeight = 35;
    page.DPI = 203;
    return page;
}

void BM_LayoutSpinStepRepaintsPreview(benchmark::State& state)
{
    CDlgPageSetting dialog;
    dialog.SetPage(TwoByTwo());
    dialog.Init();
    dialog.show();
    dialog.SelectTab(1);
    QApplication::processEvents();
    CSpinEditEx* left = dialog.LayoutPage()->Field(1167);
    bool up = true;
    for (auto _ : state) {
        // Up and down in turn, so the margin stays put.
        if (up)
            emit left->spinUp(1167);
        else
            emit left->spinDown(1167);
        up = !up;
        dialog.Preview()->repaint();
    }
    benchmark::DoNotOptimize(dialog.GetPageAttrib()->PageSizeWidth);
}
BENCHMARK(BM_LayoutSpinStepRepaintsPreview)->Unit(benchmark::kMicrosecond);

} // namespace
