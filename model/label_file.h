#pragma once
// The binary label file (".PVB", ".PWB" for a print template): a preview
// chunk ("JPEG", u32 n, int32 width and height in whole mm of the last label,
// n bytes of JPEG at 1 dot per mm), then one label stream per label. A file
// written by the single-label save has no preview and is read the same way.
//
// These functions work on a work area's labels as a list of CLabelModels;
// the window side (panes, titles, the save dialog) lives with the work area.
#include "model/label_model.h"
#include "model/label_stream.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pellanor {

inline constexpr int kPreviewMaxLabels = 5;
inline constexpr int kPreviewGap = 10; // pixels between two labels

// Ids of the messages on reading a label file ("%1" is the file's path).
inline constexpr int kTextOpenLabelFileFailed = 94500;
inline constexpr int kTextLabelFileDamaged = 94501;
// A damaged file whose first labels were read whole and opened: "%1" is the
// file's path; the second text, for more than one label, has "%2" for their
// number.
inline constexpr int kTextDamagedFirstLabelOpened = 94512;
inline constexpr int kTextDamagedFirstLabelsOpened = 94513;

inline constexpr int kTextNoLabelToSave = 94502;
inline constexpr int kTextUnknownFile = 94503;
inline constexpr int kTextNoLabelInFile = 94504; // "%1" is the file's path
inline constexpr int kTextNotLabelFile = 94511; // "%1" is the file's path
inline constexpr int kTextConnectionsFailed = 94505; // "%1": the failed connections, a line each
inline constexpr int kTextAndMore = 94524; // "%1": how many lines more were left out
// The failed connections named in the message, at most; the rest are counted.
inline constexpr int kListedConnections = 10;
inline constexpr int kTextConnectionNameSeparator = 94506;
inline constexpr int kTextConnectionsNotRead = 94521; // "%1": the names joined by kTextConnectionNameSeparator
inline constexpr int kTextOpeningLabelFile = 94525; // "%1": the file's name; the window's title while it opens
inline constexpr int kTextRfidNotSaved = 94540; // "%1": the RFID contents joined by kTextConnectionNameSeparator
inline constexpr int kTextContentLoopBroken = 94520;

// The first five labels side by side, left to right, 10 pixels apart, as
// high as the highest; a null image without labels.
QImage RenderPreview(const std::vector<CLabelModel*>& labels, int dotsPerMm);
// The binary preview chunk of the labels.
std::vector<std::uint8_t> BuildPreviewChunk(const std::vector<CLabelModel*>& labels);

// The whole binary label file.
std::vector<std::uint8_t> BuildBinaryLabelFile(const std::vector<CLabelModel*>& labels);
// Writes the file atomically. Shows "还没有创建任何标签，不能保存!" without
// labels and "保存失败!" when it cannot be written (the old file stays
// whole); true when written.
bool WriteBinaryContainer(const std::vector<CLabelModel*>& labels, const QString& path);

// Label files have no record for RFID components. When the labels hold
// any, asks once whether to save without them, naming each by its content
// (Yes and No); true when there is none or the user says Yes.
bool AcceptRfidNotSaved(const std::vector<CLabelModel*>& labels);

// How reading a label file by its path went.
enum class LabelFileStatus {
    Read, // the file was read (see damaged)
    NoExtension, // the name has no extension: nothing read
    OtherFile, // an extension the reader does not read: nothing read
    Unreadable, // the file cannot be opened, or is too large
    NotLabelFile, // the file is empty or does not start as a label file
};

// What reading a label file gave: the labels and what the user should hear
// of. The readers fill it without showing anything; the open steps tell the
// user.
struct OpenedLabelFile {
    std::vector<std::unique_ptr<CLabelModel>> labels;
    LabelFileStatus status = LabelFileStatus::Read;
    bool printTemplate = false; // a ".PWB" file
    bool damaged = false; // the labels read before the damage are kept, the last of them the one that broke
    int missingDatabases = 0; // labels whose first database file does not exist
    QStringList failedConnections; // connections that would not connect, each named with why, label by label
    QStringList unreadConnections; // connections not read as the user cancelled, by name, label by label
    bool picturesHidden = false; // pictures too large to decode are shown as missing
    bool loopsBroken = false; // links between components that formed a loop were broken
};
// How many labels of the file were read whole: all of them, or, when the
// file is damaged, those before the one that broke.
std::size_t WholeLabelCount(const OpenedLabelFile& opened);

// The extension of a label file's name, upper-cased: the text after the last
// "." of the file name; a null string when the name has none.
QString LabelFileExtension(const QString& path);
// Tells the user that a label file cannot be read ("打开文件 <path> 失败!").
void ReportUnreadableLabelFile(const QString& path);
// Tells the user that a label file is damaged and was not opened.
void ReportDamagedLabelFile(const QString& path);

// How the open steps read: with the configuration's printer values and the
// databases connected.
LabelReadOptions ConfiguredReadOptions();

// Reads the labels of the bytes of a binary label file, one after another.
OpenedLabelFile ReadBinaryLabelFile(const std::vector<std::uint8_t>& bytes, const LabelReadOptions& options = {});
// The bytes of a label file, or nullopt when it cannot be opened or is
// larger than a label file can be.
std::optional<std::vector<std::uint8_t>> ReadLabelFileBytes(const QString& path);
// Reads a label file by its extension (without regard to case): "PVB" and
// "PWB" as binary label files (NotLabelFile when the bytes are empty or do
// not start with a preview or a page record); other extensions read nothing here (the XML
// form has its own reader). Shows nothing and records nothing.
OpenedLabelFile ParseLabelFile(const QString& path, const LabelReadOptions& options = {});

// Tells the user what reading the file at path gave: "未知文件,打开失败" for a
// name without an extension, "打开文件 <path> 失败!" for a file that cannot be
// read, that the file is not a label file for one that is empty or foreign;
// for a file read: the missing-database message for each label whose database
// file does not exist, the connections that would not connect, the pictures
// too large to show (once), then that the file holds no label, or that it is
// damaged: that it was not opened when no label was read whole, else that
// only its first labels (so many) were opened.
void ReportOpenedLabelFile(const QString& path, const OpenedLabelFile& opened);
// Records the file at path as the last opened file when it opened: read,
// not damaged and with labels (or of a kind this reader leaves to another).
// A work area records the file itself once it shows its labels.
void RecordOpenedLabelFile(const QString& path, const OpenedLabelFile& opened);

// Opens a label file: ParseLabelFile with the configured options, then
// ReportOpenedLabelFile and RecordOpenedLabelFile.
OpenedLabelFile OpenLabelFile(const QString& path);

} // namespace pellanor
