#pragma once
// The binary form of one label (the label stream):
//
//   TAG_PAGE, u32 1664, PageAttribBlock,
//   zero to three page pictures (int32 index, int32 length, the bytes) for the
//     background (0) and the left (1) and right (2) laces,
//   TAG_PRINT_SETTINGS, u32 3376, PrintSettingsBlock,
//   one component record per component, bottom-most first (RFID skipped),
//   TAG_DB_CONNECTIONS, int32 count, count DbConnectionRecords.
//
// All integers are 32-bit little-endian; run-time words (pointer slots,
// handles) are written as 0. A binary label file holds one stream per label,
// after an optional JPEG preview (model/label_file.h).
//
// The reader is bounded: a length or count that does not fit the bytes that
// remain, or a record that stops early, ends the reading of the file; what
// was read stays in the label and the caller is told the file is damaged.
// Words it does not know where a tag is expected are skipped four bytes at a
// time, and fewer than four bytes after the last section end the stream as a
// whole: a file with a few stray bytes after its labels reads whole.
#include "common/io/byte_reader.h"
#include "common/io/byte_writer.h"
#include "model/label_model.h"
#include "platform/rowvane/rowvane.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellanor {

enum StreamTag : std::uint32_t {
    TAG_PAGE = 0x00020001,
    TAG_PRINT_SETTINGS = 0x00023556,
    TAG_DB_CONNECTIONS = 0x00013579,
};

// The texts the readers and writers show.
inline constexpr int kTextSaveFailed = 94508; // ids of the messages in the text table
inline constexpr int kTextMissingDatabase = 94509;
inline constexpr int kTextConnectionFailedBecause = 94510; // "%1": a connection's name, "%2": why it failed
inline constexpr int kTextReadingDatabases = 94522; // shown while a label's connections are read
// A connection without records, in the windows that show its fields: the
// button that reads it again and why it holds none.
inline constexpr int kTextReadAgain = 94526;
inline constexpr int kTextConnectionNotRead = 94527;
inline constexpr int kTextConnectionUnreadable = 94528; // "%1": why the connection could not be read

// Appends the label's stream.
void WriteLabelStream(CLabelModel& label, ByteWriter& out);
std::vector<std::uint8_t> BuildLabelStream(CLabelModel& label);
// Writes the label's stream as the whole file (atomically); 0, or -1 after
// showing "保存失败!" (the old file stays whole).
int SaveLabelFile(CLabelModel& label, const QString& path);

// The printer values of the configuration that a label read from a file
// takes in place of the file's.
struct PrinterDefaults {
    int speed = 0;
    int density = 0;
    int printShiftX = 0;
    int printShiftY = 0;
    int printMode1 = 0;
    int pageType = 0;
    int pageDir = 0;
    int pageHeightPI = 0;
    int pageWidthPI = 0;
};
// The values the configuration holds now (Cfg_GetSpeed and its like).
PrinterDefaults ConfiguredPrinterDefaults();

// How the label readers read: they change nothing outside the labels they
// make unless told to connect their databases, and show nothing.
struct LabelReadOptions {
    // The printer values a label takes in place of its file's; none keeps the
    // file's.
    std::optional<PrinterDefaults> printer;
    // Connects the label's databases (a new database instance for each), so
    // that database sources show the current record.
    bool reconnectDatabases = false;
};

// How a read ended.
struct LabelReadResult {
    int result = 0; // 1: another label follows (the reader is at its TAG_PAGE)
    bool damaged = false; // the file ended or broke inside a record
    bool missingDatabase = false; // the first connection's database file does not exist
    QStringList failedConnections; // the connections that would not connect, each named with why
    QStringList unreadConnections; // the connections not read as the user cancelled, by name
    bool picturesHidden = false; // pictures too large to decode were hidden
    bool loopsBroken = false; // components took content from one another in a loop
};

struct LabelFileBudget;

// Reads one label from the current position into an empty label (a binary
// label file's preview is skipped when the reader stands at its start), then
// (when the options say so) reconnects its databases, and relinks, binds,
// pushes and evaluates every component. fileBudget: what the file, whose
// labels are read one after another, may still hold (none: the label is
// held to a file's bounds on its own).
LabelReadResult ReadLabelStream(
    CLabelModel& label, ByteReader& in, const LabelReadOptions& options = {}, LabelFileBudget* fileBudget = nullptr);

// The sections, after their tags. Each returns false when the section broke.
// printer: the values that take the place of the file's (none: the file's).
bool ReadPageAttrib(CLabelModel& label, ByteReader& in, const std::optional<PrinterDefaults>& printer = std::nullopt);
bool ReadPrintSettings(CLabelModel& label, ByteReader& in);
// 0 for no records; 1 when the first record's database exists; -1 when its
// database file does not exist. *broken is set when the section does not fit.
int ReadDbConnections(CLabelModel& label, ByteReader& in, bool* broken = nullptr);

// The printer values a label takes when it is read, with the paper size kept
// between the cell size and 3000 mm.
void ApplyPrinterDefaults(const PrinterDefaults& printer, PageAttribBlock& page);
// The same with the values the configuration holds now.
void ApplyConfiguredPrinterSettings(PageAttribBlock& page);
// Describes a connection to the database library.
void ApplyDbConnection(int handle, const DbConnectionRecord& record);
// rowvane::UpdateRecordsTogether over handles, run through the prompts'
// RunCancellable under kTextReadingDatabases: the windows stay drawn and
// answering meanwhile, and the user may cancel. Nothing is shown for no
// handles. One entry per handle.
std::vector<rowvane::RecordsRead> ReadConnectionsCancellable(const std::vector<int>& handles);
// Reads the rows of one connection again as the user asked, also after a
// reading that failed, the same way (kTextReadingDatabases with Cancel, the
// windows answering meanwhile). A reading that fails says why in a message
// naming the connection (kTextConnectionFailedBecause); a Cancel says
// nothing. True when the connection holds records now.
bool ReadConnectionAgain(int handle, const QString& name);
// Why the connection behind handle holds no records, as a window shows it
// beside its kTextReadAgain button: kTextConnectionNotRead (cancelled, or
// not read yet) or kTextConnectionUnreadable. Empty when it holds records
// (or there is no such connection).
QString WhyConnectionUnread(int handle);
// A new database instance for every connection, described, its rows read
// (one attempt each, all connections at the same time, while the prompts
// show kTextReadingDatabases with Cancel and the program keeps answering)
// and at its current record. For each connection that could not be read, its
// name and why not (kTextConnectionFailedBecause; passwords masked). The
// names of the connections left unread as the user cancelled go to *unread
// (when given; else they count as failed).
QStringList ReconnectDatabases(CLabelModel& label, QStringList* unread = nullptr);
// Relinks (CLabelModel::LinkAllObjectSources), binds, pushes and evaluates
// every component, each once; true when links that formed a loop were broken.
bool RelinkAndRefresh(CLabelModel& label);

} // namespace pellanor
