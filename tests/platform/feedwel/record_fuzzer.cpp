// Data-source records read from label files carry any bytes: evaluating,
// stepping and copying them must stay within bounds whatever they hold.
#include "platform/feedwel/evaluation.h"
#include "platform/feedwel/feedwel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

using namespace pellanor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool clockSet = [] {
        SetFeedwelClock([] { return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)); });
        return true;
    }();
    (void)clockSet;

    // The input is a kind, the post-processing block of the record and the
    // sub-record; the rest of the record stays zero.
    if (size < 1)
        return 0;
    DataSourceRecord record;
    std::memset(&record, 0, sizeof record);
    record.DsKind = DSKIND_SCREEN + data[0] % 11; // 7 to 16 and one outside
    ++data, --size;
    constexpr std::size_t kBlockStart = offsetof(DataSourceRecord, TrimLeftSpace);
    constexpr std::size_t kBlockSize = offsetof(DataSourceRecord, Reserved1) - kBlockStart;
    const std::size_t blockBytes = std::min(size, kBlockSize);
    std::memcpy(reinterpret_cast<char*>(&record) + kBlockStart, data, blockBytes);
    const std::span<const std::byte> sub(reinterpret_cast<const std::byte*>(data) + blockBytes, size - blockBytes);
    DataSource source(record, sub);

    const uint32_t handle = DS_CreateDataSourceManager(QString());
    if (auto* object = source.Get<ObjectStruct>())
        object->ManagerLink = handle;
    DS_SetDataSourceList(handle, { source, source });
    for (int label = 0; label < 3; ++label) {
        DS_UpdateContent(handle);
        DS_ParameterIncrease(handle);
    }
    char16_t content[kObjectContentCapacity];
    DS_GetObjectContent(handle, content);
    DataSourceList pulled;
    DS_GetTextDataSourceList(handle, &pulled);
    DS_ReleaseDataSourceManager(handle);

    // Format entries as DS_GetDate and DS_GetTime get them, unterminated.
    char16_t units[64];
    const std::size_t count = std::min(sub.size() / 2, std::size(units));
    std::memcpy(units, sub.data(), count * 2);
    const QString entry = QString::fromUtf16(units, static_cast<qsizetype>(count));
    (void)feedwel::RenderDate(entry, QDate(2024, 3, 5));
    (void)feedwel::RenderTime(entry, QTime(15, 5, 9));
    return 0;
}
