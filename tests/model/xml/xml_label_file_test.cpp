// The XML label file over label models: PVB -> PVX -> PVB keeps what the XML
// form carries, two-label work areas, messages, databases.
#include "model/xml/xml_label_file.h"

#include "common/text/wide_field.h"
#include "model/component_factory.h"
#include "model/label_drawing.h"
#include "model/label_stream.h"
#include "model/managers.h"
#include "model/ui_prompts.h"
#include "platform/squeezra/squeezra.h"

#include "config/config_store.h"
#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"
#include "tests/model/xml/xml_doc_holder.h"
#include "tests/model/model_test_support.h"
#include "tests/support/csv_connection.h"
#include "tests/support/lzma_alone.h"
#include "tests/support/test_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace {

using namespace pellanor;
using namespace pellanor::elemiq;
using Bytes = std::vector<std::uint8_t>;

// The encoded image is one flat colour. Callers vary the size, 8 by 8 for the page background and
// 4 by 3 for the picture component, so the two cannot be mistaken for each other in a comparison.
Bytes PngOf(int width, int height)
{
    return model_test::PngBytes(width, height, Qt::darkBlue);
}

// Everything of the labels that the XML form carries, as the document text.
std::string XmlFormOf(const std::vector<CLabelModel*>& labels)
{
    labelxml_test::Doc doc;
    // Labels are numbered from 1 in the document, so index 0 goes in as Label1. They share one
    // document, which makes a changed order show up in the text too.
    for (std::size_t i = 0; i < labels.size(); ++i)
        WriteLabelXml(doc, static_cast<int>(i + 1), LabelXmlDataFromModel(*labels[i]));
    return labelxml_test::Printed(doc);
}

// The list only borrows the labels, so the OpenedLabelFile they come from must outlive the use of
// the result. The order is kept, because the writers number the labels by it.
std::vector<CLabelModel*> Pointers(const std::vector<std::unique_ptr<CLabelModel>>& labels)
{
    std::vector<CLabelModel*> list;
    for (const auto& label : labels)
        list.push_back(label.get());
    return list;
}

class XmlLabelFileTest : public model_test::LabelFixture {
protected:
    // The database is a text file with a header row and one record. A second call writes the same
    // content to the same path, so two labels built in one test share it. It must stay on disk,
    // because reading a label file connects to it again.
    QString WriteCsv()
    {
        const QString path = dir_.filePath(QStringLiteral("items.csv"));
        pellanor::testing::WriteFile(path, "Name\nbolt\n");
        return path;
    }

    // One component of every kind (an RFID too), the text with a source of
    // every kind, a circle, an embedded picture, page pictures, a two-part
    // page with a cutter count, print settings and a connection.
    std::unique_ptr<CLabelModel> EveryKindLabel()
    {
        auto label = std::make_unique<CLabelModel>();
        PageAttribBlock page = label->PageAttrib();
        ApplyConfiguredPrinterSettings(page);
        page.TwoPart = 1;
        page.MultiLabel = 1;
        page.CutterMode = 1;
        page.CutterNum = 4;
        page.HaveBackgroundImage = 1;
        // The image goes into the label first, because the size put in the page block is taken
        // from the bytes the label then holds.
        label->SetPageImage(PAGE_IMAGE_BACKGROUND, PngOf(8, 8));
        page.BackgroundImageSize = static_cast<std::int32_t>(label->PageImages()[PAGE_IMAGE_BACKGROUND].size());
        label->SetPageAttrib(page);
        model_test::EditPrintSettings(*label, [](PrintSettingsBlock& settings) { settings.copies = 7; });
        CComponentManager* text = label->AddText(1, 2);
        text->SetName("T");
        model_test::SetSources(text, model_test::EveryKindOfSource());
        CComponentManager* barcode = label->AddBarcode(3, 4);
        barcode->SetName("B");
        barcode->PushAttrib();
        label->AddLine(5, 6);
        label->AddBox(7, 8);
        auto* ellipse = static_cast<CEllipseManager*>(label->AddEllipse(9, 10));
        ellipse->SetCircle(1);
        ellipse->PushAttrib();
        auto* picture = static_cast<CPictureManager*>(label->AddPicture(11, 12));
        picture->SetImage(PngOf(4, 3));
        picture->PushAttrib();
        label->AddRfid(13, 14);
        DbConnectionRecord connection = NewDbConnectionRecord();
        connection.DbType = DbKindText;
        WriteWideField(connection.DbAlias, QStringLiteral("items"));
        WriteWideField(connection.Source, WriteCsv());
        WriteWideField(connection.UsedTables, QStringLiteral(","));
        connection.Hdr = 1;
        label->AddConnection(connection);
        label->ClearSelection();
        label->RefreshContents();
        return label;
    }

    QTemporaryDir dir_;
};

// Goes the whole way round, binary to XML and back to binary, with a read after each step. The
// three readings are compared as XML text. A field that the writer dropped would be absent from
// all three texts alike, so the checks after that look at single values of the model.
TEST_F(XmlLabelFileTest, BinaryToXmlToBinaryKeepsWhatTheXmlFormCarries)
{
    auto original = EveryKindLabel();
    // Read as the open steps read: configured printer values, databases connected.
    const LabelReadOptions options = ConfiguredReadOptions();
    // The label read from the binary file, not the built one, is the base of the comparison:
    // reading applies the options, so the configured values are then the same in all three
    // readings.
    const OpenedLabelFile fromBinary = ReadBinaryLabelFile(BuildBinaryLabelFile({ original.get() }), options);
    ASSERT_EQ(fromBinary.labels.size(), 1u);
    const Bytes pvx = BuildXmlLabelFile(Pointers(fromBinary.labels));
    ASSERT_FALSE(pvx.empty());
    const OpenedLabelFile fromXml = ReadXmlLabelFile(pvx, options);
    ASSERT_EQ(fromXml.labels.size(), 1u);
    const OpenedLabelFile again = ReadBinaryLabelFile(BuildBinaryLabelFile(Pointers(fromXml.labels)), options);
    ASSERT_EQ(again.labels.size(), 1u);

    const std::string expected = XmlFormOf(Pointers(fromBinary.labels));
    EXPECT_EQ(XmlFormOf(Pointers(fromXml.labels)), expected);
    EXPECT_EQ(XmlFormOf(Pointers(again.labels)), expected);

    CLabelModel& read = *fromXml.labels[0];
    EXPECT_EQ(read.ComponentCount(), original->ComponentCount() - 1) << "the RFID component is not carried";
    EXPECT_EQ(read.PageAttrib().TwoPart, 1);
    EXPECT_EQ(read.PageAttrib().CutterNum, 4);
    EXPECT_EQ(read.PageImages()[PAGE_IMAGE_BACKGROUND], original->PageImages()[PAGE_IMAGE_BACKGROUND]);
    EXPECT_EQ(read.PrintSettings().copies, 7);
    EXPECT_EQ(static_cast<CEllipseManager*>(read.Component(4))->GetCircle(), 1);
    EXPECT_EQ(static_cast<CPictureManager*>(read.Component(5))->Image(),
        static_cast<CPictureManager*>(original->Component(5))->Image());
    // The text was given ten sources. Checking the kind at index 8 as well as the count catches a
    // source that is dropped or moved ahead of it.
    ASSERT_EQ(read.Component(0)->DataSources().size(), 10u);
    EXPECT_EQ(read.Component(0)->DataSources()[8].Kind(), DSKIND_KEYBOARD);
    EXPECT_EQ(model_test::Content(read.Component(0)), model_test::Content(original->Component(0)));
    ASSERT_EQ(read.Connections().size(), 1u);
    EXPECT_NE(read.Connections()[0].AdoHandle, 0) << "the database was reconnected";
    EXPECT_EQ(read.Modified(), 0);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'|').toStdString();
}

// Checks the bytes of a two-label file at their offsets, then opens the same file. Only the first
// label has a connection, so trailers given to the wrong label would be noticed.
TEST_F(XmlLabelFileTest, TwoLabelsThroughAFileWithTheirTrailers)
{
    auto first = EveryKindLabel();
    auto second = std::make_unique<CLabelModel>();
    // 50.9 is neither whole nor exact in binary. The check after opening wants the very same float
    // back, so the document may not cut it to 50 or round it.
    model_test::EditPage(*second, [](PageAttribBlock& page) { page.LabelSizeWidth = 50.9f; });
    second->AddBox(1, 1);
    const QString path = dir_.filePath(QStringLiteral("two.PVX"));
    ASSERT_TRUE(WriteXmlContainer({ first.get(), second.get() }, path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::int32_t width = 0;
    // The width follows the three letters of the signature, so it is not aligned and memcpy has to
    // fetch it. It is a whole number, cut from the first label's float width.
    std::memcpy(&width, bytes.constData() + 3, 4);
    EXPECT_EQ(width, static_cast<std::int32_t>(first->PageAttrib().LabelSizeWidth));
    // From offset 400 come a tag, a four-byte length n and n bytes of preview, then the tag of the
    // packed document. With a preview of 1000 bytes that second tag stands at 408 + 1000 = 1408.
    EXPECT_EQ(bytes.mid(400, 4), "JPEG");
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.constData() + 404, 4);
    const QImage preview = QImage::fromData(bytes.mid(408, n), "JPG");
    EXPECT_EQ(preview.height(), std::max(RenderFixedImage(*first, 8).height(), RenderFixedImage(*second, 8).height()));
    EXPECT_EQ(bytes.mid(408 + n, 4), "XDAR");
    // The last trailer is the second label's, without connections.
    EXPECT_EQ(bytes.right(8), QByteArray("ABCD\0\0\0\0", 8));

    const QString settings = dir_.filePath(QStringLiteral("Pellanor.xml"));
    // The settings lie in the test's own folder. They are opened before the label file, because
    // opening a label file records its path in them.
    Cfg_Open(QStringLiteral("tester"), settings);
    const OpenedLabelFile opened = OpenXmlLabelFile(path);
    QStringList last;
    Cfg_GetLastOpenFile(&last);
    // Closed ahead of the assertions: a failing ASSERT leaves the test at once and would keep the
    // settings open for the tests after it.
    Cfg_Close();
    ASSERT_EQ(opened.labels.size(), 2u);
    EXPECT_EQ(opened.labels[0]->Connections().size(), 1u);
    EXPECT_TRUE(opened.labels[1]->Connections().empty());
    EXPECT_EQ(opened.labels[1]->PageAttrib().LabelSizeWidth, 50.9f);
    EXPECT_EQ(opened.labels[1]->ComponentCount(), 1);
    EXPECT_EQ(last, QStringList { path });
}

// EXPECT is used because an ASSERT compiles only in a function that returns nothing. After a
// failure the test goes on with whatever packed holds.
Bytes PackedHere(const std::string& text)
{
    Bytes packed;
    EXPECT_EQ(LzmaCompress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &packed),
        LZMA_RESULT_OK);
    return packed;
}

// As another writer packs: the normal mode, no size, an end marker.
Bytes PackedByAnotherWriter(const std::string& text)
{
    return pellanor::test::PackedAsLzmaTools(text.data(), text.size(), 6);
}

// A file of these labels whose preview is a marker rather than a drawing;
// its document text is this writer's with edit applied, packed by pack.
Bytes FileWithMarkerPreview(const std::vector<CLabelModel*>& labels, const Bytes& marker,
    const std::function<void(std::string&)>& edit = {}, Bytes (*pack)(const std::string&) = PackedHere)
{
    // A full file is built first, only to take its header, preview and document text. The text is
    // edited and packed by the given function, and the file is put together again in the order
    // header, preview, packed document, trailers.
    std::vector<LabelXmlData> data;
    for (CLabelModel* label : labels)
        data.push_back(LabelXmlDataFromModel(*label));
    Bytes file;
    EXPECT_EQ(BuildPvxFile(data, marker, &file), PvxWriteResult::Ok);
    ByteReader in(file);
    const labelxml_test::Doc doc(LoadPvxDocument(in));
    std::string text = labelxml_test::Printed(doc);
    if (edit)
        edit(text);
    const Bytes packed = pack(text);
    ByteWriter out;
    // With an eight-byte marker these are the first 416 bytes, so the length at offset 404 still
    // fits the preview.
    out.WriteBytes(file.data(), 408 + marker.size()); // header and preview
    out.WriteBytes("XDAR", 4);
    // The length is that of the new packing, which can differ from the first one after an edit or
    // with another packer.
    out.WriteU32(static_cast<std::uint32_t>(packed.size()));
    out.WriteBytes(packed);
    for (const LabelXmlData& label : data)
        WriteDbTrailer(out, label.connections);
    return out.TakeBytes();
}

// Saving the labels of a file again unchanged keeps the file's preview and
// packed document, so the file comes out byte for byte as it was, whoever
// packed it; any other save draws the preview and packs the document anew.
TEST_F(XmlLabelFileTest, AnUnchangedFileIsSavedAsItWas)
{
    auto first = std::make_unique<CLabelModel>();
    first->AddBox(1, 1);
    first->AddText(5, 5)->SetName("T");
    auto second = std::make_unique<CLabelModel>();
    second->AddLine(2, 2);
    const std::vector<CLabelModel*> labels { first.get(), second.get() };
    // Eight bytes that no drawn preview would consist of: finding them in a saved file means the
    // preview was kept, and missing them means it was drawn.
    const Bytes marker { 0xFF, 0xD8, 'k', 'e', 'p', 't', 0xFF, 0xD9 };
    for (const Bytes& file :
        { FileWithMarkerPreview(labels, marker), FileWithMarkerPreview(labels, marker, {}, PackedByAnotherWriter) }) {
        const OpenedLabelFile same = ReadXmlLabelFile(file);
        ASSERT_EQ(same.labels.size(), 2u);
        // The second file was packed by another writer, so packing the same text here need not
        // give its bytes again. Equality for both files needs the packed document itself to be
        // carried from reading to saving.
        EXPECT_TRUE(BuildXmlLabelFile(Pointers(same.labels)) == file);
    }

    const Bytes file = FileWithMarkerPreview(labels, marker);
    // Each case gets the labels as read and returns the list to save. The pointers lead into read,
    // which lives to the end of the loop body below.
    const struct {
        const char* name;
        std::function<std::vector<CLabelModel*>(const OpenedLabelFile&)> labels;
    } drawn[] = {
        { "a label changed",
            [](const OpenedLabelFile& read) {
                model_test::EditPage(*read.labels[1], [](PageAttribBlock& page) { page.LabelSizeWidth += 1; });
                return Pointers(read.labels);
            } },
        { "one label of the two", [](const OpenedLabelFile& read) { return std::vector { read.labels[0].get() }; } },
        { "the labels in another order",
            [](const OpenedLabelFile& read) {
                // Neither label is changed, yet Label1 and Label2 of the kept document would now
                // stand for the wrong ones.
                return std::vector { read.labels[1].get(), read.labels[0].get() };
            } },
    };
    for (const auto& c : drawn) {
        SCOPED_TRACE(c.name);
        const OpenedLabelFile read = ReadXmlLabelFile(file);
        const Bytes saved = BuildXmlLabelFile(c.labels(read));
        const Bytes preview = ReadPvxPreview(saved);
        EXPECT_TRUE(preview != marker);
        EXPECT_FALSE(QImage::fromData(preview.data(), static_cast<int>(preview.size()), "JPG").isNull());
        // The case runs a second time just for its count: two, one and two. In the first case this
        // widens the label again, but saved has been built by then.
        EXPECT_EQ(ReadXmlLabelFile(saved).labels.size(), c.labels(read).size());
    }

    // The same labels from a document that another writer laid out otherwise.
    const Bytes foreign = FileWithMarkerPreview(
        labels, marker, [](std::string& text) { text.insert(text.find("<Tovik>"), "<!-- another writer -->\n"); });
    // The inserted comment alters the text but no label value. Equal labels are thus not enough to
    // keep the preview; the document must also read as this writer prints it.
    const OpenedLabelFile read = ReadXmlLabelFile(foreign);
    ASSERT_EQ(read.labels.size(), 2u);
    EXPECT_TRUE(ReadPvxPreview(BuildXmlLabelFile(Pointers(read.labels))) != marker);
}

// Three of the four failures leave one message each. The comparison at the end also fixes their
// order, and shows that BuildXmlLabelFile given no labels reports by its empty result alone.
TEST_F(XmlLabelFileTest, MessagesOfSavingAndOpening)
{
    EXPECT_FALSE(WriteXmlContainer({}, dir_.filePath(QStringLiteral("none.pvx"))));
    EXPECT_TRUE(BuildXmlLabelFile({}).empty());
    auto label = std::make_unique<CLabelModel>();
    const QString blocked = dir_.filePath(QStringLiteral("no-such-folder/label.pvx"));
    EXPECT_FALSE(WriteXmlContainer({ label.get() }, blocked));
    const QString missing = dir_.filePath(QStringLiteral("missing.pvx"));
    EXPECT_TRUE(OpenXmlLabelFile(missing).labels.empty());
    EXPECT_EQ(prompts_.shown,
        (QStringList { Lang_Text(kTextNoLabelToSave), Lang_Text(kTextSaveFailed),
            Lang_Text(kTextOpenLabelFileFailed).arg(missing) }));
}

// The text file of the connection is never written. Such a label can still be saved and opened:
// the parser counts the loss, and OpenXmlLabelFile turns the count into a message. The connection
// record stays in the label with a handle of 0.
TEST_F(XmlLabelFileTest, AMissingDatabaseIsReportedAndNotReconnected)
{
    auto label = std::make_unique<CLabelModel>();
    DbConnectionRecord connection = NewDbConnectionRecord();
    connection.DbType = DbKindText;
    WriteWideField(connection.DbAlias, QStringLiteral("gone"));
    WriteWideField(connection.Source, dir_.filePath(QStringLiteral("gone.csv")));
    label->AddConnection(connection);
    const QString path = dir_.filePath(QStringLiteral("gone.PVX"));
    ASSERT_TRUE(WriteXmlContainer({ label.get() }, path));
    const OpenedLabelFile parsed = ParseXmlLabelFile(path, ConfiguredReadOptions());
    EXPECT_EQ(parsed.missingDatabases, 1);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << "the reader shows nothing";
    const OpenedLabelFile opened = OpenXmlLabelFile(path);
    ASSERT_EQ(opened.labels.size(), 1u);
    ASSERT_EQ(opened.labels[0]->Connections().size(), 1u);
    EXPECT_EQ(opened.labels[0]->Connections()[0].AdoHandle, 0);
    EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextMissingDatabase) });
}

// Numbers in the document count what is written, not places in the model. The text, the RFID and
// the box are 0, 1 and 2 in the model, but the text becomes Component1 and the box Component2,
// with no gap and no Component3.
TEST_F(XmlLabelFileTest, ComponentsAreNumberedWithoutTheRfid)
{
    auto label = std::make_unique<CLabelModel>();
    label->AddText(1, 1);
    label->AddRfid(2, 2);
    label->AddBox(3, 3);
    labelxml_test::Doc doc;
    WriteLabelXml(doc, 1, *label);
    EXPECT_NE(
        labelxml_test::ValueAt(doc, "<Tovik><Pellanor><Label><Label1><Component><Component2><Shape><Common><Left>"),
        "(missing)");
    EXPECT_EQ(
        labelxml_test::ValueAt(doc, "<Tovik><Pellanor><Label><Label1><Component><Component3><Shape><Common><Left>"),
        "(missing)");
    auto read = std::make_unique<CLabelModel>();
    // A reader over no bytes: reading a label must succeed without a trailer too.
    ByteReader noTrailer(nullptr, 0);
    ASSERT_EQ(ReadLabelXml(doc, 1, *read, noTrailer), 0);
    ASSERT_EQ(read->ComponentCount(), 2);
    EXPECT_EQ(read->Component(0)->Kind(), KIND_TEXT);
    EXPECT_EQ(read->Component(1)->Kind(), KIND_BOX);
    EXPECT_EQ(read->Component(1)->GetLeft(), 3.0f);
    auto none = std::make_unique<CLabelModel>();
    // The document holds only label 1, so asking for label 2 gives -1 and leaves the model empty.
    EXPECT_EQ(ReadLabelXml(doc, 2, *none, noTrailer), -1);
    EXPECT_EQ(none->ComponentCount(), 0);
}

// A picture read from the XML form is drawn (its image reaches the engine
// ready to draw).
TEST_F(XmlLabelFileTest, PictureReadBackIsDrawn)
{
    auto label = std::make_unique<CLabelModel>();
    auto* picture = static_cast<CPictureManager*>(label->AddPicture(2, 2));
    picture->SetImage(model_test::PngBytes(8, 8, Qt::red));
    picture->PushAttrib();
    const OpenedLabelFile opened = ReadXmlLabelFile(BuildXmlLabelFile({ label.get() }));
    ASSERT_EQ(opened.labels.size(), 1u);
    ASSERT_EQ(opened.labels[0]->ComponentCount(), 1);
    // Checks on the model alone would pass with an image that is stored but cannot be drawn, so
    // the label is rendered and searched for the picture's colour.
    const QImage image = RenderFixedImage(*opened.labels[0], 4);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    // One pixel is enough, as the number that comes out pure red depends on the scaling and on
    // where the edges fall.
    EXPECT_GT(red, 0);
}

} // namespace

namespace {

// The mixed case of the names shows that extensions are compared without regard to case. An
// extension of neither form is refused and leaves no file behind.
TEST_F(XmlLabelFileTest, WorkAreaFileChoosesTheFormByExtension)
{
    auto label = std::make_unique<CLabelModel>();
    label->AddBox(5, 6);
    const std::vector<CLabelModel*> labels { label.get() };

    const QString xml = dir_.filePath(QStringLiteral("label.Pvx"));
    const QString binary = dir_.filePath(QStringLiteral("label.PVB"));
    const QString other = dir_.filePath(QStringLiteral("label.txt"));
    ASSERT_TRUE(SaveWorkAreaFile(labels, xml));
    ASSERT_TRUE(SaveWorkAreaFile(labels, binary));
    EXPECT_FALSE(SaveWorkAreaFile(labels, other));
    EXPECT_FALSE(QFile::exists(other));

    QFile xmlFile(xml);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    const QByteArray xmlBytes = xmlFile.readAll();
    EXPECT_TRUE(xmlBytes.startsWith("pvx"));
    // The same bytes must open as the XML form under the extension pwx as well.
    const QString asTemplate = dir_.filePath(QStringLiteral("label.pwx"));
    ASSERT_TRUE(QFile::copy(xml, asTemplate));

    for (const QString& path : { xml, binary, asTemplate }) {
        const OpenedLabelFile opened = OpenWorkAreaFile(path);
        ASSERT_EQ(opened.labels.size(), 1u) << path.toStdString();
        EXPECT_EQ(opened.labels[0]->ComponentCount(), 1) << path.toStdString();
        EXPECT_FALSE(opened.damaged);
    }
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'|').toStdString();

    // A cut XML file reads no label and says that it is damaged.
    const QString cut = dir_.filePath(QStringLiteral("cut.pvx"));
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    // The first half still starts with the signature but ends short of what the file should hold.
    cutFile.write(xmlBytes.left(xmlBytes.size() / 2));
    cutFile.close();
    const OpenedLabelFile damaged = OpenWorkAreaFile(cut);
    EXPECT_TRUE(damaged.labels.empty());
    EXPECT_TRUE(damaged.damaged);
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown[0].contains(QStringLiteral("is damaged"))) << prompts_.shown[0].toStdString();

    // A name without an extension or with one that is no label file's: an
    // unknown file, not kept as the last opened one.
    Cfg_Open(QStringLiteral("tester"), dir_.filePath(QStringLiteral("Pellanor.xml")));
    Cfg_SetLastOpenFile(xml);
    const QStringList lastBefore { xml };
    // Neither file exists, yet the message is the one for an unknown file and not the one for a
    // failed opening, so the extension is judged first.
    for (const char* name : { "noextension", "notes.txt" }) {
        SCOPED_TRACE(name);
        prompts_.shown.clear();
        EXPECT_TRUE(OpenWorkAreaFile(dir_.filePath(QString::fromLatin1(name))).labels.empty());
        EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextUnknownFile) });
        QStringList last;
        Cfg_GetLastOpenFile(&last);
        EXPECT_EQ(last, lastBefore);
    }
    // The loop uses EXPECT alone, so this line is reached even when a check in it fails.
    Cfg_Close();
}

// Names that lead to something other than a regular file are refused at
// once, whichever reader opens them: a link to an endless device, and a named
// pipe with no writer. A link to a real label file is followed.
TEST_F(XmlLabelFileTest, OnlyRegularFilesAreRead)
{
    struct Target {
        const char* what;
        std::function<bool(const QString& path)> make;
    };
    // Reading the device would never end and opening the pipe would wait for a writer, so a reader
    // that accepted them would hang the test rather than fail it.
    const Target targets[] = {
        { "link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); } },
        { "named pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; } },
        { "folder", [](const QString& path) { return QDir().mkdir(path); } },
    };
    int made = 0;
    for (const Target& target : targets) {
        for (const char* extension : { "pvb", "PVX", "png" }) {
            // The counter gives each case a name of its own, from 1.pvb to 9.png, since nothing
            // can be made where another entry already stands.
            const QString path = dir_.filePath(QStringLiteral("%1.%2").arg(++made).arg(QLatin1String(extension)));
            SCOPED_TRACE(std::string(target.what) + " as ." + extension);
            ASSERT_TRUE(target.make(path));
            prompts_.shown.clear();
            if (QLatin1String(extension) == QLatin1String("png")) {
                // The three known bytes show that a refused file leaves the caller's result as it
                // was.
                std::vector<std::uint8_t> png { 1, 2, 3 };
                EXPECT_EQ(LoadImageFileAsPng(path, &png), LOAD_IMAGE_CANNOT_OPEN);
                EXPECT_EQ(png, (std::vector<std::uint8_t> { 1, 2, 3 }));
                continue;
            }
            const OpenedLabelFile opened = OpenWorkAreaFile(path);
            EXPECT_TRUE(opened.labels.empty());
            EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextOpenLabelFileFailed).arg(path) });
        }
    }

    auto label = std::make_unique<CLabelModel>();
    label->AddBox(5, 6);
    for (const char* extension : { "pvb", "pvx" }) {
        const QString real = dir_.filePath(QStringLiteral("real.%1").arg(QLatin1String(extension)));
        const QString link = dir_.filePath(QStringLiteral("link.%1").arg(QLatin1String(extension)));
        ASSERT_TRUE(SaveWorkAreaFile({ label.get() }, real));
        ASSERT_TRUE(QFile::link(real, link));
        const OpenedLabelFile opened = OpenWorkAreaFile(link);
        ASSERT_EQ(opened.labels.size(), 1u) << extension;
        EXPECT_EQ(opened.labels[0]->ComponentCount(), 1) << extension;
    }
}

} // namespace
