/*
 * Turns a list of labels into the bytes of a PVX file and back. On writing, the labels are printed
 * as one XML text, the text is compressed, and AssemblePvxFile joins header, preview, packed
 * document and trailers; both builders end there. On reading, one ByteReader moves through the
 * chunks: LoadPvxDocument must run first, as it leaves the reader where the trailers begin, and
 * ReadPvxFile then takes labels from the document and trailers from the reader in step. A trailer
 * carries no label number, so order alone ties it to its label.
 */
#include "model/xml/pvx_file.h"

#include "model/label_limits.h"
#include "platform/squeezra/squeezra.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <string>

namespace pellanor {

namespace {

// Spelled out as characters so that sizeof gives 4, with no terminator written. ScanForDbTrailer
// builds the same four letters into a word of its own, so the two must change together.
constexpr char kTrailerMagic[4] = { 'A', 'B', 'C', 'D' };

// Folds ASCII capitals on both sides, so "jpeg" matches "JPEG". magic must have at least four
// characters.
bool MagicIs(const std::uint8_t (&bytes)[4], const char* magic)
{
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(bytes[i]);
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char want = (magic[i] >= 'A' && magic[i] <= 'Z') ? static_cast<char>(magic[i] - 'A' + 'a') : magic[i];
        if (lower != want)
            return false;
    }
    return true;
}

} // namespace

namespace {

// Labels are numbered from 1 without gaps, because ReadPvxFile stops at the first number it does
// not find.
std::string LabelDocumentText(std::span<const LabelXmlData> labels)
{
    XmlTextTree document;
    for (std::size_t i = 0; i < labels.size(); ++i)
        WriteLabelXml(document, static_cast<int>(i + 1), labels[i]);
    std::string text;
    document.Print(&text);
    return text;
}

bool PackLabelDocument(const std::string& text, std::vector<std::uint8_t>* packed)
{
    return LzmaCompress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), packed)
        == LZMA_RESULT_OK;
}

// labels must not be empty, since the header is taken from the first one; both builders check this
// beforehand.
std::vector<std::uint8_t> AssemblePvxFile(std::span<const LabelXmlData> labels,
    std::span<const std::uint8_t> previewJpeg, std::span<const std::uint8_t> packed)
{
    const PageAttribBlock& first = labels.front().page;
    ByteWriter out;
    out.WriteBytes("pvx", 3);
    out.WriteI32(TruncateTowardZero(first.LabelSizeWidth));
    out.WriteI32(TruncateTowardZero(first.LabelSizeHeight));
    out.WriteI32(first.DPI);
    // Pads up to the fixed offset where the preview starts: 3 + 4 + 4 + 4 = 15 bytes are written
    // so far, so 385 zeros follow.
    out.WriteZeros(kPvxHeaderSize - out.Size());

    out.WriteBytes("JPEG", 4);
    out.WriteU32(static_cast<std::uint32_t>(previewJpeg.size()));
    out.WriteBytes(previewJpeg);

    out.WriteBytes("XDAR", 4);
    out.WriteU32(static_cast<std::uint32_t>(packed.size()));
    out.WriteBytes(packed);

    // A label without connections still gets a trailer, with count 0; otherwise the next label's
    // trailer would be read as its own.
    for (const LabelXmlData& label : labels)
        WriteDbTrailer(out, label.connections);
    return out.TakeBytes();
}

// Whether text is the document kept came with, compared whole so that no
// change is ever lost.
bool IsKeptDocument(const KeptPvxChunks& kept, std::size_t labelCount, const std::string& text)
{
    return kept.labelCount == labelCount && kept.document == text;
}

} // namespace

PvxWriteResult BuildPvxFile(
    std::span<const LabelXmlData> labels, std::span<const std::uint8_t> previewJpeg, std::vector<std::uint8_t>* file)
{
    if (labels.empty())
        return PvxWriteResult::NoLabel;
    std::vector<std::uint8_t> packed;
    if (!PackLabelDocument(LabelDocumentText(labels), &packed))
        return PvxWriteResult::Failed;
    *file = AssemblePvxFile(labels, previewJpeg, packed);
    return PvxWriteResult::Ok;
}

PvxWriteResult BuildPvxFileBesidePreview(std::span<const LabelXmlData> labels,
    const std::function<std::vector<std::uint8_t>()>& makePreview, std::vector<std::uint8_t>* file,
    const KeptPvxChunks* kept, KeptLikely likely)
{
    if (labels.empty())
        return PvxWriteResult::NoLabel;
    // Where no thread can be had, the preview is made when it is asked for.
    const auto startPreview
        = [&makePreview] { return std::async(std::launch::async | std::launch::deferred, makePreview); };
    std::future<std::vector<std::uint8_t>> preview;
    if (!kept || likely == KeptLikely::Stale)
        preview = startPreview();
    const std::string text = LabelDocumentText(labels);
    // The connections are not part of the compared text. A change to them alone still reaches the
    // file, because the header and trailers are written anew from labels here too. If a preview
    // was already started on a thread, the future's destructor waits for it on return.
    if (kept && IsKeptDocument(*kept, labels.size(), text)) {
        *file = AssemblePvxFile(labels, kept->jpeg, kept->packed);
        return PvxWriteResult::Ok;
    }
    if (!preview.valid())
        preview = startPreview();
    std::vector<std::uint8_t> packed;
    const bool packedWell = PackLabelDocument(text, &packed);
    // Waits for the thread, or runs makePreview here if it was deferred. An exception thrown by
    // makePreview comes out at this call.
    const std::vector<std::uint8_t> previewJpeg = preview.get();
    if (!packedWell)
        return PvxWriteResult::Failed;
    *file = AssemblePvxFile(labels, previewJpeg, packed);
    return PvxWriteResult::Ok;
}

void WriteDbTrailer(ByteWriter& out, std::span<const DbConnectionRecord> connections)
{
    out.WriteBytes(kTrailerMagic, sizeof kTrailerMagic);
    out.WriteI32(static_cast<std::int32_t>(connections.size()));
    // Each record is taken by value, so clearing the handle does not touch the caller's
    // connections.
    for (DbConnectionRecord record : connections) {
        record.AdoHandle = 0;
        out.WriteRecord(record);
    }
}

bool ScanForDbTrailer(ByteReader& in)
{
    // The last four bytes read, as one word: the oldest in the high byte.
    constexpr std::uint32_t wanted = (std::uint32_t { 'A' } << 24) | (std::uint32_t { 'B' } << 16)
        | (std::uint32_t { 'C' } << 8) | std::uint32_t { 'D' };
    std::uint32_t last = 0;
    std::size_t seen = 0;
    std::uint8_t byte = 0;
    while (seen < 4 || last != wanted) {
        if (!in.ReadBytes(&byte, 1))
            return false;
        // Shifting drops the oldest byte, so a match may start at any offset without stepping
        // back: for "XABCD" the word is "XABC" after four bytes and "ABCD" after five.
        last = (last << 8) | byte;
        ++seen;
    }
    return true;
}

void ReadDbConnectionSection(ByteReader& in, std::vector<DbConnectionRecord>* connections)
{
    std::int32_t count = 0;
    if (!in.ReadI32(count) || count <= 0)
        return;
    // The count comes from the file and is not used to reserve memory; a count larger than the
    // data ends at the first record that cannot be read.
    for (std::int32_t i = 0; i < count; ++i) {
        DbConnectionRecord record;
        if (!in.ReadRecord(record))
            break;
        record.AdoHandle = 0;
        connections->push_back(record);
    }
}

XmlDoc LoadPvxDocument(ByteReader& in, KeptPvxChunks* kept)
{
    std::uint8_t magic[4] = {};
    if (!in.Seek(kPvxHeaderSize) || !in.ReadBytes(magic, sizeof magic))
        return 0;
    if (MagicIs(magic, "JPEG")) {
        std::uint32_t previewLength = 0;
        if (!in.ReadU32(previewLength) || !in.Skip(previewLength))
            return 0;
    }
    // The document chunk comes next, after the preview or after the four
    // bytes that were not one.
    if (!in.ReadBytes(magic, sizeof magic) || !MagicIs(magic, "XDAR"))
        return 0;
    std::uint32_t packedLength = 0;
    std::vector<std::uint8_t> packed;
    if (!in.ReadU32(packedLength) || !in.ReadBytes(packed, packedLength))
        return 0;
    // Unpacked straight into the string kept: a document is megabytes.
    std::string text;
    if (LzmaUncompress(packed, &text) != LZMA_RESULT_OK)
        return 0;
    const XmlDoc document = xml_load_buf(text.data(), text.size());
    // kept changes only once the document has parsed, so a failed load leaves it as it was. Its
    // jpeg and labelCount are not set here.
    if (kept && document) {
        kept->packed = std::move(packed);
        kept->document = std::move(text);
    }
    return document;
}

std::vector<LabelXmlData> ReadPvxFile(std::span<const std::uint8_t> file, const PageConfigValues* overrides)
{
    ByteReader in(file);
    const ScopedXmlDoc document { LoadPvxDocument(in) };
    if (!document.doc)
        return {};
    std::vector<LabelXmlData> labels;
    // One budget serves all labels, so the bounds hold for the whole file and not for each label.
    LabelFileBudget budget;
    for (int number = 1;; ++number) {
        LabelXmlData label;
        if (ReadLabelXml(document.doc, number, &label, overrides, {}, &budget) != 0)
            break;
        // A label whose trailer is not found is kept without connections. The scan has then
        // reached the end, so later labels get none either.
        if (ScanForDbTrailer(in))
            ReadDbConnectionSection(in, &label.connections);
        const bool cut = label.cut;
        labels.push_back(std::move(label));
        if (cut)
            break; // a label past the bounds: the file is not read further
    }
    return labels;
}

std::vector<std::uint8_t> ReadPvxPreview(std::span<const std::uint8_t> file)
{
    ByteReader in(file);
    char start[3] = {};
    char magic[4] = {};
    std::uint32_t length = 0;
    std::vector<std::uint8_t> jpeg;
    if (!in.ReadBytes(start, 3) || std::memcmp(start, "pvx", 3) != 0 || !in.Seek(kPvxHeaderSize)
        || !in.ReadBytes(magic, 4) || std::memcmp(magic, "JPEG", 4) != 0 || !in.ReadU32(length)
        || !in.ReadBytes(jpeg, length))
        return {};
    return jpeg;
}

// The format is named because a buffer has no file name from which Qt could tell it.
std::vector<std::uint8_t> EncodeJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG"))
        return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace pellanor
