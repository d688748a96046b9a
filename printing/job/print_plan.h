#pragma once
// The counts of a print job, from the first label's print settings and page:
// the print mode, the labels and copies, and how many pages the print thread
// sends; then, page by page, how many cells a composed sheet gets, how far a
// counted page moves the job on, and whether the data advances after it.
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"

#include <cstdint>

namespace pellanor {

struct PrintPlan {
    int mode = 0; // 0 label mode (the printer makes the copies), 1 page mode
    int labels = 1; // records, at least 1
    int copies = 1; // of each record, at least 1
    std::int64_t total = 1; // labels * copies
    int cells = 1; // rows * columns of the sheet
    bool composed = false; // several cells per sheet, each a label of its own
    std::int64_t pages = 1; // pages the job sends (retries not counted)
};

// The plan of a job. A USB printer with a longest label (1..9999 mm) decides
// the mode by the label's height; otherwise the page record's mode holds.
PrintPlan MakePrintPlan(const PrintSettingsBlock& settings, const PageAttribBlock& page);

// The cells of the next sheet after `done` counted pages: -1 when the data
// advances after the page (label mode, or the last copy of a record in page
// mode), 0 otherwise; on composed sheets the cells to fill.
int CellsOnSheet(const PrintPlan& plan, std::int64_t done);

// Whether the print thread advances the data after a page with these cells
// (composed sheets advance it themselves while they are built).
inline bool AdvancesAfterPage(int cellsOnSheet)
{
    return cellsOnSheet < 0;
}

// How far a counted page moves `done` on: the copies when the last label's
// page has one cell and the mode is 0 (the printer made them all), else 1.
int PageStep(const PrintPlan& plan, const PageAttribBlock& lastPage);

// The labels the printer reports for one label's share of a page: each
// copy of the print line (label mode, one image per sheet: the label's own
// copies), else one.
int ReportsPerPage(const PrintPlan& plan, const PrintSettingsBlock& labelSettings, const PageAttribBlock& labelPage);

} // namespace pellanor
