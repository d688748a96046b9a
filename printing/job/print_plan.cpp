/*
 * Fixes a print job's counts once in MakePrintPlan; the other functions answer for one page at a
 * time from that plan and keep no state. They rely on its lower bounds, as copies is a divisor and
 * must not be 0. Only a sheet with several cells and MultiLabel 0 is composed.
 */
#include "printing/job/print_plan.h"

#include "printing/job/print_job.h"

#include <algorithm>

namespace pellanor {
namespace {

bool OneImagePerSheet(const PageAttribBlock& page)
{
    return PageRows(page) * PageCols(page) == 1 || page.MultiLabel == 1;
}

} // namespace

PrintPlan MakePrintPlan(const PrintSettingsBlock& settings, const PageAttribBlock& page)
{
    PrintPlan plan;
    plan.mode = page.PrintAsPageMode;
    if (settings.maxLength >= 1 && settings.maxLength <= 9999 && settings.portKind == PORT_USB)
        plan.mode = page.PageSizeHeight > static_cast<float>(settings.maxLength) ? 1 : 0;
    plan.labels = std::max(settings.labelCount, 1);
    plan.copies = std::max(settings.copies, 1);
    plan.total = static_cast<std::int64_t>(plan.labels) * plan.copies;
    plan.cells = PageRows(page) * PageCols(page);
    plan.composed = plan.cells > 1 && page.MultiLabel == 0;
    plan.pages = plan.total;
    // One cell in label mode keeps pages at total, because PageStep moves on by the copies: 5
    // labels of 3 copies make 15, reached in 5 steps of 3. Several uncomposed cells step by 1, so
    // there the count is 5.
    if (plan.composed)
        plan.pages = ComposedSheetCount(plan.total, plan.cells);
    else if (plan.cells > 1 && plan.mode == 0)
        plan.pages = plan.total / plan.copies;
    return plan;
}

int CellsOnSheet(const PrintPlan& plan, std::int64_t done)
{
    if (plan.composed) {
        if ((done + 1) * plan.cells < plan.total)
            return plan.cells;
        // 10 labels on 4 cells fill 4, 4 and then 10 % 4 = 2; with 8 labels the remainder 0 means
        // a full last sheet.
        const auto rest = static_cast<int>(plan.total % plan.cells);
        return rest == 0 ? plan.cells : rest;
    }
    return plan.mode == 0 || (done + 1) % plan.copies == 0 ? -1 : 0;
}

int PageStep(const PrintPlan& plan, const PageAttribBlock& lastPage)
{
    return PageRows(lastPage) * PageCols(lastPage) == 1 && plan.mode == 0 ? plan.copies : 1;
}

int ReportsPerPage(const PrintPlan& plan, const PrintSettingsBlock& labelSettings, const PageAttribBlock& labelPage)
{
    if (OneImagePerSheet(labelPage) && plan.mode == 0)
        return std::max(labelSettings.copies, 1);
    return 1;
}

} // namespace pellanor
