#pragma once
// The XML label file (".PVX"): a 400-byte header ("pvx", then the first
// label's width and height in whole millimetres and its DPI at offsets 3, 7
// and 11), the JPEG preview at 400 ("JPEG", u32 length, the bytes), the
// LZMA-compressed label XML document ("XDAR", u32 length, the bytes) and one
// database trailer per label ("ABCD", int32 count, the connection records).
#include "common/io/byte_reader.h"
#include "common/io/byte_writer.h"
#include "model/xml/label_xml_document.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace pellanor {

inline constexpr std::size_t kPvxHeaderSize = 400;
inline constexpr int kPvxPreviewDotsPerMm = 8;

// Messages of the work area's save.
inline constexpr const char* kNoLabelToSaveMessage = "还没有创建任何标签，不能保存!";
inline constexpr const char* kSaveFailedMessage = "保存失败!";

enum class PvxWriteResult { Ok, NoLabel, Failed };

// The whole file in memory: labels in pane order, previewJpeg the encoded
// preview (may be empty). Fails with NoLabel for an empty list, and with
// Failed when the document cannot be printed or compressed.
PvxWriteResult BuildPvxFile(std::span<const LabelXmlData> labels, std::span<const std::uint8_t> previewJpeg,
                            std::vector<std::uint8_t>* file);

// BuildPvxFile, then the file written atomically (the old file stays whole on
// failure).
PvxWriteResult SavePvxFile(const QString& path, std::span<const LabelXmlData> labels,
                           std::span<const std::uint8_t> previewJpeg);

// The label's trailer: "ABCD", the count, each record with its run-time
// handle written as 0.
void WriteDbTrailer(ByteWriter& out, std::span<const DbConnectionRecord> connections);

// Scans forward from the reader's position for "ABCD" (exact case) and reads
// the connection section after it: the records that are wholly there, up to
// the count, each with its handle set to 0. Returns false, with nothing read,
// when the file ends before "ABCD".
bool ReadDbTrailer(ByteReader& in, std::vector<DbConnectionRecord>* connections);

// Where the components of label number n (from 1) start from: see
// NewComponentRecord. Asked once per label number tried, the one after the
// last label included.
using NewComponentRecordsOf = std::function<NewComponentRecord(int label)>;

// The labels of a file's bytes, in order, each with the connections of its
// trailer. Empty when the file is short, a length points past its end, the
// "XDAR" chunk is missing, the document does not uncompress or parse, or it
// holds no label. overrides: see ReadLabelXml.
std::vector<LabelXmlData> ReadPvxFile(std::span<const std::uint8_t> file,
                                      const PageConfigValues* overrides = nullptr,
                                      const NewComponentRecordsOf& newRecordsOf = {});

// ReadPvxFile over a file on disk; false when it cannot be read.
bool OpenPvxFile(const QString& path, std::vector<LabelXmlData>* labels, const PageConfigValues* overrides = nullptr,
                 const NewComponentRecordsOf& newRecordsOf = {});

// The preview as the open dialog shows it: the file must start with "pvx"
// and hold "JPEG" (exact case) at 400; the JPEG bytes then follow at 408.
// Empty otherwise.
std::vector<std::uint8_t> ReadPvxPreview(std::span<const std::uint8_t> file);

// The label images side by side from left to right, top-aligned, 10 pixels
// apart on white, as high as the highest; at most five are shown.
QImage ComposePreview(std::span<const QImage> labelImages);
// JPEG bytes of an image; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodeJpeg(const QImage& image);

} // namespace pellanor
