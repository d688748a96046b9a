/*
 * Pins down the byte layout of a .pvx label file and how its writer and reader behave on good,
 * foreign and damaged bytes. The tests build a file in memory from two sample labels, then either
 * look at fixed offsets or patch bytes and read the result back. The layout they share is a
 * 400-byte header, a "JPEG" chunk, an "XDAR" chunk with the LZMA-packed XML, then an "ABCD"
 * trailer of connection records per label. Each chunk length shifts whatever follows, so offsets
 * after the preview are computed from the preview's size.
 */
#include "model/xml/pvx_file.h"

#include "common/text/wide_field.h"
#include "platform/squeezra/squeezra.h"
#include "tests/model/xml/label_fixtures.h"

#include <QFile>
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>

#include <cstring>
#include <string>

namespace {

using namespace pellanor;
using labelxml_test::SameBytes;
using Bytes = std::vector<std::uint8_t>;

// Copied with memcpy because the header fields are unaligned (3, 7, 11) and a cast pointer could
// not be read portably. Nothing is bounds-checked: the caller must know that at + 4 lies within
// bytes.
std::int32_t I32At(const Bytes& bytes, std::size_t at)
{
    std::int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Takes exactly length bytes, with no terminator looked for, so a chunk word compares against all
// four of its characters. The range must lie within bytes.
std::string TextAt(const Bytes& bytes, std::size_t at, std::size_t length)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), length);
}

// Two labels: the sample with two connections, and a plain one without.
std::vector<LabelXmlData> TwoPvxLabels()
{
    std::vector<LabelXmlData> labels;
    labels.push_back(labelxml_test::SampleLabel());
    // Both sizes have a fraction so that the header test can tell cutting off from rounding: 72.9
    // must give 72, where rounding would give 73.
    labels[0].page.LabelSizeWidth = 72.9f;
    labels[0].page.LabelSizeHeight = 40.2f;
    LabelXmlData second;
    second.page = CPage().Attrib();
    // Differs from the first label's width, so a header taken from the wrong label would show.
    second.page.LabelSizeWidth = 100.0f;
    second.components.push_back(labelxml_test::SampleBox());
    labels.push_back(std::move(second));
    return labels;
}

// Starts and ends with the JPEG markers but holds no decodable image: these tests only carry the
// preview as bytes. Its 11 bytes put "XDAR" at 408 + 11 = 419, the document length at 423 and the
// packed document at 427.
const Bytes kJpeg = { 0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 0xFF, 0xD9 };

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
// result. After a failure the test goes on with whatever is in file.
Bytes Build(const std::vector<LabelXmlData>& labels, const Bytes& jpeg = kJpeg)
{
    Bytes file;
    EXPECT_EQ(BuildPvxFile(labels, jpeg, &file), PvxWriteResult::Ok);
    return file;
}

// Walks the file front to back with offsets written out as numbers, not through the reader, so a
// mistake made alike in writer and reader cannot hide here.
TEST(PvxFile, HeaderPreviewDocumentAndTrailersLieWhereReadersLookForThem)
{
    const auto labels = TwoPvxLabels();
    const Bytes file = Build(labels);
    // Fatal, because the reads at fixed offsets up to 408 below have no bounds check of their own.
    ASSERT_GT(file.size(), 420u);
    EXPECT_EQ(TextAt(file, 0, 3), "pvx");
    EXPECT_EQ(I32At(file, 3), 72) << "72.9 mm is written as 72";
    EXPECT_EQ(I32At(file, 7), 40);
    EXPECT_EQ(I32At(file, 11), labels[0].page.DPI);
    // The three 32-bit fields after the 3-byte word end at 3 + 3 * 4 = 15; the rest of the header
    // up to 400 must be zero.
    for (std::size_t i = 15; i < 400; ++i)
        ASSERT_EQ(file[i], 0) << i;
    EXPECT_EQ(TextAt(file, 400, 4), "JPEG");
    // Goes through uint32_t so that a length with its top bit set does not sign-extend into a huge
    // size_t. The same is done for the document length.
    const std::size_t n = static_cast<std::uint32_t>(I32At(file, 404));
    ASSERT_EQ(n, kJpeg.size());
    EXPECT_TRUE(std::equal(kJpeg.begin(), kJpeg.end(), file.begin() + 408));
    EXPECT_EQ(TextAt(file, 408 + n, 4), "XDAR");
    const std::size_t m = static_cast<std::uint32_t>(I32At(file, 412 + n));
    Bytes text;
    ASSERT_EQ(LzmaUncompress(std::span(file).subspan(416 + n, m), &text), LZMA_RESULT_OK);
    const std::string document(text.begin(), text.end());
    EXPECT_NE(document.find("<Label1>"), std::string::npos);
    EXPECT_NE(document.find("<Label2>"), std::string::npos);
    EXPECT_EQ(document.back(), '\n') << "the text without a terminating zero";

    // One trailer per label in pane order; the second label has none.
    std::size_t at = 416 + n + m;
    EXPECT_EQ(TextAt(file, at, 4), "ABCD");
    ASSERT_EQ(I32At(file, at + 4), 2);
    DbConnectionRecord stored;
    std::memcpy(&stored, file.data() + at + 8, sizeof stored);
    EXPECT_EQ(stored.AdoHandle, 0);
    EXPECT_EQ(ReadWideField(stored.DbAlias), "Stock");
    // Eight bytes for the word and the count, then two whole records. The second label has no
    // connections but still gets a trailer with count 0, which keeps trailers and labels in step,
    // and the file ends right after it.
    at += 8 + 2 * sizeof(DbConnectionRecord);
    EXPECT_EQ(TextAt(file, at, 4), "ABCD");
    EXPECT_EQ(I32At(file, at + 4), 0);
    EXPECT_EQ(file.size(), at + 8);
    EXPECT_EQ(ReadPvxPreview(file), kJpeg);
}

TEST(PvxFile, TwoLabelsRoundTrip)
{
    auto labels = TwoPvxLabels();
    labels[0].connections[0].AdoHandle = 1234; // a run-time handle is never stored
    const auto back = ReadPvxFile(Build(labels));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(SameBytes(back[0].page, labels[0].page));
    EXPECT_EQ(back[0].pagePictures, labels[0].pagePictures);
    EXPECT_EQ(back[0].components.size(), labels[0].components.size());
    ASSERT_EQ(back[0].connections.size(), 2u);
    // The records are compared byte for byte, so the expected one must first lose the handle that
    // storing sets to 0.
    labels[0].connections[0].AdoHandle = 0;
    EXPECT_TRUE(SameBytes(back[0].connections[0], labels[0].connections[0]));
    EXPECT_TRUE(SameBytes(back[0].connections[1], labels[0].connections[1]));
    EXPECT_TRUE(back[1].connections.empty());
    ASSERT_EQ(back[1].components.size(), 1u);
    EXPECT_TRUE(SameBytes(std::get<BoxAttribBlock>(back[1].components[0].record),
        std::get<BoxAttribBlock>(labels[1].components[0].record)));
    // What was read writes again, and that reads back the same.
    EXPECT_EQ(Build(ReadPvxFile(Build(back))), Build(back));
}

// The file with its document chunk packed anew by the standard .lzma writer
// (unknown size, end marker) at preset, or as raw LZMA with only the five
// property bytes.
Bytes WithDocumentPackedBy(const Bytes& file, std::uint32_t preset, bool raw)
{
    // Finds the chunk from the size of kJpeg, so file must have been built with the default
    // preview. The check for "XDAR" reports any other layout.
    const std::size_t chunk = kPvxHeaderSize + 8 + kJpeg.size();
    EXPECT_EQ(TextAt(file, chunk, 4), "XDAR");
    const auto packedLength = static_cast<std::size_t>(I32At(file, chunk + 4));
    Bytes text;
    EXPECT_EQ(LzmaUncompress(std::span(file).subspan(chunk + 8, packedLength), &text), LZMA_RESULT_OK);

    lzma_options_lzma options;
    lzma_lzma_preset(&options, preset);
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
    // Half as much again plus 1024 bytes leaves room for poorly packed text, so that a single
    // lzma_code call with LZMA_FINISH can reach LZMA_STREAM_END.
    Bytes packed(text.size() + text.size() / 2 + 1024);
    stream.next_in = text.data();
    stream.avail_in = text.size();
    stream.next_out = packed.data();
    stream.avail_out = packed.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    // total_out is read before lzma_end releases the encoder; the unused tail of the buffer is
    // dropped.
    packed.resize(stream.total_out);
    lzma_end(&stream);
    // The .lzma header is 13 bytes: five of properties and eight of uncompressed size. Removing
    // bytes 5 to 12 leaves the properties directly followed by the packed data.
    if (raw)
        packed.erase(packed.begin() + 5, packed.begin() + 13);

    // Keeps everything up to and including the word "XDAR"; the old length after it is replaced.
    Bytes result(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(chunk + 4));
    const auto length = static_cast<std::uint32_t>(packed.size());
    // Writes the new length low byte first: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        result.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    result.insert(result.end(), packed.begin(), packed.end());
    // Carries the trailers over from behind the old chunk. They now start at another offset, so
    // the reader has to use the new length to find them.
    result.insert(result.end(), file.begin() + static_cast<std::ptrdiff_t>(chunk + 8 + packedLength), file.end());
    return result;
}

TEST(PvxFile, DocumentsPackedByOtherLzmaWritersRead)
{
    const auto labels = TwoPvxLabels();
    const Bytes own = Build(labels);
    // The reference has itself been through one read and write, as the foreign files will be, so
    // only the packing differs between the two sides.
    const Bytes expected = Build(ReadPvxFile(own));
    const struct {
        const char* name;
        std::uint32_t preset;
        bool raw;
    } writers[] = {
        { "preset 6", 6, false },
        { "preset 0", 0, false },
        { "preset 6 extreme", 6 | LZMA_PRESET_EXTREME, false },
        { "raw, preset 6", 6, true },
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const Bytes other = WithDocumentPackedBy(own, writer.preset, writer.raw);
        // Makes sure the repacking really changed the file; otherwise the case would only test the
        // program's own packing again.
        ASSERT_NE(other, own);
        const auto back = ReadPvxFile(other);
        ASSERT_EQ(back.size(), labels.size());
        EXPECT_EQ(back[0].connections.size(), 2u) << "the trailers after the chunk are found";
        EXPECT_TRUE(Build(back) == expected);
    }
}

// The document text of a file as its bytes hold it.
std::string DocumentOf(const Bytes& file)
{
    // Relies on the fixed layout: for a preview of n bytes the document length is at 412 + n and
    // the packed text at 416 + n. Use it only on files known to hold both chunks.
    const std::size_t n = static_cast<std::uint32_t>(I32At(file, 404));
    const std::size_t m = static_cast<std::uint32_t>(I32At(file, 412 + n));
    Bytes text;
    EXPECT_EQ(LzmaUncompress(std::span(file).subspan(416 + n, m), &text), LZMA_RESULT_OK);
    return std::string(text.begin(), text.end());
}

// Kept chunks are taken only for their own document: a kept document that
// differs in one character, or in its label count, is not, so no change can
// be lost.
TEST(PvxFile, KeptChunksAreTakenOnlyForTheirOwnDocument)
{
    const auto labels = TwoPvxLabels();
    const std::string text = DocumentOf(Build(labels));
    // Differs from kJpeg, so the preview found in a built file tells whether the kept chunks were
    // taken or a new preview was drawn.
    const Bytes drawn { 0xFF, 0xD8, 'n', 'e', 'w', 0xFF, 0xD9 };
    const auto makePreview = [&drawn] { return drawn; };
    const auto packed = [](std::string document) {
        Bytes bytes;
        EXPECT_EQ(
            LzmaCompress(std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), &bytes),
            LZMA_RESULT_OK);
        return bytes;
    };
    KeptPvxChunks kept;
    kept.jpeg = kJpeg;
    // Packs the same text that the labels produce, so a build from the kept chunks can be compared
    // byte for byte with a normal one.
    kept.packed = packed(text);
    kept.document = text;
    kept.labelCount = labels.size();

    Bytes file;
    // Whether the labels were edited only says when the preview starts.
    for (const KeptLikely likely : { KeptLikely::Holds, KeptLikely::Stale }) {
        ASSERT_EQ(BuildPvxFileBesidePreview(labels, makePreview, &file, &kept, likely), PvxWriteResult::Ok);
        EXPECT_EQ(ReadPvxPreview(file), kJpeg);
        EXPECT_TRUE(file == Build(labels)) << "the kept chunks, as the file had them";
    }

    KeptPvxChunks impostor = kept;
    // In "<Label2>" the digit is at index 6, so the opening tag becomes "<Label3>". With the
    // length unchanged, comparing sizes alone would not notice the difference.
    impostor.document[impostor.document.find("<Label2>") + 6] = '3'; // same length
    // Packed again so that the document and its packed form agree with each other; only the
    // comparison with the labels can reject the chunks.
    impostor.packed = packed(impostor.document);
    KeptPvxChunks lastCharacter = kept;
    // The text ends in a line feed, so this changes the very last byte and catches a comparison
    // that stops early.
    lastCharacter.document.back() = ' ';
    lastCharacter.packed = packed(lastCharacter.document);
    KeptPvxChunks fewerLabels = kept;
    // Document and packed bytes still match the labels here; the count of 1 against two labels
    // must be enough to refuse them.
    fewerLabels.labelCount = 1;
    for (const KeptPvxChunks* stale : { &impostor, &lastCharacter, &fewerLabels }) {
        for (const KeptLikely likely : { KeptLikely::Holds, KeptLikely::Stale }) {
            ASSERT_EQ(BuildPvxFileBesidePreview(labels, makePreview, &file, stale, likely), PvxWriteResult::Ok);
            // Refusing the kept chunks covers the preview as well: it is drawn anew, and the
            // document is the one of the labels, whatever the hint said.
            EXPECT_EQ(ReadPvxPreview(file), drawn);
            EXPECT_EQ(DocumentOf(file), text);
        }
    }
}

// The document kept at reading is the one the file's chunk holds.
TEST(PvxFile, ReadingKeepsTheDocumentOfTheFile)
{
    const Bytes file = Build(TwoPvxLabels());
    ByteReader in(file);
    KeptPvxChunks kept;
    const ScopedXmlDoc document { LoadPvxDocument(in, &kept) };
    ASSERT_TRUE(document.doc);
    EXPECT_EQ(kept.document, DocumentOf(file));
    // Unpacks the kept chunk too, since a later save may write it out unchanged: it has to stand
    // for the same text as the kept document.
    std::vector<std::uint8_t> unpacked;
    ASSERT_EQ(LzmaUncompress(kept.packed, &unpacked), LZMA_RESULT_OK);
    EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), kept.document);
}

TEST(PvxFile, NothingToSave)
{
    // Filled beforehand to show that a refused build leaves the caller's bytes as they were.
    Bytes file { 1, 2 };
    EXPECT_EQ(BuildPvxFile({}, kJpeg, &file), PvxWriteResult::NoLabel);
    EXPECT_EQ(file.size(), 2u);
}

// The label reader and the preview reader differ on purpose here: the same patched file gives both
// labels but no preview.
TEST(PvxFile, MagicWordsAreComparedWithoutCase)
{
    Bytes file = Build(TwoPvxLabels());
    std::memcpy(file.data() + 400, "jpeg", 4);
    std::memcpy(file.data() + 408 + kJpeg.size(), "xDaR", 4);
    EXPECT_EQ(ReadPvxFile(file).size(), 2u);
    EXPECT_TRUE(ReadPvxPreview(file).empty()) << "the open dialog wants the exact word";
}

TEST(PvxFile, AFileWithoutPreviewReadsNoLabel)
{
    // The document chunk straight at 400: the four bytes after it must be
    // "XDAR", so nothing is read.
    const Bytes full = Build(TwoPvxLabels());
    Bytes file(full.begin(), full.begin() + 400);
    // Skips the "JPEG" word, its length and the 11 preview bytes, so what stood at 419 now stands
    // at 400.
    file.insert(file.end(), full.begin() + 408 + kJpeg.size(), full.end());
    EXPECT_TRUE(ReadPvxFile(file).empty());
}

// Replaces the document chunk by the compressed form of text.
Bytes WithDocument(const std::string& text)
{
    // With an empty preview "XDAR" lies at 408 and its length at 412. Cutting at 412 keeps the
    // word and drops the old length, document and trailers; growing to 416 makes room for the new
    // length.
    Bytes file = Build(TwoPvxLabels(), {});
    Bytes packed;
    EXPECT_EQ(LzmaCompress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &packed),
        LZMA_RESULT_OK);
    file.resize(412);
    const std::uint32_t m = static_cast<std::uint32_t>(packed.size());
    file.resize(416);
    std::memcpy(file.data() + 412, &m, 4);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

TEST(PvxFile, DamagedFilesYieldNoLabelAndNoCrash)
{
    const Bytes good = Build(TwoPvxLabels());
    const std::size_t xdar = 408 + kJpeg.size();
    const std::uint32_t m = static_cast<std::uint32_t>(I32At(good, xdar + 4));
    const std::size_t chunkEnd = xdar + 8 + m;
    struct Case {
        const char* name;
        Bytes file;
    };
    std::vector<Case> cases;
    cases.push_back({ "empty", {} });
    // Ends inside the "JPEG" word, three bytes after the header.
    cases.push_back({ "short file", Bytes(good.begin(), good.begin() + 403) });
    cases.push_back({ "header only", Bytes(good.begin(), good.begin() + 400) });
    {
        Bytes file = good;
        // From 408 to the end there are size - 408 bytes; one more is the smallest length that no
        // longer fits.
        const std::uint32_t n = static_cast<std::uint32_t>(file.size() - 408 + 1);
        std::memcpy(file.data() + 404, &n, 4);
        cases.push_back({ "preview length past the end by one", file });
    }
    {
        // The trailers are cut off first. With them in place a length of m + 1 would still lie
        // inside the file and reach into the first trailer.
        Bytes file(good.begin(), good.begin() + chunkEnd);
        const std::uint32_t longer = m + 1;
        std::memcpy(file.data() + xdar + 4, &longer, 4);
        cases.push_back({ "document length past the end by one", file });
    }
    {
        Bytes file = good;
        // Leaves the 13 header bytes intact, so that it is the packed data, not the header, that
        // is refused.
        std::memset(file.data() + xdar + 8 + 13, 0x55, m - 13);
        cases.push_back({ "bad LZMA", file });
    }
    cases.push_back({ "cut LZMA", [&] {
                         Bytes file(good.begin(), good.begin() + chunkEnd);
                         // The length is shortened together with the file, so the chunk fits its
                         // bounds and it is the decoder that runs out of input.
                         const std::uint32_t shorter = m / 2;
                         std::memcpy(file.data() + xdar + 4, &shorter, 4);
                         file.resize(xdar + 8 + shorter);
                         return file;
                     }() });
    cases.push_back({ "unparsable XML", WithDocument("<Tovik><Pellanor><Label><Label1>") });
    cases.push_back({ "empty document text", WithDocument("") });
    cases.push_back({ "no label", WithDocument("<Tovik><Pellanor><Preview/></Pellanor></Tovik>") });
    {
        Bytes file = good;
        std::memcpy(file.data() + xdar, "XDAX", 4);
        cases.push_back({ "no XDAR", file });
    }
    cases.push_back({ "huge preview length", [&] {
                         Bytes file = good;
                         // As a signed number this is -16, and added to 408 in 32 bits it wraps to
                         // 392, back inside the file. A bounds check done in either way would let
                         // it through.
                         const std::uint32_t huge = 0xFFFFFFF0u;
                         std::memcpy(file.data() + 404, &huge, 4);
                         return file;
                     }() });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ReadPvxFile(c.file).empty());
    }
    // Shows that the cases fail through the damage done to them and not because the file they were
    // copied from was unreadable.
    EXPECT_EQ(ReadPvxFile(good).size(), 2u) << "the undamaged file reads";
}

TEST(PvxFile, TrailersAreFoundByScanningAndReadAsFarAsTheyGo)
{
    const auto labels = TwoPvxLabels();
    const Bytes good = Build(labels);
    const std::size_t xdar = 408 + kJpeg.size();
    const std::size_t chunkEnd = xdar + 8 + static_cast<std::uint32_t>(I32At(good, xdar + 4));

    // Junk before a trailer is skipped; "abcd" in lower case is not a trailer.
    Bytes junk(good.begin(), good.begin() + chunkEnd);
    // The last two characters, "AB", stand right before the real "ABCD", so a scan that skips too
    // far after a partial match would miss the trailer.
    for (char c : std::string("xxabcdAB"))
        junk.push_back(static_cast<std::uint8_t>(c));
    junk.insert(junk.end(), good.begin() + chunkEnd, good.end());
    auto read = ReadPvxFile(junk);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].connections.size(), 2u);

    // No trailers at all: the labels are read without connections.
    read = ReadPvxFile(Bytes(good.begin(), good.begin() + chunkEnd));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].connections.empty());

    // A count beyond the records present: the whole records are read.
    Bytes cut(good.begin(), good.begin() + chunkEnd + 8 + sizeof(DbConnectionRecord) + 100);
    read = ReadPvxFile(cut);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].connections.size(), 1u);
    EXPECT_TRUE(read[1].connections.empty());

    // A negative count reads none.
    Bytes negative = good;
    const std::int32_t minus = -7;
    // The count follows the four-byte word of the first trailer.
    std::memcpy(negative.data() + chunkEnd + 4, &minus, 4);
    read = ReadPvxFile(negative);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].connections.empty());
}

TEST(PvxFile, ReadsAFileOfAnotherWriter)
{
    // Written outside this program: LZMA with an unknown size and an end
    // marker, a document with only some of the fields, a picture without
    // its size field, a trailer with one all-zero connection.
    QFile file(QStringLiteral(LABELXML_CORPUS_DIR "/one_label.pvx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto labels = ReadPvxFile(Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(labels.size(), 1u);
    const LabelXmlData& label = labels[0];
    EXPECT_EQ(label.page.LabelSizeWidth, 72.0f);
    EXPECT_EQ(label.page.DPI, 203);
    EXPECT_EQ(label.pagePictures[PAGE_PICTURE_BACKGROUND], (Bytes { 1, 2, 3 }));
    // Here and for the component's picture below, the size equals the three bytes actually read.
    EXPECT_EQ(label.page.BackgroundImageSize, 3);
    ASSERT_EQ(label.components.size(), 3u);
    const auto& text = label.components[0];
    EXPECT_EQ(ReadWideField(std::get<TextAttribBlock>(text.record).Common.Name), "Text1");
    ASSERT_EQ(text.sources.size(), 1u);
    EXPECT_EQ(ReadWideField(text.sources[0].Get<SerialStruct>()->CurValue), "0001");
    EXPECT_EQ(ReadWideField(text.sources[0].Record().Prefix), "N");
    EXPECT_EQ(std::get<LineAttribBlock>(label.components[1].record).Right, 9.0f);
    EXPECT_EQ(label.components[2].image, (Bytes { 0, 1, 2 }));
    EXPECT_EQ(label.components[2].pictureSource.Size, 3);
    // The all-zero connection still counts as a record and is not dropped as empty.
    EXPECT_EQ(label.connections.size(), 1u);
}

// A file whose text has a kind-12 source without its bytes: the source is
// read, all zero (the fuzzer runs the same file under the sanitizers).
TEST(PvxFile, Kind12SourceWithoutBytesInAFile)
{
    QFile file(QStringLiteral(LABELXML_CORPUS_DIR "/kind12_without_bytes.pvx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto labels = ReadPvxFile(Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(labels[0].components.size(), 1u);
    const DataSourceList& sources = labels[0].components[0].sources;
    ASSERT_EQ(sources.size(), 1u);
    // Fatal, so that the bytes below are only judged as those of a kind-12 source.
    ASSERT_EQ(sources[0].Kind(), DSKIND_KIND12);
    const auto sub = sources[0].SubRecordBytes();
    EXPECT_TRUE(std::all_of(sub.begin(), sub.end(), [](std::byte b) { return b == std::byte { 0 }; }));
}

// Only the start marker and the size are compared, because JPEG is lossy and the pixels need not
// come back exactly. A null image gives an empty result rather than a broken file.
TEST(PvxPreview, JpegOfAnImage)
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(image);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const QImage decoded = QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPG");
    EXPECT_EQ(decoded.size(), image.size());
    EXPECT_TRUE(EncodeJpeg(QImage()).empty());
}

} // namespace
