#pragma once
// A print job's copy of one label, made on the user-interface thread when the
// job starts, so that the print thread renders and steps its own label while
// the original is painted and edited. The copy has its own components (with
// their data sources), page record, pictures and print settings; it shares
// the original's database connections (their Rowvane handles), so records
// advance once for both.
//
// What printing advances (serial numbers, typed keyboard values, the
// connections' record counters) is taken from the copy as a LabelDataState
// after each page and written back into the original once the page counts.
#include "model/label_model.h"
#include "platform/rowvane/record_cursor.h"
#include "printing/job/print_base_image.h"

#include <memory>
#include <utility>
#include <vector>

namespace pellanor {

// The advancing data of one label after a page.
struct LabelDataState {
    // Per component of the original (by id): its data sources, where only
    // serial-number and keyboard sources are written back.
    std::vector<std::pair<ComponentId, DataSourceList>> sources;
    // Per shared connection (by Rowvane handle): its record counter.
    std::vector<std::pair<std::int32_t, rowvane::RecordCounter>> counters;
    // The page's PrintDir as the job left it (the orientation of the image
    // sent); -1 to take the job's direction code.
    std::int32_t printDir = -1;
};

// The page and settings words the job decides for every label: print mode,
// direction, compression.
struct JobLabelWords {
    std::int32_t printMode = 0; // settings printMode and page PrintAsPageMode
    std::int32_t directionCode = 0; // settings directionCode and page PrintDir
    std::int32_t compressed = 0;
    std::int32_t reserved = 0;
};

class PrintLabelSnapshot {
public:
    // User-interface thread: a copy of label.
    explicit PrintLabelSnapshot(const CLabelModel& label);
    ~PrintLabelSnapshot();
    PrintLabelSnapshot(const PrintLabelSnapshot&) = delete;
    PrintLabelSnapshot& operator=(const PrintLabelSnapshot&) = delete;

    // The copy, for the print thread.
    CLabelModel& Label() { return *m_label; }
    // What the print thread keeps of the copy's drawing for the whole run.
    PrintBaseImage& BaseImage() { return m_baseImage; }

    // Print thread: the copy's advancing data now.
    LabelDataState CaptureState() const;

    // User-interface thread: writes state and the job's words into the
    // original, which is then marked modified when anything changed there.
    // The connections' counters are set only when withCounters is true (at
    // the end of the job: during it the print thread steps them).
    static void ApplyState(
        CLabelModel& original, const LabelDataState& state, const JobLabelWords& words, bool withCounters);

private:
    std::unique_ptr<CLabelModel> m_label;
    std::vector<ComponentId> m_originalIds; // per component of the copy
    PrintBaseImage m_baseImage;
};

} // namespace pellanor
