/*
 * Keeps one running byte count for loaded records and readings in progress, and a list of finished
 * readings that later callers can reuse. A reading grows its RecordRoom as it goes, then
 * CountRecords swaps that room for the measured size of the result, which the shared pointer's
 * deleter subtracts at the end. The count is atomic and works without a lock, while the list is
 * guarded by g_sharedMutex.
 */
#include "platform/rowvane/shared_readings.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

namespace rowvane {

namespace {

std::atomic<std::size_t> g_memoryLimit { kDefaultRecordMemoryLimit };
std::atomic<std::size_t> g_memoryInUse { 0 };

std::size_t BytesOf(const RecordSet& records)
{
    std::size_t bytes = sizeof(RecordSet) + records.rows.Bytes();
    for (const std::u16string& name : records.fieldNames)
        bytes += sizeof(name) + name.capacity() * sizeof(char16_t);
    return bytes;
}

struct Entry {
    Definition definition;
    std::size_t rowLimit;
    FileStamp stamp;
    std::vector<TableInfo> tables;
    // Weak, so the list alone does not keep records in memory or counted.
    std::weak_ptr<const RecordSet> records;
};

std::mutex g_sharedMutex;
std::vector<Entry> g_shared;

} // namespace

void SetRecordMemoryLimit(std::size_t bytes)
{
    // Lowering the limit frees nothing already held; it is compared only when Retake next runs.
    g_memoryLimit = bytes;
}

std::size_t RecordMemoryInUse()
{
    return g_memoryInUse;
}

QString RecordMemoryLimitMessage()
{
    return QStringLiteral("The records would pass the %1 MB that all connections together may hold in memory.")
        .arg(g_memoryLimit >> 20);
}

namespace {

// Replaces `given` bytes of those in use by `taken`: false, with nothing
// changed, when that would pass the limit.
bool Retake(std::size_t given, std::size_t taken, QString* error)
{
    // `given` must already be part of the count, or the subtraction below wraps. With a limit of
    // 1024 MB, 900 in use, 100 given and 250 taken, others is 800, above 1024 - 250 = 774, so it
    // is refused. A failed exchange reloads inUse, and the check runs again.
    std::size_t inUse = g_memoryInUse;
    do {
        const std::size_t others = inUse - given;
        if (taken > g_memoryLimit || others > g_memoryLimit - taken) {
            *error = RecordMemoryLimitMessage();
            return false;
        }
    } while (!g_memoryInUse.compare_exchange_weak(inUse, inUse - given + taken));
    return true;
}

} // namespace

RecordRoom::~RecordRoom()
{
    g_memoryInUse -= bytes_;
}

bool RecordRoom::GrowTo(std::size_t bytes, QString* error)
{
    if (bytes <= bytes_)
        return true;
    if (!Retake(bytes_, bytes, error))
        return false;
    bytes_ = bytes;
    return true;
}

std::shared_ptr<const RecordSet> CountRecords(std::unique_ptr<RecordSet> records, QString* error, RecordRoom* room)
{
    const std::size_t bytes = BytesOf(*records);
    const std::size_t reserved = room ? room->bytes_ : 0;
    if (!Retake(reserved, bytes, error))
        return nullptr;
    // These bytes were already replaced in the count, so the room's destructor must not subtract
    // them again.
    if (room)
        room->bytes_ = 0;
    return std::shared_ptr<const RecordSet>(records.release(), [bytes](const RecordSet* counted) {
        g_memoryInUse -= bytes;
        delete counted;
    });
}

std::optional<FileStamp> StampOf(const QString& path)
{
    // Straight from the file system: no conversion to local time, which is
    // neither needed nor safe on several threads at once.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return FileStamp { static_cast<qint64>(size), static_cast<qint64>(modified.time_since_epoch().count()) };
}

std::optional<SharedReading> FindSharedReading(const Definition& definition, std::size_t rowLimit)
{
    const auto stamp = StampOf(definition.source);
    if (!stamp)
        return std::nullopt;
    std::lock_guard lock(g_sharedMutex);
    std::erase_if(g_shared, [](const Entry& entry) { return entry.records.expired(); });
    // The last holder can let go without taking the mutex, so lock() may still come back empty
    // after the sweep above.
    for (const Entry& entry : g_shared)
        if (entry.definition == definition && entry.rowLimit == rowLimit && entry.stamp == *stamp)
            if (auto records = entry.records.lock())
                return SharedReading { entry.tables, std::move(records) };
    return std::nullopt;
}

void ShareReading(
    const Definition& definition, std::size_t rowLimit, const FileStamp& stamp, const SharedReading& reading)
{
    std::lock_guard lock(g_sharedMutex);
    // Also drops a live entry for the same definition and row limit, whatever its stamp, so the
    // newest reading replaces it.
    std::erase_if(g_shared, [&](const Entry& entry) {
        return entry.records.expired() || (entry.definition == definition && entry.rowLimit == rowLimit);
    });
    g_shared.push_back({ definition, rowLimit, stamp, reading.tables, reading.records });
}

} // namespace rowvane
