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

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace pellanor {

inline constexpr std::size_t kPvxHeaderSize = 400;
inline constexpr int kPvxPreviewDotsPerMm = 8;

// NoLabel and Failed are the work area's "还没有创建任何标签，不能保存!" and
// "保存失败!".
enum class PvxWriteResult { Ok, NoLabel, Failed };

// The whole file in memory: labels in pane order, previewJpeg the encoded
// preview (may be empty). Fails with NoLabel for an empty list, and with
// Failed when the document cannot be printed or compressed.
PvxWriteResult BuildPvxFile(
    std::span<const LabelXmlData> labels, std::span<const std::uint8_t> previewJpeg, std::vector<std::uint8_t>* file);

// The preview and the packed document of a file that was read, with the
// document text packed holds (unpacked once, when the file was read) and the
// number of labels read from it.
struct KeptPvxChunks {
    std::vector<std::uint8_t> jpeg;
    std::vector<std::uint8_t> packed; // the "XDAR" chunk's bytes
    std::string document; // packed, unpacked
    std::size_t labelCount = 0;
};

// Whether the labels were edited since kept was read: a hint of when to start
// the preview, never of what is written.
enum class KeptLikely { Holds, Stale };

// As above, with the preview made by makePreview on a thread of its own while
// the document is written and compressed; makePreview must not change what
// labels read. With kept, the document is written first: when its text is the
// one kept came with, kept's preview and packed document are taken and the
// compression does not run; else the preview is made while the document is
// compressed. A kept that is likely stale does not hold the preview back: it
// is made while the document is written too, and dropped if kept holds after
// all.
PvxWriteResult BuildPvxFileBesidePreview(std::span<const LabelXmlData> labels,
    const std::function<std::vector<std::uint8_t>()>& makePreview, std::vector<std::uint8_t>* file,
    const KeptPvxChunks* kept = nullptr, KeptLikely likely = KeptLikely::Holds);

// The label's trailer: "ABCD", the count, each record with its run-time
// handle written as 0.
void WriteDbTrailer(ByteWriter& out, std::span<const DbConnectionRecord> connections);

// Moves the reader just past the next "ABCD" (exact case), scanning byte by
// byte; false, at the end, when there is none.
bool ScanForDbTrailer(ByteReader& in);

// The connection section after "ABCD": the records that are wholly there, up
// to the count, each with its handle set to 0.
void ReadDbConnectionSection(ByteReader& in, std::vector<DbConnectionRecord>* connections);

// Owns a Markwen document for a scope.
struct ScopedXmlDoc {
    XmlDoc doc = 0;
    ~ScopedXmlDoc()
    {
        if (doc)
            xml_free(doc);
    }
};

// The label XML document of a file's bytes, with in left just after its
// chunk (where the trailers begin); 0 when the file is short, a length
// points past its end, the "XDAR" chunk is missing, or the document does not
// uncompress or parse. The caller frees the document (xml_free).
// With kept, its packed document and the document text are set.
XmlDoc LoadPvxDocument(ByteReader& in, KeptPvxChunks* kept = nullptr);

// The labels of a file's bytes, in order, each with the connections of its
// trailer. Empty when LoadPvxDocument fails or the document holds no label.
// overrides: see ReadLabelXml.
std::vector<LabelXmlData> ReadPvxFile(std::span<const std::uint8_t> file, const PageConfigValues* overrides = nullptr);

// The preview as the open dialog shows it: the file must start with "pvx"
// and hold "JPEG" (exact case) at 400; the JPEG bytes then follow at 408.
// Empty otherwise.
std::vector<std::uint8_t> ReadPvxPreview(std::span<const std::uint8_t> file);

// JPEG bytes of an image; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodeJpeg(const QImage& image);

} // namespace pellanor
