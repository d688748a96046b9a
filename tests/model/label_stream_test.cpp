// The binary label stream and the binary label file: golden bytes, round
// trips, two-label files, old files, damaged files, atomic saves, messages.
#include "tests/model/model_test_support.h"

#include "common/text/wide_field.h"
#include "model/component_factory.h"
#include "model/component_records.h"
#include "model/label_drawing.h"
#include "model/label_file.h"
#include "model/label_limits.h"
#include "model/label_stream.h"
#include "model/ui_prompts.h"
#include "config/config_store.h"
#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"
#include "tests/support/csv_connection.h"
#include "tests/support/database_fixtures.h"
#include "tests/support/eventually.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>

namespace {

using namespace pellanor;
using namespace pellanor::elemiq;
using namespace model_test;

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes in the host's byte order; the golden bytes put the low byte first, so the two
// agree on a little-endian machine. The copy through memcpy lets a word start at an unaligned
// offset. The offset is not checked, so the caller must make sure that four bytes follow it.
std::uint32_t WordAt(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

// Overwrites four bytes in place and leaves the length alone, so offsets worked out from the
// undamaged stream stay valid after the change. The offset must leave room for a whole word.
void PutWord(Bytes& bytes, std::size_t offset, std::uint32_t word)
{
    std::memcpy(bytes.data() + offset, &word, 4);
}

Bytes StreamPngOf(int width, int height)
{
    return PngBytes(width, height);
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with known contents or check the size first.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fixture of its own, and so a fresh temporary directory that is removed with it.
// Messages meant for the user collect in prompts_.shown, which the tests compare and clear.
class StreamTest : public LabelFixture {
protected:
    // A label whose page already holds what reading takes from the settings.
    static std::unique_ptr<CLabelModel> NewLabel()
    {
        auto label = std::make_unique<CLabelModel>();
        // ConfiguredReadOptions makes the reader put the configured printer settings into the
        // page. Applying them here first means such a reading changes nothing, so a round trip can
        // be compared byte for byte.
        EditPage(*label, ApplyConfiguredPrinterSettings);
        return label;
    }

    // One component of every kind, the text and the barcode with a source of
    // every kind, a picture with an embedded image, and a connection.
    static void FillEveryKind(CLabelModel& label, const QString& csvPath)
    {
        // The text takes content from the barcode; the barcode's source naming
        // the text would close a cycle and stays unlinked.
        CComponentManager* text = label.AddText(1, 2);
        // The names are what the object sources refer to: the text's source asks for "B" and the
        // barcode's for "T". They are resolved by LinkObjectSources at the end of this method.
        text->SetName("T");
        DataSourceList textSources = EveryKindOfSource();
        // EveryKindOfSource lists the kinds in ascending order from kFirstDsKind, so a kind less
        // kFirstDsKind is its index in the list.
        WriteWideField(textSources[DSKIND_OBJECT - kFirstDsKind].Get<ObjectStruct>()->ObjectName, QStringLiteral("B"));
        SetSources(text, textSources);
        CComponentManager* barcode = label.AddBarcode(3, 4);
        barcode->SetName("B");
        barcode->PushAttrib();
        DataSourceList barcodeSources = EveryKindOfSource();
        WriteWideField(
            barcodeSources[DSKIND_OBJECT - kFirstDsKind].Get<ObjectStruct>()->ObjectName, QStringLiteral("T"));
        SetSources(barcode, barcodeSources);
        label.AddLine(5, 6);
        label.AddBox(7, 8);
        auto* ellipse = static_cast<CEllipseManager*>(label.AddEllipse(9, 10));
        ellipse->SetCircle(1);
        ellipse->PushAttrib();
        auto* picture = static_cast<CPictureManager*>(label.AddPicture(11, 12));
        // The image goes in first and the record is pushed after it. The stream test later expects
        // exactly these PNG bytes behind the picture's record.
        picture->SetImage(StreamPngOf(4, 3));
        picture->PushAttrib();
        // The RFID component is here to be left out: the stream holds no record for it, so the
        // seven components added come back as six.
        label.AddRfid(13, 14);
        DbConnectionRecord connection = NewDbConnectionRecord();
        // A text connection to the CSV file from WriteCsv, whose first line is a heading, hence
        // Hdr 1. The file must exist, because the round trip expects the connection to open
        // without a message.
        connection.DbType = DbKindText;
        WriteWideField(connection.DbAlias, QStringLiteral("items"));
        WriteWideField(connection.Source, csvPath);
        WriteWideField(connection.UsedTables, QStringLiteral(","));
        connection.Hdr = 1;
        label.AddConnection(connection);
        label.ClearSelection();
        // Linking waits until all components exist and have their names, since the text refers to
        // a barcode that is added after it. The text is linked first and wins; the barcode's link
        // back to it would then close the cycle.
        for (CComponentManager* m : label.Components())
            label.LinkObjectSources(m);
        label.RefreshContents();
    }

    QString WriteCsv()
    {
        const QString path = dir_.filePath(QStringLiteral("items.csv"));
        pellanor::testing::WriteFile(path, "Name\nbolt\n");
        return path;
    }

    // Deletes the directory and the files in it when the fixture is destroyed, so paths must not
    // be kept beyond one test.
    QTemporaryDir dir_;
};

// A section is a four-byte tag, a four-byte length and the record. The page record has 1664 bytes,
// so its section ends at 8 + 1664 = 1672. This is the start of the settings section as long as the
// page has no pictures; those are written in between and move everything after them.
constexpr std::size_t kPageSectionEnd = 8 + sizeof(PageAttribBlock);
// With a settings record of 3376 bytes this is 1672 + 8 + 3376 = 5056, the offset of the first
// component's tag in a label without page pictures.
constexpr std::size_t kSettingsSectionEnd = kPageSectionEnd + 8 + sizeof(PrintSettingsBlock);

// The fixed layout of a label without components: page section 1672 bytes, settings section 3384,
// then the connections tag and a count of 0 in 8 more, 5064 together. A changed struct size or tag
// shows here first, and would make existing files unreadable.
TEST_F(StreamTest, EmptyLabelGoldenBytes)
{
    auto label = NewLabel();
    EditPrintSettings(*label, [](PrintSettingsBlock& settings) { settings.copies = 3; });
    const Bytes bytes = BuildLabelStream(*label);
    ASSERT_EQ(bytes.size(), 5064u);
    // Tag 0x00020001 and length 0x0680 = 1664, low byte first.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes { 0x01, 0x00, 0x02, 0x00, 0x80, 0x06, 0x00, 0x00 }));
    EXPECT_EQ(std::memcmp(bytes.data() + 8, &label->PageAttrib(), sizeof(PageAttribBlock)), 0);
    // Tag 0x00023556 and length 0x0D30 = 3376, directly behind the page record.
    EXPECT_EQ(Bytes(bytes.begin() + kPageSectionEnd, bytes.begin() + kPageSectionEnd + 8),
        (Bytes { 0x56, 0x35, 0x02, 0x00, 0x30, 0x0D, 0x00, 0x00 }));
    EXPECT_EQ(std::memcmp(bytes.data() + kPageSectionEnd + 8, &label->PrintSettings(), sizeof(PrintSettingsBlock)), 0);
    // The connections section closes the stream: tag 0x00013579 and the count 0. It carries a
    // count where the other sections carry a length.
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes { 0x79, 0x35, 0x01, 0x00, 0, 0, 0, 0 }));

    auto read = std::make_unique<CLabelModel>();
    ByteReader in(bytes);
    const LabelReadResult result = ReadLabelStream(*read, in);
    EXPECT_EQ(result.result, 0);
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(read->ComponentCount(), 0);
    EXPECT_EQ(read->PrintSettings().copies, 3);
    // Writing the label that was read must give the same bytes, which also covers the fields that
    // are not checked one by one above.
    EXPECT_EQ(BuildLabelStream(*read), bytes);
}

// A text record is tag, length, attribute block, source count and the sources. Without sources
// that is 4 + 4 + 3552 + 4 = 3564 bytes, with the count at offset 3560.
TEST_F(StreamTest, TextWithoutSourcesGoldenBytes)
{
    auto label = NewLabel();
    auto* text = static_cast<CTextManager*>(label->AddText(2, 3));
    SetSources(text, {});
    ByteWriter out;
    SaveTextRecord(*text, out);
    const Bytes& bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 3564u);
    EXPECT_EQ(WordAt(bytes, 0), 0x20002u);
    EXPECT_EQ(WordAt(bytes, 4), 3552u);
    TextAttribBlock engine {};
    // The record must be the block as the engine holds it, byte for byte, so the comparison takes
    // a copy from the engine and not from the manager.
    ASSERT_TRUE(QVZ_GetTextAttrib(text->Component(), &engine));
    EXPECT_EQ(std::memcmp(bytes.data() + 8, &engine, sizeof engine), 0);
    EXPECT_EQ(WordAt(bytes, 3560), 0u);
}

// First walks the written bytes by hand, without the label reader, so that a mistake made alike in
// writer and reader is still noticed. Then it reads the stream back, compares the label and writes
// it again.
TEST_F(StreamTest, EveryKindAndEveryDataSourceKindRoundTrip)
{
    auto label = NewLabel();
    FillEveryKind(*label, WriteCsv());
    const Bytes first = BuildLabelStream(*label);

    // Walk the records: kinds in list order without RFID, every sub-record
    // length present, run-time words 0.
    ByteReader walk(first);
    // Jumps over the page and settings sections; the label has no page pictures, so the fixed
    // offset holds.
    ASSERT_TRUE(walk.Seek(kSettingsSectionEnd));
    std::vector<std::uint32_t> kinds;
    // Component records follow one another without a count, and the connections tag is what ends
    // them. If it were absent, ReadU32 would fail at the end of the bytes and the assertion would
    // end the test, so the loop cannot run on.
    for (;;) {
        std::uint32_t tag = 0;
        ASSERT_TRUE(walk.ReadU32(tag));
        if (tag == TAG_DB_CONNECTIONS)
            break;
        kinds.push_back(tag);
        std::uint32_t length = 0;
        ASSERT_TRUE(walk.ReadU32(length));
        // The length must be the one fixed for the kind, and the Skip after it depends on that:
        // one wrong length would put all later reads out of step.
        ASSERT_EQ(length, AttribRecordSize(static_cast<std::int32_t>(tag)));
        ASSERT_TRUE(walk.Skip(length));
        if (tag == KIND_TEXT || tag == KIND_CODEBAR) {
            std::uint32_t count = 0;
            ASSERT_TRUE(walk.ReadU32(count));
            // One source for each kind from kFirstDsKind to kLastDsKind, ten in all, which the
            // inner loop then meets in ascending order.
            ASSERT_EQ(count, 10u);
            for (std::int32_t kind = kFirstDsKind; kind <= kLastDsKind; ++kind) {
                DataSourceRecord record {};
                std::uint32_t recordLength = 0, subLength = 0;
                // A source is its record length, the record of 10300 bytes, the sub-record length
                // and the sub-record. Short-circuiting keeps the three reads in this order.
                ASSERT_TRUE(walk.ReadU32(recordLength) && walk.ReadRecord(record) && walk.ReadU32(subLength));
                EXPECT_EQ(recordLength, 10300u);
                EXPECT_EQ(record.DsKind, kind);
                EXPECT_EQ(subLength, SubRecordSize(kind)) << "kind " << kind;
                // KeyboardRef has a meaning only while the program runs, so the file must hold 0;
                // a leftover value would also make two savings of the same label differ.
                EXPECT_EQ(record.KeyboardRef, 0u);
                ASSERT_TRUE(walk.Skip(subLength));
            }
        } else if (tag == KIND_PICTURE) {
            std::uint32_t sourceLength = 0;
            PictureSourceBlock source {};
            std::int32_t imageLength = 0;
            // Behind the picture's attributes come the length of the source block, the block
            // itself and a signed image length, followed by the raw image bytes.
            ASSERT_TRUE(walk.ReadU32(sourceLength) && walk.ReadRecord(source) && walk.ReadI32(imageLength));
            // The block's run-time word is cleared in the file; the image itself follows as bytes
            // of its own.
            EXPECT_EQ(source.Data, 0u);
            EXPECT_EQ(imageLength, static_cast<std::int32_t>(StreamPngOf(4, 3).size()));
            ASSERT_TRUE(walk.Skip(static_cast<std::size_t>(imageLength)));
        }
    }
    EXPECT_EQ(kinds,
        (std::vector<std::uint32_t> { KIND_TEXT, KIND_CODEBAR, KIND_LINE, KIND_BOX, KIND_ELLIPSE, KIND_PICTURE }));
    // The connections tag has already been read by the loop, so the count comes next and the
    // records follow without lengths of their own.
    std::int32_t count = 0;
    DbConnectionRecord stored {};
    ASSERT_TRUE(walk.ReadI32(count) && walk.ReadRecord(stored));
    EXPECT_EQ(count, 1);
    // The handle belongs to a live connection and is written as 0, although the label being saved
    // was connected.
    EXPECT_EQ(stored.AdoHandle, 0);
    // Nothing may follow the last connection record; leftover bytes would be taken for the start
    // of another label.
    EXPECT_TRUE(walk.AtEnd());

    // Read it back: the same label, reconnected, and the same bytes again.
    auto read = std::make_unique<CLabelModel>();
    // With the configured options the reader also opens the connections, which the check on
    // AdoHandle further down relies on.
    ByteReader in(first);
    const LabelReadResult result = ReadLabelStream(*read, in, ConfiguredReadOptions());
    EXPECT_FALSE(result.damaged);
    ASSERT_EQ(read->ComponentCount(), 6);
    const DataSourceList& sources = read->Component(0)->GetDataSourceList();
    ASSERT_EQ(sources.size(), 10u);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i].Kind(), kFirstDsKind + static_cast<std::int32_t>(i));
        // The last byte of each sub-record carries its kind as a marker. If a sub-record were cut
        // short or shifted by even one byte, the marker would not come back.
        EXPECT_EQ(sources[i].SubRecordBytes().back(), std::byte(kFirstDsKind + i));
    }
    // The links are not stored but made again from the names while reading. The text depends on
    // the barcode, and the link that would close the cycle stays out here too.
    EXPECT_EQ(read->Component(0)->GetDependedList(), (ComponentManagerList { read->Component(1) }));
    EXPECT_TRUE(read->Component(1)->GetDependedList().empty());
    EXPECT_EQ(static_cast<CEllipseManager*>(read->Component(4))->GetCircle(), 1);
    EXPECT_EQ(static_cast<CPictureManager*>(read->Component(5))->Image(), StreamPngOf(4, 3));
    ASSERT_EQ(read->Connections().size(), 1u);
    EXPECT_NE(read->Connections()[0].AdoHandle, 0) << "reconnected";
    // A label just read must not count as changed, even though reading sets attributes and links
    // components.
    EXPECT_EQ(read->Modified(), 0);
    EXPECT_TRUE(prompts_.shown.isEmpty());
    // The label now has a live handle that differs from the stored 0, and the bytes must still be
    // the same, so the writer has to clear it again.
    const Bytes second = BuildLabelStream(*read);
    ASSERT_EQ(second.size(), first.size());
    // The sizes were asserted equal just before, which std::mismatch needs here because it gets no
    // end for the second range. It gives the offset of the first difference, far more useful than
    // a plain "not equal".
    const auto differs = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_EQ(differs.first, first.end()) << "first difference at " << (differs.first - first.begin());
}

// Two labels in one file are two streams back to back after a 16-byte preview header and the
// preview image. Nothing announces the number of labels: the reader finds the second one when it
// meets another page tag after the first label's connections.
TEST_F(StreamTest, TwoLabelFileStopsAtTheSecondLabel)
{
    auto first = NewLabel();
    first->AddText(1, 1);
    auto second = NewLabel();
    EditPage(*second, [](PageAttribBlock& page) {
        // The fractions show that the header cuts off and does not round: 50.9 becomes 50 and 30.2
        // becomes 30.
        page.LabelSizeWidth = 50.9f;
        page.LabelSizeHeight = 30.2f;
        CalcPageSize(page);
    });
    second->AddBox(2, 2);
    const Bytes file = BuildBinaryLabelFile({ first.get(), second.get() });

    ASSERT_EQ(std::memcmp(file.data(), "JPEG", 4), 0);
    // The header is "JPEG", the preview's length n, then a width and a height, four bytes each.
    // The image therefore starts at 16 and the first label stream at 16 + n.
    const std::uint32_t n = WordAt(file, 4);
    EXPECT_EQ(WordAt(file, 8), 50u) << "the last label's size, whole millimetres";
    EXPECT_EQ(WordAt(file, 12), 30u);
    QImage preview;
    ASSERT_TRUE(preview.loadFromData(file.data() + 16, static_cast<int>(n), "JPG"));
    // The first label keeps the default 72 x 76 mm. At one dot per millimetre the width is 72, a
    // gap of 10 and 50, and the height is that of the taller label, 76.
    EXPECT_EQ(preview.size(), QSize(72 + 10 + 50, 76)) << "each label's cell in whole millimetres";

    const std::size_t secondStart = 16 + n + BuildLabelStream(*first).size();
    ByteReader in(file);
    auto read1 = std::make_unique<CLabelModel>();
    const LabelReadResult r1 = ReadLabelStream(*read1, in);
    // Result 1 says that another label follows and 0 that the file is at its end. The first call
    // starts at the header, so it also has to step over the preview.
    EXPECT_EQ(r1.result, 1);
    // The reader must stop in front of the second page tag, not behind it, since the next call on
    // the same ByteReader begins with that tag.
    EXPECT_EQ(in.Position(), secondStart);
    EXPECT_EQ(WordAt(file, secondStart), TAG_PAGE);
    auto read2 = std::make_unique<CLabelModel>();
    const LabelReadResult r2 = ReadLabelStream(*read2, in);
    EXPECT_EQ(r2.result, 0);
    EXPECT_FALSE(r1.damaged || r2.damaged);
    EXPECT_EQ(read1->ComponentCount(), 1);
    EXPECT_EQ(read1->Component(0)->Kind(), KIND_TEXT);
    EXPECT_EQ(read2->ComponentCount(), 1);
    EXPECT_EQ(read2->Component(0)->Kind(), KIND_BOX);

    // The same through the file functions.
    const QString path = dir_.filePath(QStringLiteral("two.PVB"));
    ASSERT_TRUE(WriteBinaryContainer({ first.get(), second.get() }, path));
    OpenedLabelFile opened = OpenLabelFile(path);
    ASSERT_EQ(opened.labels.size(), 2u);
    EXPECT_FALSE(opened.damaged);
    EXPECT_FALSE(opened.printTemplate);
    // The label from the file must write the same stream as the label that was saved, wherever it
    // stood in the file.
    EXPECT_EQ(BuildLabelStream(*opened.labels[1]), BuildLabelStream(*second));
}

// Heights run 40, 50, 60, 70, 80 and 90 mm. Five labels are shown, so the height is 80; a result
// of 90 would mean that the sixth was still measured.
TEST_F(StreamTest, PreviewShowsAtMostFiveLabels)
{
    std::vector<std::unique_ptr<CLabelModel>> owned;
    std::vector<CLabelModel*> labels;
    for (int i = 0; i < 6; ++i) {
        owned.push_back(NewLabel());
        EditPage(*owned.back(), [i](PageAttribBlock& page) {
            page.LabelSizeHeight = 40.0f + float(i) * 10.0f;
            CalcPageSize(page);
        });
        labels.push_back(owned.back().get());
    }
    // The sixth label (the highest) is not shown.
    EXPECT_EQ(RenderPreview(labels, 1).size(), QSize(5 * 72 + 4 * kPreviewGap, 80));
    // Twice the dots per millimetre doubles the labels, 72 to 144 and 80 to 160, but the gap
    // between them stays a fixed number of pixels.
    EXPECT_EQ(RenderPreview(labels, 2).size(), QSize(5 * 144 + 4 * kPreviewGap, 160));
    EXPECT_TRUE(RenderPreview({}, 1).isNull());
}

// The preview shows each label's fixed image, side by side from the left,
// the rest white; labels of different sizes and a width that leaves the
// second label off a whole word of pixels.
TEST_F(StreamTest, PreviewShowsEachLabelsFixedImageInItsPlace)
{
    auto first = NewLabel();
    EditPage(*first, [](PageAttribBlock& page) {
        page.LabelSizeWidth = 33.0f;
        page.LabelSizeHeight = 20.0f;
        CalcPageSize(page);
    });
    first->AddText(1, 2);
    first->AddEllipse(5, 5);
    auto second = NewLabel();
    EditPage(*second, [](PageAttribBlock& page) {
        page.LabelSizeWidth = 25.0f;
        page.LabelSizeHeight = 30.0f;
        CalcPageSize(page);
    });
    second->AddBox(1, 1);
    second->AddText(3, 12);
    // At 3 dots per millimetre the first label is 33 * 3 = 99 pixels wide, so with a gap of 10 the
    // second starts at the odd column 109. Copying pixels in pairs or larger groups would go wrong
    // there.
    const int dpm = 3;
    const QImage preview = RenderPreview({ first.get(), second.get() }, dpm);
    const QImage images[] = { RenderFixedImage(*first, dpm), RenderFixedImage(*second, dpm) };
    ASSERT_EQ(preview.size(), QSize(images[0].width() + kPreviewGap + images[1].width(), images[1].height()));
    // The expected picture is put together here with QPainter from the two single images. The area
    // below the shorter first label, 60 of 90 rows, must stay white.
    QImage expected(preview.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.drawImage(0, 0, images[0]);
    painter.drawImage(images[0].width() + kPreviewGap, 0, images[1]);
    painter.end();
    // QImage compares equal only for the same format, so the preview is converted before the
    // pixels are compared.
    EXPECT_EQ(preview.convertToFormat(QImage::Format_RGB32), expected);
}

// Each label of the preview is one label cell in whole millimetres times
// the dots per millimetre; a sheet of several cells designed as one picture
// is shown whole.
TEST_F(StreamTest, PreviewSizeFollowsTheLabelCellInWholeMillimetres)
{
    // The fields after the height have defaults, so a case can name just a size and gets one cell
    // without margins.
    struct Page {
        float width, height;
        float left = 0, top = 0;
        int rows = 1, cols = 1;
        int multiLabel = 0;
    };
    struct Case {
        const char* what;
        std::vector<Page> pages;
        int dotsPerMm;
        QSize size;
    };
    // The margin comes off before the fraction is cut: 72 - 2.5 = 69.5 gives 69, times 8 dots is
    // 552, and 76 - 1.25 = 74.75 gives 74 and 592. A 2 x 2 sheet of 60 x 40 mm is shown as one
    // cell of 30 x 20 unless multiLabel is set. Cutting comes before multiplying: 60.9 mm at 8
    // dots is 480, not 487.
    const Case cases[] = {
        { "margins left 2.5 and top 1.25", { { 72, 76, 2.5f, 1.25f } }, 8, QSize(552, 592) },
        { "a cell of 50.5 x 30.25 mm", { { 72, 76 }, { 50.5f, 30.25f } }, 1, QSize(72 + kPreviewGap + 50, 76) },
        { "2 x 2 sheet of single cells", { { 60, 40, 0, 0, 2, 2, 0 } }, 1, QSize(30, 20) },
        { "2 x 2 sheet designed whole", { { 60, 40, 0, 0, 2, 2, 1 } }, 1, QSize(60, 40) },
        { "one cell with the whole-sheet flag", { { 72, 76, 2.5f, 0, 1, 1, 1 } }, 1, QSize(69, 76) },
        { "2 x 2 sheet designed whole, 8 dots", { { 60.9f, 40.5f, 0, 0, 2, 2, 1 } }, 8, QSize(480, 320) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<CLabelModel>> owned;
        std::vector<CLabelModel*> labels;
        for (const Page& p : c.pages) {
            owned.push_back(NewLabel());
            PageAttribBlock page = owned.back()->PageAttrib();
            page.LabelSizeWidth = p.width;
            page.LabelSizeHeight = p.height;
            page.LeftDis = p.left;
            page.TopDis = p.top;
            page.Rows = p.rows;
            page.Cols = p.cols;
            page.MultiLabel = p.multiLabel;
            // The sheet, margins, rows and columns must all be set before this call, as it works
            // out the size of a cell from them.
            CalcPageSize(page);
            owned.back()->SetPageAttrib(page);
            labels.push_back(owned.back().get());
        }
        EXPECT_EQ(RenderPreview(labels, c.dotsPerMm).size(), c.size);
    }
}

TEST_F(StreamTest, TextRecordThroughLoadFromFile)
{
    auto label = NewLabel();
    CComponentManager* text = label->AddText(4, 5);
    text->SetName("loaded");
    SetSources(text, { ScreenSource("x"), DataSource(DSKIND_SERIAL) });
    ByteWriter out;
    SaveComponentRecord(*text, out);
    ByteReader in(out.Bytes());
    // SaveComponentRecord writes the kind tag in front, but LoadFromFile starts at the length:
    // whoever reads the tag uses it to choose the component, so it is already consumed by then.
    ASSERT_TRUE(in.Skip(4)); // the kind tag
    // The target starts at another position and without the name, so the values checked below can
    // only come from the record.
    CComponentManager* target = label->AddText(0, 0);
    target->LoadFromFile(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(QVZ_GetComponentName(target->Component()), QStringLiteral("loaded"));
    EXPECT_FLOAT_EQ(target->GetLeft(), 4.0f);
    ASSERT_EQ(target->GetDataSourceList().size(), 2u);
    EXPECT_EQ(target->GetDataSourceList()[1].Kind(), DSKIND_SERIAL);
}

TEST_F(StreamTest, SingleLabelFileWithoutPreview)
{
    auto label = NewLabel();
    label->AddEllipse(1, 1);
    const QString path = dir_.filePath(QStringLiteral("one.pwb"));
    ASSERT_EQ(SaveLabelFile(*label, path), 0);
    const QByteArray bytes = FileBytes(path);
    ASSERT_GE(bytes.size(), 4);
    // Without a preview the file starts directly with the page tag, so a reader can tell the two
    // forms apart by the first four bytes.
    EXPECT_EQ(bytes.left(4), QByteArray("\x01\x00\x02\x00", 4));
    OpenedLabelFile opened = OpenLabelFile(path);
    ASSERT_EQ(opened.labels.size(), 1u);
    // The extension decides this: the same kind of content saved as .PVB in the test above is
    // opened with printTemplate false.
    EXPECT_TRUE(opened.printTemplate);
    EXPECT_FALSE(opened.damaged);
    EXPECT_EQ(opened.labels[0]->ComponentCount(), 1);
    EXPECT_TRUE(prompts_.shown.isEmpty());
}

// Older files have no length and no sub-record for keyboard and kind-12 sources. The reader has to
// notice that from the word that follows, because nothing else in the file marks the older form.
TEST_F(StreamTest, OldFilesWithoutTheKeyboardSubRecord)
{
    auto label = NewLabel();
    CComponentManager* text = label->AddText(0, 0);
    DataSource keyboard(DSKIND_KEYBOARD);
    WriteWideField(keyboard.Get<KeyboardStruct>()->Content, QStringLiteral("typed"));
    SetSources(text, { keyboard, DataSource(DSKIND_KIND12), ScreenSource("after") });
    Bytes bytes = BuildLabelStream(*label);
    // The keyboard and kind-12 sources as older files hold them: no length, no sub-record.
    const std::size_t keyboardSub = kSettingsSectionEnd + 4 + 4 + sizeof(TextAttribBlock) + 4 + 4 + 10300;
    ASSERT_EQ(WordAt(bytes, keyboardSub), 2304u);
    const std::size_t kind12Sub = keyboardSub + 4 + 2304 + 4 + 10300;
    ASSERT_EQ(WordAt(bytes, kind12Sub), 1860u);
    // The later sub-record is cut out first. Removing the keyboard's 2308 bytes before it would
    // move kind12Sub and cut the wrong bytes.
    bytes.erase(bytes.begin() + kind12Sub, bytes.begin() + kind12Sub + 4 + 1860);
    bytes.erase(bytes.begin() + keyboardSub, bytes.begin() + keyboardSub + 4 + 2304);

    auto read = std::make_unique<CLabelModel>();
    ByteReader in(bytes);
    EXPECT_FALSE(ReadLabelStream(*read, in).damaged);
    ASSERT_EQ(read->ComponentCount(), 1);
    const DataSourceList& sources = read->Component(0)->GetDataSourceList();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].Kind(), DSKIND_KEYBOARD);
    EXPECT_EQ(sources[1].Kind(), DSKIND_KIND12);
    // The third source shows that the reader found its place again: a sub-record wrongly expected
    // or skipped before it would spoil this text.
    EXPECT_EQ(ReadWideField(sources[2].Get<ScreenStruct>()->String), QStringLiteral("after"));
    // The text typed for the keyboard source went with its sub-record, so the content comes from
    // the screen source alone.
    EXPECT_EQ(Content(read->Component(0)), QStringLiteral("after"));
}

// A sample label and the offsets where its sections and records end.
struct Sample {
    Bytes bytes;
    // Offsets at which the stream may be cut without losing part of a section or record. The
    // truncation test allows up to three stray bytes after each.
    std::set<std::size_t> ends;
    // Offsets of the kind tags. The length word is at 4 and the attribute block at 8 from there.
    std::size_t boxRecord = 0;
    std::size_t pictureRecord = 0;
    std::size_t textRecord = 0;
};

// Builds a page, a text with one screen source, a box, a picture with an image, and no
// connections. The stream therefore ends with the connections tag and a zero count, which the
// damage tests use as its last word.
Sample MakeSample()
{
    auto label = std::make_unique<CLabelModel>();
    EditPage(*label, ApplyConfiguredPrinterSettings);
    CComponentManager* text = label->AddText(1, 1);
    SetSources(text, { ScreenSource("x") });
    label->AddBox(2, 2);
    auto* picture = static_cast<CPictureManager*>(label->AddPicture(3, 3));
    picture->SetImage(StreamPngOf(2, 2));
    picture->PushAttrib();
    Sample sample;
    sample.bytes = BuildLabelStream(*label);
    std::size_t offset = kSettingsSectionEnd;
    sample.ends = { kPageSectionEnd, kSettingsSectionEnd };
    // Must name the components in the order they were added and have one entry for each, because
    // the loop below indexes it with the component's number.
    std::size_t* starts[] = { &sample.textRecord, &sample.boxRecord, &sample.pictureRecord };
    for (int i = 0; i < label->ComponentCount(); ++i) {
        // Each record is written once more on its own just to learn its size. Added to the running
        // offset, that gives the places in the whole stream without repeating the layout here.
        ByteWriter record;
        SaveComponentRecord(*label->Component(i), record);
        *starts[i] = offset;
        offset += record.Size();
        sample.ends.insert(offset);
    }
    sample.ends.insert(sample.bytes.size());
    return sample;
}

// A cut inside a section or record is damage; one at a section's end, or
// up to three bytes into the next tag (stray bytes, too few for a tag, end
// the stream as a whole), is not.
TEST_F(StreamTest, EveryTruncationPointIsReadSafelyAndReported)
{
    // Cuts the sample at each length from 0 to one byte short of the whole. Whatever the cut, one
    // label comes back with what could be read.
    const Sample sample = MakeSample();
    for (std::size_t length = 0; length < sample.bytes.size(); ++length) {
        const Bytes cut(sample.bytes.begin(), sample.bytes.begin() + length);
        OpenedLabelFile opened = ReadBinaryLabelFile(cut);
        ASSERT_EQ(opened.labels.size(), 1u);
        ASSERT_LE(opened.labels[0]->ComponentCount(), 3);
        // At 1672 the page section ends, so cuts at 1672 to 1675 leave at most three bytes of the
        // next tag and count as whole. At 1676 the tag is complete but its length is missing,
        // which is damage. Cuts before 1672 are damage too, the empty file included.
        const bool withinATag = std::any_of(sample.ends.begin(), sample.ends.end(),
            [length](std::size_t end) { return end <= length && length < end + 4; });
        ASSERT_EQ(opened.damaged, !withinATag) << "cut at " << length;
    }
}

TEST_F(StreamTest, WrongLengthsAndHugeCounts)
{
    const Sample sample = MakeSample();
    // Behind the text's tag, length and block. The first source's record length follows at +4, its
    // record at +8 and its sub-record length at +8 + 10300.
    const std::size_t sourceCount = sample.textRecord + 8 + sizeof(TextAttribBlock);
    const std::size_t imageLength
        = sample.pictureRecord + 8 + sizeof(PictureAttribBlock) + 4 + sizeof(PictureSourceBlock);
    // The sample has no connections, so the count is the last word of the stream.
    const std::size_t connectionCount = sample.bytes.size() - 4;
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t word;
        int components; // read before the damage stopped the file
        bool damaged;
    };
    // A component is added before its record is checked, so a damaged box still counts as the
    // second component. A source count of 2 makes the reader take the box's tag for a record
    // length, which does not fit. Huge counts must fail on the bytes that remain, not after
    // reserving memory for them. A negative connection count is read as none and is no damage.
    const Case cases[] = {
        { "box length 4979", sample.boxRecord + 4, 4979, 2, true },
        { "text length", sample.textRecord + 4, 3551, 1, true },
        { "huge source count", sourceCount, 0xFFFFFFFFu, 1, true },
        { "source count one too many", sourceCount, 2, 1, true },
        { "data-source record length", sourceCount + 4, 10299, 1, true },
        { "sub-record length", sourceCount + 4 + 4 + 10300, 5671, 1, true },
        { "huge image length", imageLength, 0x7FFFFFFFu, 3, true },
        { "negative image length", imageLength, 0xFFFFFFF0u, 3, true },
        { "huge connection count", connectionCount, 0x7FFFFFFFu, 3, true },
        { "negative connection count", connectionCount, 0x80000000u, 3, false },
        // Unknown words are skipped four bytes at a time, as old readers do.
        { "unknown word for the box", sample.boxRecord, 0x00020008, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = sample.bytes;
        // Each case changes one word in a fresh copy, so the cases do not build on one another's
        // damage.
        PutWord(bytes, c.offset, c.word);
        OpenedLabelFile opened = ReadBinaryLabelFile(bytes);
        ASSERT_EQ(opened.labels.size(), 1u);
        EXPECT_EQ(opened.labels[0]->ComponentCount(), c.components);
        EXPECT_EQ(opened.damaged, c.damaged);
        EXPECT_TRUE(opened.labels[0]->Connections().empty());
    }

    // A preview that announces more bytes than the file holds.
    Bytes previewed(16 + sample.bytes.size(), 0);
    // The announced length reaches far past the end, so the label stream behind the header cannot
    // be located. One label without components is still returned, marked as damaged.
    std::memcpy(previewed.data(), "JPEG", 4);
    PutWord(previewed, 4, 0x7FFFFFFFu);
    std::copy(sample.bytes.begin(), sample.bytes.end(), previewed.begin() + 16);
    OpenedLabelFile opened = ReadBinaryLabelFile(previewed);
    EXPECT_TRUE(opened.damaged);
    EXPECT_EQ(opened.labels[0]->ComponentCount(), 0);
}

// A stream may not hold more components than a label may: reading stops
// at the bound, keeps what it read and says the file is damaged.
TEST_F(StreamTest, ComponentsPastTheLabelBoundEndTheReading)
{
    auto label = NewLabel();
    label->AddLine(1, 1);
    // The connections section that ends this stream serves as the tail of the built ones, and its
    // one line record is the pattern that is repeated.
    const Bytes one = BuildLabelStream(*label);
    const std::size_t lineRecord = 8 + sizeof(LineAttribBlock);
    ASSERT_EQ(WordAt(one, kSettingsSectionEnd), std::uint32_t(KIND_LINE));
    // Exactly the bound must be read in full and count as undamaged; one line more is the smallest
    // stream that has to be refused.
    for (const std::size_t lines : { kMaxFileComponents, kMaxFileComponents + 1 }) {
        SCOPED_TRACE(lines);
        // Put together from bytes: page and settings sections, the line record as often as wanted,
        // then the connections section. This way the stream can hold more components than a label
        // accepts.
        Bytes bytes(one.begin(), one.begin() + kSettingsSectionEnd);
        for (std::size_t i = 0; i < lines; ++i)
            bytes.insert(
                bytes.end(), one.begin() + kSettingsSectionEnd, one.begin() + kSettingsSectionEnd + lineRecord);
        bytes.insert(bytes.end(), one.begin() + kSettingsSectionEnd + lineRecord, one.end());
        const OpenedLabelFile opened = ReadBinaryLabelFile(bytes);
        ASSERT_EQ(opened.labels.size(), 1u);
        EXPECT_EQ(opened.labels[0]->ComponentCount(), static_cast<int>(kMaxFileComponents));
        EXPECT_EQ(opened.damaged, lines > kMaxFileComponents);
    }
}

TEST_F(StreamTest, PagePictures)
{
    auto label = NewLabel();
    PageAttribBlock page = label->PageAttrib();
    const Bytes background = StreamPngOf(3, 3);
    const Bytes lace = StreamPngOf(1, 5);
    page.HaveBackgroundImage = 1;
    page.BackgroundImageSize = static_cast<std::int32_t>(background.size());
    label->SetPageImage(PAGE_IMAGE_BACKGROUND, background);
    // The three flags cover the writer's cases: a flag of 1 with a picture is written, a flag of 2
    // is not, even though a picture is set, and a flag of 1 without a picture is cleared in the
    // written record.
    page.HaveLeftLace = 2; // no picture is written for a flag other than 1
    page.LeftLaceSize = 5;
    label->SetPageImage(PAGE_IMAGE_LEFT_LACE, lace);
    page.HaveRightLace = 1; // flag and size without a picture (a damaged file)
    page.RightLaceSize = 7;
    label->SetPageAttrib(page);
    EditPrintSettings(*label, [](PrintSettingsBlock& settings) { settings.copies = 9; });
    const Bytes bytes = BuildLabelStream(*label);
    // Just the background adds to the 5064 bytes of an empty label: its index word, its length
    // word and the image.
    ASSERT_EQ(bytes.size(), 5064u + 8 + background.size());
    // Pictures start where the settings section would otherwise be, each with its index first; the
    // background has index 0.
    EXPECT_EQ(WordAt(bytes, kPageSectionEnd), 0u);
    EXPECT_EQ(WordAt(bytes, kPageSectionEnd + 4), background.size());

    auto read = std::make_unique<CLabelModel>();
    ByteReader in(bytes);
    EXPECT_FALSE(ReadLabelStream(*read, in).damaged);
    EXPECT_EQ(read->PageImages()[PAGE_IMAGE_BACKGROUND], background);
    EXPECT_TRUE(read->PageImages()[PAGE_IMAGE_LEFT_LACE].empty());
    EXPECT_EQ(read->PageAttrib().HaveRightLace, 0) << "written with the flag cleared, so it stays readable";
    EXPECT_EQ(read->PrintSettings().copies, 9);

    // A picture whose index is wrong: the page ends there and the sections after it are still read.
    Bytes wrongIndex = bytes;
    // Index 2 does not belong to the background that the page announces, so no picture is taken.
    // The settings are still found because unknown words are passed over until the next tag.
    PutWord(wrongIndex, kPageSectionEnd, 2);
    auto read2 = std::make_unique<CLabelModel>();
    ByteReader in2(wrongIndex);
    ReadLabelStream(*read2, in2);
    EXPECT_TRUE(read2->PageImages()[PAGE_IMAGE_BACKGROUND].empty());
    EXPECT_EQ(read2->PrintSettings().copies, 9);
    // A picture whose length differs from the record's size is taken at its own length.
    Bytes shorter = bytes;
    // The size field lies inside the page record, behind the section's tag and length, hence the
    // 8. The picture's own length word stays right and wins, and the field is corrected to it on
    // reading.
    PutWord(shorter, 8 + offsetof(PageAttribBlock, BackgroundImageSize), 3);
    auto read3 = std::make_unique<CLabelModel>();
    ByteReader in3(shorter);
    EXPECT_FALSE(ReadLabelStream(*read3, in3).damaged);
    EXPECT_EQ(read3->PageImages()[PAGE_IMAGE_BACKGROUND], background);
    EXPECT_EQ(read3->PageAttrib().BackgroundImageSize, static_cast<std::int32_t>(background.size()));
    EXPECT_EQ(read3->PrintSettings().copies, 9);
}

TEST_F(StreamTest, ConfiguredPrinterSettingsAndPaperClamps)
{
    const QString settings = dir_.filePath(QStringLiteral("Pellanor.xml"));
    // The configuration is shared by the whole process. It is opened on a file in the temporary
    // directory and closed at the end of the test, so that later tests do not see these values.
    Cfg_Open(QStringLiteral("tester"), settings);
    Cfg_SetSpeed(5);
    struct Case {
        int configured;
        float cell;
        float expected;
    };
    // The configured paper size holds from the cell's size up to 3000, both included; otherwise
    // the label size of 120 takes its place. So 72 is too small for a cell of 100, 3001 is too
    // large, 100 just fits, and 80 is enough for a cell of 60.
    const Case cases[] = { { 72, 100.0f, 120.0f }, { 3000, 100.0f, 3000.0f }, { 3001, 100.0f, 120.0f },
        { 100, 100.0f, 100.0f }, { 80, 60.0f, 80.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        Cfg_SetPageWidthPI(c.configured);
        Cfg_SetPageHeightPI(c.configured);
        auto label = std::make_unique<CLabelModel>();
        EditPage(*label, [&](PageAttribBlock& page) {
            page.PageSizeWidth = c.cell;
            page.PageSizeHeight = c.cell;
            page.LabelSizeWidth = 120.0f;
            page.LabelSizeHeight = 120.0f;
            // Speed 1 is there to be replaced by the configured 5, while the 300 DPI are kept and
            // give 12 dots per millimetre.
            page.Speed = 1;
            page.DPI = 300;
        });
        const Bytes bytes = BuildLabelStream(*label);
        auto read = std::make_unique<CLabelModel>();
        ByteReader in(bytes);
        ReadLabelStream(*read, in, ConfiguredReadOptions());
        EXPECT_EQ(read->PageAttrib().PageSizeWidthPI, c.expected);
        EXPECT_EQ(read->PageAttrib().PageSizeHeightPI, c.expected);
        EXPECT_EQ(read->PageAttrib().Speed, 5);
        EXPECT_EQ(read->DotsPerMm(), 12);
    }
    const QString path = dir_.filePath(QStringLiteral("last.pvb"));
    auto label = NewLabel();
    ASSERT_EQ(SaveLabelFile(*label, path), 0);
    // Opening the file, not saving it, is what this part is about: it must put the path on the
    // list of last opened files.
    OpenLabelFile(path);
    QStringList last;
    EXPECT_EQ(Cfg_GetLastOpenFile(&last), 1);
    EXPECT_EQ(last, QStringList { path });
    Cfg_Close();
}

// An Access source may be a bare path or a connection string with the path behind DBQ=. Looking
// for the whole string as a file would report a database as missing although it is there.
TEST_F(StreamTest, AccessFileKeptWithItsUserIsLookedForByItsPath)
{
    const QString existing = dir_.filePath(QStringLiteral("stock.mdb"));
    {
        // Opening for writing creates an empty file. That is enough, since ParseLabelFile looks
        // whether the file exists and does not connect.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        QString source;
        int missing;
    } cases[] = {
        { QStringLiteral("DRIVER={MDBTools};DBQ=%1;UID=me").arg(existing), 0 },
        { QStringLiteral("DRIVER={MDBTools};DBQ=%1;UID=me").arg(dir_.filePath(QStringLiteral("gone.mdb"))), 1 },
        { existing, 0 },
    };
    for (const auto& c : cases) {
        auto label = NewLabel();
        DbConnectionRecord connection = NewDbConnectionRecord();
        connection.DbType = DbKindAccess;
        WriteWideField(connection.Source, c.source);
        label->SetConnections({ connection });
        const QString path = dir_.filePath(QStringLiteral("access.PVB"));
        ASSERT_EQ(SaveLabelFile(*label, path), 0);
        EXPECT_EQ(ParseLabelFile(path).missingDatabases, c.missing) << c.source.toStdString();
    }
}

TEST_F(StreamTest, MissingDatabaseFileIsReportedAndKept)
{
    auto label = NewLabel();
    DbConnectionRecord connection = NewDbConnectionRecord();
    connection.DbType = DbKindText;
    WriteWideField(connection.Source, dir_.filePath(QStringLiteral("gone.csv")));
    WriteWideField(connection.DbAlias, QStringLiteral("first"));
    DbConnectionRecord second = connection;
    WriteWideField(second.DbAlias, QStringLiteral("second"));
    // Both connections name the same absent file under different aliases. The reader reports 1 for
    // them, while the message on opening has a line for each alias.
    label->SetConnections({ connection, second });
    const QString path = dir_.filePath(QStringLiteral("gone.PVB"));
    ASSERT_EQ(SaveLabelFile(*label, path), 0);

    // The reader tells of the missing file and connects nothing.
    const OpenedLabelFile parsed = ParseLabelFile(path);
    EXPECT_FALSE(parsed.damaged);
    EXPECT_EQ(parsed.missingDatabases, 1);
    EXPECT_TRUE(parsed.failedConnections.isEmpty());
    ASSERT_EQ(parsed.labels.size(), 1u);
    ASSERT_EQ(parsed.labels[0]->Connections().size(), 2u);
    EXPECT_EQ(parsed.labels[0]->Connections()[0].AdoHandle, 0);
    EXPECT_TRUE(prompts_.shown.isEmpty());

    // Opening says so, gives every connection an instance of its own, and
    // names those that would not connect; the label opens all the same.
    const OpenedLabelFile opened = OpenLabelFile(path);
    ASSERT_EQ(opened.labels.size(), 1u);
    const CLabelModel& read = *opened.labels[0];
    ASSERT_EQ(read.Connections().size(), 2u);
    EXPECT_NE(read.Connections()[0].AdoHandle, 0);
    // A connection that failed still gets a handle, and a different one each time, so the two
    // cannot be mixed up later.
    EXPECT_NE(read.Connections()[1].AdoHandle, read.Connections()[0].AdoHandle);
    const QString why = QStringLiteral("The database file %1 does not exist.").arg(dir_.filePath("gone.csv"));
    // The order counts as well: first the notice about the missing file, then one message with
    // both failures, a line each in the order of the connections.
    EXPECT_EQ(prompts_.shown,
        (QStringList { Lang_Text(kTextMissingDatabase),
            Lang_Text(kTextConnectionsFailed)
                .arg(Lang_Text(kTextConnectionFailedBecause).arg(QStringLiteral("first"), why) + u'\n'
                    + Lang_Text(kTextConnectionFailedBecause).arg(QStringLiteral("second"), why)) }));
}

// Many connections that fail: the message names the first ones, a line each,
// and counts the rest, so that it fits the screen however many there are.
TEST_F(StreamTest, ManyFailedConnectionsAreNamedFirstAndTheRestCounted)
{
    const QString why = QStringLiteral("The database file %1 does not exist.").arg(dir_.filePath("gone.csv"));
    const auto line = [&](int number) {
        return Lang_Text(kTextConnectionFailedBecause).arg(QStringLiteral("db%1").arg(number), why);
    };
    // At the limit each connection has its line and there is no remainder. One above it the last
    // line counts 1 more, and with 60 it counts 60 - kListedConnections.
    for (const int count : { kListedConnections, kListedConnections + 1, 60 }) {
        SCOPED_TRACE(count);
        auto label = NewLabel();
        std::vector<DbConnectionRecord> connections;
        for (int number = 1; number <= count; ++number) {
            DbConnectionRecord connection = NewDbConnectionRecord();
            connection.DbType = DbKindText;
            WriteWideField(connection.Source, dir_.filePath(QStringLiteral("gone.csv")));
            WriteWideField(connection.DbAlias, QStringLiteral("db%1").arg(number));
            connections.push_back(connection);
        }
        label->SetConnections(connections);
        const QString path = dir_.filePath(QStringLiteral("many.PVB"));
        ASSERT_EQ(SaveLabelFile(*label, path), 0);
        // The prompts would otherwise still hold the messages of the previous count.
        prompts_.shown.clear();
        ASSERT_EQ(OpenLabelFile(path).labels.size(), 1u);
        QStringList lines;
        for (int number = 1; number <= std::min(count, kListedConnections); ++number)
            lines.append(line(number));
        if (count > kListedConnections)
            lines.append(Lang_Text(kTextAndMore).arg(count - kListedConnections));
        ASSERT_FALSE(prompts_.shown.isEmpty());
        // Looks at the last message because the notice about the missing database file comes
        // before it.
        EXPECT_EQ(prompts_.shown.back(), Lang_Text(kTextConnectionsFailed).arg(lines.join(u'\n')));
    }
}

TEST_F(StreamTest, SilentServersAreTriedOnceEachAllAtOnceAndNamedWithWhy)
{
    // Without the ODBC drivers the connections would fail at once for another reason and never
    // reach the server, so the test is skipped.
    if (!pellanor::testing::UseOwnDriverList())
        GTEST_SKIP() << "the ODBC drivers are not installed";
    const pellanor::testing::SilentServer server;
    ASSERT_GT(server.Port(), 0);
    const QString password = QStringLiteral("s3cret-pw");
    const QStringList names = { "stock", "prices", "orders", "staff", "parts", "sites" };
    auto label = NewLabel();
    std::vector<DbConnectionRecord> connections;
    for (const QString& name : names) {
        DbConnectionRecord connection = NewDbConnectionRecord();
        connection.DbType = DbKindOdbc;
        WriteWideField(connection.DbAlias, name);
        // The port goes in first for %1; the name and the password then fill %2 and %3 in a single
        // step, so a percent sign inside one of them is not taken for a place marker.
        WriteWideField(connection.Source,
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=u;PWD=%3")
                .arg(server.Port())
                .arg(name, password));
        WriteWideField(connection.UsedTables, QStringLiteral("items;"));
        connections.push_back(connection);
    }
    label->SetConnections(connections);
    const QString path = dir_.filePath(QStringLiteral("silent.PVB"));
    ASSERT_EQ(SaveLabelFile(*label, path), 0);

    // The label opens; one message names every connection with its reason,
    // never with the password.
    const OpenedLabelFile opened = OpenLabelFile(path);
    ASSERT_EQ(opened.labels.size(), 1u);
    // One message in all: these sources name a server and not a file, so the notice about missing
    // database files does not appear.
    ASSERT_EQ(prompts_.shown.size(), 1);
    const QString message = prompts_.shown.front();
    const QStringList lines = message.split(u'\n');
    for (const QString& name : names) {
        // The line is compared only up to the start of the reason, because the rest of it depends
        // on the database and the driver. Exactly one line for each name shows that no connection
        // is left out or reported twice.
        const QString line = Lang_Text(kTextConnectionFailedBecause).arg(name, QStringLiteral("The database "));
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                [&](const QString& shown) { return shown.startsWith(line) && shown.contains("cannot be reached"); }),
            1)
            << message.toStdString();
    }
    EXPECT_FALSE(message.contains(password)) << message.toStdString();

    // Each was tried once, and all were waiting on the server at one time.
    ASSERT_TRUE(pellanor::testing::Eventually([&] { return server.Open() == 0; }));
    EXPECT_EQ(server.Accepted(), names.size());
    // As many open at once as there are connections means that they waited side by side. Tried one
    // after another, this would be 1 and the waiting times would add up.
    EXPECT_EQ(server.MostOpenAtOnce(), names.size());
}

TEST_F(StreamTest, SavingIsAtomicAndFailuresAreShown)
{
    auto label = NewLabel();
    label->AddBox(1, 1);
    const QString path = dir_.filePath(QStringLiteral("keep.PVB"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    {
        // The stream alone is longer than 5000 bytes, so writing breaks off part of the way. The
        // limit ends with this block, before the file is read again.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(WriteBinaryContainer({ label.get() }, path));
        EXPECT_EQ(SaveLabelFile(*label, path), -1);
    }
    // The old contents must survive a save that fails half way, so the target may not be opened
    // for writing until the new bytes are complete.
    EXPECT_EQ(FileBytes(path), QByteArray("old contents"));
    EXPECT_EQ(prompts_.shown, (QStringList { Lang_Text(kTextSaveFailed), Lang_Text(kTextSaveFailed) }));

    prompts_.shown.clear();
    // An empty list of labels is refused with a message of its own, before anything is written.
    EXPECT_FALSE(WriteBinaryContainer({}, path));
    EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextNoLabelToSave) });
}

TEST_F(StreamTest, OpeningByExtension)
{
    auto label = NewLabel();
    // The mixed case shows that the extension is compared without regard to case.
    const QString pvb = dir_.filePath(QStringLiteral("a.pVb"));
    ASSERT_TRUE(WriteBinaryContainer({ label.get() }, pvb));
    EXPECT_EQ(OpenLabelFile(pvb).labels.size(), 1u);
    EXPECT_TRUE(prompts_.shown.isEmpty());

    EXPECT_TRUE(OpenLabelFile(dir_.filePath(QStringLiteral("noextension"))).labels.empty());
    // takeLast removes the message it checks, so the next check, and the one that expects no
    // message at all, start from an empty list.
    EXPECT_EQ(prompts_.shown.takeLast(), Lang_Text(kTextUnknownFile));
    const QString missing = dir_.filePath(QStringLiteral("missing.PVB"));
    EXPECT_TRUE(OpenLabelFile(missing).labels.empty());
    EXPECT_EQ(prompts_.shown.takeLast(), Lang_Text(kTextOpenLabelFileFailed).arg(missing));
    // A name without an extension is reported as unknown, but one with a foreign extension gives
    // an empty result without a message.
    EXPECT_TRUE(OpenLabelFile(dir_.filePath(QStringLiteral("a.txt"))).labels.empty());
    EXPECT_TRUE(prompts_.shown.isEmpty());

    const QString damaged = dir_.filePath(QStringLiteral("damaged.PVB"));
    Bytes bytes = BuildLabelStream(*label);
    // Leaves one byte of the four-byte connection count. The cut lies behind a complete tag, so it
    // is damage and not a few stray bytes; the label opens all the same, with one message.
    bytes.resize(bytes.size() - 3);
    pellanor::testing::WriteFile(
        damaged, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    EXPECT_EQ(OpenLabelFile(damaged).labels.size(), 1u);
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown[0].contains(QStringLiteral("is damaged")));
}

} // namespace

namespace {

// Page pictures in the fixed image: the background inside its margins, the
// laces as wide as set and repeated down the label, and nothing for a
// picture whose switch is off.
TEST_F(StreamTest, PagePicturesInTheFixedImage)
{
    CLabelModel label;
    // This is a copy: the changes below reach the label with SetPageAttrib, after the pictures are
    // set and their sizes are known.
    PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = page.PageSizeWidth = 40;
    // The fraction matters twice: the laces end at 30 whole millimetres, while the background's
    // bottom margin is taken from the full 30.6, which gives 30.6 - 10.6 = 20.
    page.LabelSizeHeight = 30.6f;

    label.SetPageImage(PAGE_IMAGE_LEFT_LACE, PngBytes(10, 20, Qt::red)); // 5 mm wide -> 10 mm high tiles
    page.HaveLeftLace = 1;
    page.LeftLaceSize = static_cast<std::int32_t>(label.PageImages()[PAGE_IMAGE_LEFT_LACE].size());
    page.LeftLaceMargin = 1;
    page.LeftLaceWidth = 5;

    label.SetPageImage(PAGE_IMAGE_RIGHT_LACE, PngBytes(4, 4, Qt::blue));
    page.HaveRightLace = 0; // switched off: not drawn
    page.RightLaceSize = static_cast<std::int32_t>(label.PageImages()[PAGE_IMAGE_RIGHT_LACE].size());
    page.RightLaceMargin = 1;
    page.RightLaceWidth = 5;

    label.SetPageImage(PAGE_IMAGE_BACKGROUND, PngBytes(4, 4, Qt::green));
    page.HaveBackgroundImage = 1;
    page.BackgroundImageSize = static_cast<std::int32_t>(label.PageImages()[PAGE_IMAGE_BACKGROUND].size());
    page.BkImageLeftMargin = 20;
    page.BkImageRightMargin = 10;
    page.BkImageTopMargin = 10;
    page.BkImageBottomMargin = 10.6f;
    label.SetPageAttrib(page);

    const int dpm = 4;
    const QImage image = RenderFixedImage(label, dpm);
    // Turns millimetres into the pixel that contains the point: 30.3 mm at 4 dots is 121.2, so row
    // 121, just past the 120 rows the lace covers.
    const auto colourAt = [&](double xMm, double yMm) { return image.pixelColor(int(xMm * dpm), int(yMm * dpm)); };
    // Left lace from x 1 to 6 mm, from the top down to 30 mm (the height in whole millimetres).
    for (double y : { 0.5, 9.5, 10.5, 25.0, 29.5 })
        EXPECT_EQ(colourAt(3, y), QColor(Qt::red)) << "left lace at y " << y;
    EXPECT_EQ(colourAt(3, 30.3), QColor(Qt::white)) << "below the whole millimetres";
    EXPECT_EQ(colourAt(0.5, 5), QColor(Qt::white));
    EXPECT_EQ(colourAt(6.5, 5), QColor(Qt::white));
    // The right lace is switched off.
    EXPECT_EQ(colourAt(37, 5), QColor(Qt::white));
    // The background from (20, 10) to (30, 20).
    EXPECT_EQ(colourAt(25, 15), QColor(Qt::green));
    EXPECT_EQ(colourAt(31, 15), QColor(Qt::white));
    EXPECT_EQ(colourAt(25, 21), QColor(Qt::white));

    // Switching the right lace on draws it at the page's right edge less its margin.
    page.HaveRightLace = 1;
    // Without this call the label would keep the switch as it was, since page is a copy. The lace
    // then runs from 40 - 1 - 5 = 34 to 39 mm, and 36.5 lies inside it.
    label.SetPageAttrib(page);
    EXPECT_EQ(RenderFixedImage(label, dpm).pixelColor(int(36.5 * dpm), 5 * dpm), QColor(Qt::blue));
}

} // namespace

namespace {

// Counts exact matches, so pixels blended with the background at an edge do not count. The callers
// therefore ask for more than 0 and not for a fixed number.
int CountPixels(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

// A picture component is drawn: after its image is handed over, after a
// later push of its record, after a copy into another label and after it is
// read back from a binary label file.
TEST_F(StreamTest, PictureComponentsAreDrawnAfterPushCopyAndRead)
{
    auto label = NewLabel();
    auto* picture = static_cast<CPictureManager*>(label->AddPicture(2, 2));
    picture->SetImage(PngBytes(8, 8, Qt::red));
    picture->PushAttrib();
    const int dpm = 4;
    EXPECT_GT(CountPixels(RenderFixedImage(*label, dpm), Qt::red), 0) << "after the image is handed over";
    // Nothing has changed since the first push. A second one must not lose the image that was
    // handed over before it.
    picture->PushAttrib();
    EXPECT_GT(CountPixels(RenderFixedImage(*label, dpm), Qt::red), 0) << "after a second push";

    CLabelModel other;
    // The copy goes into a label of its own and is drawn there, so it cannot borrow the image
    // through the first label.
    other.AppendComponent(CloneComponentToLabel(picture, 1, 1, 8));
    EXPECT_GT(CountPixels(RenderFixedImage(other, dpm), Qt::red), 0) << "after a copy into a label";

    const Bytes bytes = BuildLabelStream(*label);
    CLabelModel read;
    // Read without the configured options, since drawing the picture needs nothing but the bytes
    // in the stream.
    ByteReader in(bytes);
    ASSERT_FALSE(ReadLabelStream(read, in).damaged);
    ASSERT_EQ(read.ComponentCount(), 1);
    EXPECT_GT(CountPixels(RenderFixedImage(read, dpm), Qt::red), 0) << "after reading the label back";
}

} // namespace
