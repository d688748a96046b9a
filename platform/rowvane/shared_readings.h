#pragma once
// What the records of all connections may take together, and readings of
// one file that connections described alike share: a label may hold many
// connections to one large file, and each would otherwise read it again and
// hold its own copy.
#include "platform/rowvane/connection.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace rowvane {

// Unless set otherwise, the records of all connections together may take
// this many bytes.
inline constexpr std::size_t kDefaultRecordMemoryLimit = std::size_t { 2 } << 30;

void SetRecordMemoryLimit(std::size_t bytes);
// The bytes the records of all connections take now.
std::size_t RecordMemoryInUse();

// The records, counted against the limit until the last holder lets them go;
// nothing, with an error, when they would pass the limit.
std::shared_ptr<const RecordSet> CountRecords(std::unique_ptr<RecordSet> records, QString* error);

// A file as it was when it was read: a reading is shared only while the file
// is unchanged.
struct FileStamp {
    qint64 size = 0;
    qint64 modified = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const QString& path);

struct SharedReading {
    std::vector<TableInfo> tables;
    std::shared_ptr<const RecordSet> records;
};

// The reading of a connection described alike, as long as some connection
// still holds its records and the file is unchanged.
std::optional<SharedReading> FindSharedReading(const Definition& definition, std::size_t rowLimit);
void ShareReading(
    const Definition& definition, std::size_t rowLimit, const FileStamp& stamp, const SharedReading& reading);

} // namespace rowvane
