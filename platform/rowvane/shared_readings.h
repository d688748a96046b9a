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

// Unless set otherwise, the records of all connections together, with the
// readings under way, may take this many bytes. The program must stay under
// 2 GB on a 2 GB machine with any label: a reading counts all it holds while
// it runs (a text file's bytes and its decoded text, a server's rows as they
// come), so 1 GB leaves the rest of the program (Qt, fonts, the labels and
// their pictures, a growing buffer's copy) the other half.
inline constexpr std::size_t kDefaultRecordMemoryLimit = std::size_t { 1 } << 30;

void SetRecordMemoryLimit(std::size_t bytes);
// The bytes the records of all connections and the readings under way take
// now.
std::size_t RecordMemoryInUse();
// Why a reading was refused: it would pass the limit.
QString RecordMemoryLimitMessage();

// Room in the limit taken by one reading while it runs, so that readings side
// by side cannot pass it together; given back when it goes, or turned into
// the count of the records read by CountRecords.
class RecordRoom {
public:
    RecordRoom() = default;
    ~RecordRoom();
    RecordRoom(const RecordRoom&) = delete;
    RecordRoom& operator=(const RecordRoom&) = delete;
    // Takes room until the reading holds bytes in all: false, with an error
    // and nothing more taken, when that would pass the limit.
    bool GrowTo(std::size_t bytes, QString* error);
    std::size_t Bytes() const { return bytes_; }

private:
    friend std::shared_ptr<const RecordSet> CountRecords(std::unique_ptr<RecordSet>, QString*, RecordRoom*);
    std::size_t bytes_ = 0;
};

// The records, counted against the limit until the last holder lets them go,
// in place of the room their reading took; nothing, with an error, when they
// would pass the limit.
std::shared_ptr<const RecordSet> CountRecords(
    std::unique_ptr<RecordSet> records, QString* error, RecordRoom* room = nullptr);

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
