#pragma once
// The rows of a connection held in memory and the record counter that steps
// through them. Plain C++ and guarded by a mutex: the print thread steps and
// reads here while the user-interface thread may load a new set of rows.
#include "platform/rowvane/row_store.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rowvane {

// What a field reads when there is no current record or no such field.
inline constexpr std::u16string_view kNoValue = u"<空>";

struct RecordSet {
    std::vector<std::u16string> fieldNames;
    RowStore rows; // a row's missing cells read empty
};

// The stepping words of a connection, with the defaults of a new one.
struct RecordCounter {
    std::int32_t CurRecord = 0;
    std::int32_t IncreaseDir = 1;
    std::int32_t MaxLimit = 100000;
    std::int32_t ResetVal = 0;
    std::int32_t IncreaseStep = 1;
    std::int32_t ChangeFreq = 1;
    std::int32_t ChangeCount = 0;
    std::int32_t AutoReset = 0;

    bool operator==(const RecordCounter&) const = default;
};

// Counts one printed label: every ChangeFreq labels the record moves by
// IncreaseStep in IncreaseDir (backward when negative). With AutoReset a
// forward count that reaches MaxLimit, or a backward count that goes below
// the first record, starts again at ResetVal.
void CountPrintedLabel(RecordCounter& counter);

class RecordCursor {
public:
    void SetRecords(std::shared_ptr<const RecordSet> records);
    void ClearRecords();
    bool HasRecords() const;

    void SetCounter(const RecordCounter& counter);
    RecordCounter Counter() const;

    // Counts a printed label (see CountPrintedLabel).
    void Increase();
    // Makes the record CurRecord names the current one; none when it lies
    // outside the rows.
    void UpdateRecord();
    // Increase, then UpdateRecord.
    void Step();

    std::optional<std::size_t> CurrentRow() const;
    std::vector<std::u16string> FieldNames() const;
    std::size_t RowCount() const;
    // The current record's value of a field (names compare exactly first,
    // then without regard to ASCII case), or kNoValue.
    std::u16string FieldValue(std::u16string_view field) const;
    std::u16string FieldValue(std::size_t index) const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const RecordSet> records_;
    RecordCounter counter_;
    std::optional<std::size_t> current_;
};

} // namespace rowvane
