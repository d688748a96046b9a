/*
 * Checks the XML form of a label in both directions: what WriteLabelXml puts into a document and
 * what ReadLabelXml makes of one. One group of tests starts from the filled samples, writes them
 * and compares the records that come back byte by byte, or looks up single nodes and values in the
 * written tree. The other group parses hand-written label bodies with missing, unknown, short or
 * too many nodes and checks what the reader keeps, skips or replaces. Labels, components and
 * sources are numbered from 1 in the document but from 0 in the lists.
 */
#include "model/xml/label_xml_document.h"

#include "common/text/wide_field.h"
#include "model/label_limits.h"
#include "model/xml/xml_access.h"
#include "tests/model/xml/label_fixtures.h"
#include "tests/model/xml/xml_doc_holder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace pellanor;
using labelxml_test::Doc;
using labelxml_test::SameBytes;
using labelxml_test::ValueAt;

// Node paths are chains of tags with their angle brackets, from the root down, without closing
// tags.
constexpr const char* kLabel1 = "<Tovik><Pellanor><Label><Label1>";

// Path("<PageAttribute><Offset>") names the offset of label 1. The result is a temporary, so its
// c_str() may be passed straight into a call but not kept beyond that statement.
std::string Path(const std::string& below)
{
    return kLabel1 + below;
}

// Writes the label as label 1, prints and parses the document, reads label 1.
LabelXmlData RoundTrip(const LabelXmlData& label, const PageConfigValues* overrides = nullptr)
{
    Doc doc;
    WriteLabelXml(doc, 1, label);
    // Going through printed text makes the test cover escaping as well: stored values carry their
    // own angle brackets, which must survive as text.
    Doc reloaded(labelxml_test::Reloaded(doc));
    LabelXmlData back;
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning void.
    // After a failed read the caller still receives back and goes on with its own checks.
    EXPECT_EQ(ReadLabelXml(reloaded, 1, &back, overrides), 0);
    return back;
}

// Compares kind, common record and sub-record of each pair. A failed ASSERT leaves only this
// helper, not the test that called it.
void ExpectSameSources(const DataSourceList& expected, const DataSourceList& actual)
{
    // Has to stop here on a mismatch, since the loop indexes both lists by the expected size.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("source kind " + std::to_string(expected[i].Kind()));
        EXPECT_EQ(actual[i].Kind(), expected[i].Kind());
        EXPECT_TRUE(SameBytes(actual[i].Record(), expected[i].Record()));
        const auto a = actual[i].SubRecordBytes();
        const auto e = expected[i].SubRecordBytes();
        // The sizes are checked first because memcmp reads the same number of bytes from both
        // sub-records.
        ASSERT_EQ(a.size(), e.size());
        EXPECT_EQ(std::memcmp(a.data(), e.data(), a.size()), 0);
    }
}

// Record is the type both components should hold. The variant of the actual one is tested first,
// since std::get throws on another type; the expected one is taken to hold it.
template <class Record>
void ExpectSameRecord(const LabelXmlComponent& expected, const LabelXmlComponent& actual)
{
    ASSERT_TRUE(std::holds_alternative<Record>(actual.record));
    EXPECT_TRUE(SameBytes(std::get<Record>(actual.record), std::get<Record>(expected.record)));
}

// The strictest test of the two functions: a field that is set in a sample but dropped or rounded
// on its way fails here, as whole records are compared with memcmp.
TEST(LabelXmlDocument, EveryRecordKindAndSourceKindRoundTrips)
{
    const LabelXmlData label = labelxml_test::SampleLabel();
    const LabelXmlData back = RoundTrip(label);

    EXPECT_TRUE(SameBytes(back.page, label.page));
    EXPECT_EQ(back.pagePictures, label.pagePictures);
    ASSERT_TRUE(back.printSettings.has_value());
    EXPECT_TRUE(SameBytes(*back.printSettings, *label.printSettings));
    EXPECT_TRUE(back.connections.empty()) << "connections travel in the trailer, not in the document";

    ASSERT_EQ(back.components.size(), label.components.size());
    const auto& c = back.components;
    // The indices follow the order in which SampleLabel adds its components, and the template
    // argument names the record type at each place.
    ExpectSameRecord<TextAttribBlock>(label.components[0], c[0]);
    ExpectSameSources(label.components[0].sources, c[0].sources);
    EXPECT_TRUE(c[0].content.empty()) << "the content is recomputed from the sources";
    ExpectSameRecord<CodebarAttribBlock>(label.components[1], c[1]);
    ExpectSameSources(label.components[1].sources, c[1].sources);
    ExpectSameRecord<PictureAttribBlock>(label.components[2], c[2]);
    EXPECT_EQ(c[2].image, label.components[2].image);
    EXPECT_TRUE(SameBytes(c[2].pictureSource, label.components[2].pictureSource));
    ExpectSameRecord<BoxAttribBlock>(label.components[3], c[3]);
    ExpectSameRecord<EllipseAttribBlock>(label.components[4], c[4]);
    ExpectSameRecord<LineAttribBlock>(label.components[5], c[5]);
}

// Looks into the tree itself instead of reading it back, because a round trip would still pass if
// writer and reader changed a name or a value form together.
TEST(LabelXmlDocument, WritesTheEstablishedTree)
{
    const LabelXmlData label = labelxml_test::SampleLabel();
    Doc doc;
    WriteLabelXml(doc, 1, label);
    // Kind nodes and attributes.
    char value[64] = {};
    XmlCursor cursor(doc);
    // The three numbers select label, component and source; 0 stands where a level is not used.
    SelectXmlNode(cursor, XML_NODE_COMPONENT, 1, 1, 0);
    EXPECT_EQ(ReadXmlNodeKind(cursor), XML_NODE_TEXT);
    SelectXmlNode(cursor, XML_NODE_COMPONENT, 1, 2, 0);
    EXPECT_EQ(ReadXmlNodeKind(cursor), XML_NODE_CODEBAR);
    // The buffer is used again for each attribute, so the read is asserted before the comparison.
    // Otherwise text from an earlier lookup could be compared.
    ASSERT_TRUE(xml_read_attrib(doc, Path("<Component><Component2><Codebar>").c_str(), "Type", value, sizeof value));
    EXPECT_STREQ(value, "Two-Dimensional");
    // Box, ellipse and line share one kind of node, Shape, and are told apart by its attribute
    // alone.
    for (auto [number, shape] : { std::pair { 4, "Rectangle" }, { 5, "Ellipse" }, { 6, "Line" } }) {
        const std::string node = Path("<Component><Component" + std::to_string(number) + "><Shape>");
        ASSERT_TRUE(xml_read_attrib(doc, node.c_str(), "Shape", value, sizeof value));
        EXPECT_STREQ(value, shape);
    }
    // Sources beside the kind node, numbered from 1, one kind node each.
    const std::string sources = Path("<Component><Component1><DataSource>");
    // In the order of the kinds 7 to 16, which is also the order in EverySourceKind, so k = 0 is
    // kind 7 and k = 9 is kind 16.
    const char* kinds[] = { "<Screen>", "<Database>", "<Date>", "<Time>", "<Object>", "<Kind12>", "<Serial>", "<Ai>",
        "<Keyboard>", "<Excel>" };
    for (int k = 0; k < 10; ++k) {
        SelectXmlNode(cursor, XML_NODE_DATASOURCE, 1, 1, k + 1);
        // The kind node must be the first child of its Datasource node; this is where the tag is
        // looked up.
        const XmlNode child = xml_firstchildnode(doc, cursor.path.c_str());
        char tag[64] = {};
        ASSERT_TRUE(xml_read_node_tag(doc, child, tag, sizeof tag));
        EXPECT_STREQ(tag, kinds[k]);
    }
    // The fixture seeds common fields with kind * 100, and TrimLeftSpace is the first of them, so
    // the date source of kind 9 holds 900.
    EXPECT_EQ(ValueAt(doc, sources + "<Datasource3><Date><Ctl><TrimLeftSpace>"), "<900>");
    EXPECT_EQ(ValueAt(doc, sources + "<Datasource3><Date><DsKind>"), "<9>");
    // Text values are stored in base64; the fixture sets this field to A0099.
    EXPECT_EQ(ValueAt(doc, sources + "<Datasource7><Serial><CurValue>"), "<QTAwOTk=>");
    // The established value forms.
    EXPECT_EQ(ValueAt(doc, Path("<PageAttribute><Offset>")), "<2>");
    // Fractional page values are written with six decimals, whereas the offset above has none.
    EXPECT_EQ(ValueAt(doc, Path("<PageAttribute><LabelSizeWidth>")), "<72.500000>");
    // Some integer fields are written in the six-decimal form too: the sample's Brightness is -20.
    EXPECT_EQ(ValueAt(doc, Path("<Component><Component3><Picture><Process><Brightness>")), "<-20.000000>");
    // The size of the image, 300 bytes, again in the decimal form although it is a count.
    EXPECT_EQ(ValueAt(doc, Path("<Component><Component3><Picture><PictureBuffer><Size>")), "<300.000000>");
    EXPECT_EQ(ValueAt(doc, Path("<Component><Component1><Text><Common><Content>")), "<xNrI3SBjb250ZW50>");
    // Our own tags for what the established ones left out.
    EXPECT_EQ(ValueAt(doc, Path("<PageAttribute><TwoPart>")), "<1>");
    EXPECT_EQ(ValueAt(doc, Path("<PageAttribute><MultiLabel>")), "<1>");
    EXPECT_EQ(ValueAt(doc, Path("<PageAttribute><CutterNum>")), "<5>");
    EXPECT_EQ(ValueAt(doc, Path("<Component><Component5><Shape><Standard><Circle>")), "<1>");
    EXPECT_EQ(ValueAt(doc, Path("<PrintAttribute><Copies>")), "<3>");
}

// The attribute is derived from Zint.symbology and not from the record's Type, which SampleCodebar
// sets to 3 in all five cases.
TEST(LabelXmlDocument, BarcodeKindFollowsTheSymbology)
{
    const std::pair<int, const char*> cases[] = { { 20, "One-Dimensional" }, { 55, "Two-Dimensional" },
        { 58, "Two-Dimensional" }, { 71, "Two-Dimensional" }, { 92, "One-Dimensional" } };
    for (auto [symbology, kind] : cases) {
        Doc doc;
        LabelXmlData label;
        label.components.push_back(labelxml_test::SampleCodebar(symbology));
        WriteLabelXml(doc, 1, label);
        // Emptied for each case, so a missing attribute compares as an empty string and fails
        // instead of matching the previous kind.
        char value[64] = {};
        xml_read_attrib(doc, Path("<Component><Component1><Codebar>").c_str(), "Type", value, sizeof value);
        EXPECT_STREQ(value, kind) << symbology;
    }
}

// Optional parts leave no empty nodes behind: without components or print settings their tags do
// not occur in the printed text at all. Reading is done on the same document, without printing and
// parsing it in between.
TEST(LabelXmlDocument, ALabelWithoutComponentsHoldsOnlyItsPage)
{
    LabelXmlData label;
    label.page = CPage().Attrib();
    Doc doc;
    WriteLabelXml(doc, 1, label);
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_LABEL, 1, 0, 0);
    const XmlNode child = xml_firstchildnode(doc, cursor.path.c_str());
    char tag[64] = {};
    xml_read_node_tag(doc, child, tag, sizeof tag);
    EXPECT_STREQ(tag, "<PageAttribute>");
    EXPECT_EQ(labelxml_test::Printed(doc).find("Component"), std::string::npos);
    EXPECT_EQ(labelxml_test::Printed(doc).find("PrintAttribute"), std::string::npos);

    LabelXmlData back;
    // Put in beforehand to show that the reader replaces the list and does not append to it.
    back.components.push_back(labelxml_test::SampleBox());
    ASSERT_EQ(ReadLabelXml(doc, 1, &back), 0);
    EXPECT_TRUE(back.components.empty());
    EXPECT_FALSE(back.printSettings.has_value());
    EXPECT_TRUE(SameBytes(back.page, label.page));
    // Label 2 was never written, and a label number without a node is reported as -1.
    EXPECT_EQ(ReadLabelXml(doc, 2, &back), -1);
}

// The fraction is cut off towards zero: 2.7 becomes 2 and -1.5 becomes -1, where rounding down
// would give -2.
TEST(LabelXmlDocument, OffsetIsStoredAsAWholeNumber)
{
    LabelXmlData label;
    label.page = CPage().Attrib();
    label.page.Offset = 2.7f;
    EXPECT_EQ(RoundTrip(label).page.Offset, 2.0f);
    label.page.Offset = -1.5f;
    EXPECT_EQ(RoundTrip(label).page.Offset, -1.0f);
}

TEST(LabelXmlDocument, ConfigurationValuesReplaceTheFilesPrinterSettings)
{
    LabelXmlData label;
    label.page = CPage().Attrib();
    label.page.Speed = 6;
    label.page.ReferenceX = 3.0f;
    // In order: speed, density, print mode, page type, reference x and reference y. They win over
    // the file's Speed of 6 and ReferenceX of 3.
    const PageConfigValues config { 4, 12, 1, 2, -1.0f, 5.0f };
    const PageAttribBlock page = RoundTrip(label, &config).page;
    EXPECT_EQ(page.Speed, 4);
    EXPECT_EQ(page.Density, 12);
    EXPECT_EQ(page.PrintMode1, 1);
    EXPECT_EQ(page.PageType, 2);
    EXPECT_EQ(page.ReferenceX, -1.0f);
    EXPECT_EQ(page.ReferenceY, 5.0f);
    // Not among the configured values, so the label's own resolution stays.
    EXPECT_EQ(page.DPI, label.page.DPI);
}

// A document as an older writer or another program may have left it.
XmlDoc Parsed(const std::string& labelBody)
{
    // The brackets around a value are part of the stored text, so they appear as entities here;
    // plain ones would be parsed as tags. The page holds only a resolution of 203.
    const std::string text = "<Tovik><Pellanor><Label><Label1><PageAttribute><DPI>&lt;203&gt;</DPI></PageAttribute>"
        + labelBody + "</Label1></Label></Pellanor></Tovik>";
    return xml_load_buf(text.data(), text.size());
}

// Three rules meet here. Some missing numbers get a default of the reader's, such as a weight of
// 400 or a bar width of 30; others become 0; missing text keeps what a new component has.
TEST(LabelXmlDocument, MissingFieldsTakeTheReadersDefaults)
{
    Doc doc(Parsed("<Component><Component1><Text><Common><Left>&lt;4.5&gt;</Left></Common></Text></Component1>"
                   "<Component2><Codebar Type=\"One-Dimensional\"><Hor>&lt;1&gt;</Hor></Codebar></Component2>"
                   "</Component>"));
    LabelXmlData back;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back), 0);
    ASSERT_EQ(back.components.size(), 2u);
    const auto& text = std::get<TextAttribBlock>(back.components[0].record);
    EXPECT_EQ(text.Common.Left, 4.5f);
    EXPECT_EQ(text.LogFont.lfWeight, 400);
    EXPECT_EQ(text.FontHeight, 12);
    EXPECT_EQ(text.LogFont.lfCharSet, 1);
    EXPECT_EQ(text.LogFont.lfPitchAndFamily, 32);
    EXPECT_EQ(text.Style.Style, 3);
    EXPECT_EQ(text.Style.AutoSize, 1);
    // Has no default of its own and reads as 0, unlike FontHeight, which becomes 12.
    EXPECT_EQ(text.LogFont.lfHeight, 0);
    // Text fields that are missing keep the new component's values.
    EXPECT_EQ(ReadWideField(text.LogFont.lfFaceName), QString::fromUtf16(kDefaultFontFace));
    const auto& barcode = std::get<CodebarAttribBlock>(back.components[1].record);
    EXPECT_EQ(barcode.BarWidth, 30.0f);
    EXPECT_EQ(barcode.BarHeight, 30.0f);
    EXPECT_EQ(barcode.Zint.scale, 5.0f);
    EXPECT_EQ(barcode.Zint.symbology, 0);
    EXPECT_EQ(barcode.Hor, 1.0f);
    EXPECT_EQ(back.page.DPI, 203);
    // The page follows the same rule: it has only its resolution in the document, and the missing
    // row count reads as 0.
    EXPECT_EQ(back.page.Rows, 0);
}

// Skipped nodes take up a number in the document but no place in the lists. Component3 and
// Component4 thus become entries 0 and 1, and Datasource2 becomes entry 0 of its text. The shape
// name is matched with its case, so "ellipse" in lower case counts as unknown.
TEST(LabelXmlDocument, UnknownNodesAreSkippedAndTheNumbersAfterThemRead)
{
    Doc doc(
        Parsed("<Component>"
               "<Component1><Gadget><X>&lt;1&gt;</X></Gadget></Component1>"
               "<Component2><Shape Shape=\"ellipse\"><Common><Left>&lt;1&gt;</Left></Common></Shape></Component2>"
               "<Component3><Text><Common><Left>&lt;7&gt;</Left></Common></Text><DataSource>"
               "<Datasource1><Hologram><A>&lt;1&gt;</A></Hologram></Datasource1>"
               "<Datasource2><Date><DateType>&lt;eXl5eQ==&gt;</DateType><Extra>x</Extra></Date></Datasource2>"
               "</DataSource></Component3>"
               "<Component4><Shape Shape=\"Line\"><Standard><Right>&lt;9&gt;</Right></Standard></Shape></Component4>"
               "</Component><Future>ignored</Future>"));
    LabelXmlData back;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back), 0);
    ASSERT_EQ(back.components.size(), 2u);
    EXPECT_EQ(std::get<TextAttribBlock>(back.components[0].record).Common.Left, 7.0f);
    ASSERT_EQ(back.components[0].sources.size(), 1u);
    ASSERT_EQ(back.components[0].sources[0].Kind(), DSKIND_DATE);
    // The value in the document is base64 and is decoded before it reaches the field. The unknown
    // Extra node beside it does no harm.
    EXPECT_EQ(ReadWideField(back.components[0].sources[0].Get<DateStruct>()->DateType), "yyyy");
    const auto& line = std::get<LineAttribBlock>(back.components[1].record);
    EXPECT_EQ(line.Right, 9.0f);
    // The document gives only Right; the reader copies it to the head's second point.
    EXPECT_EQ(line.Common.SecondX, 9.0f);
}

// A kind-12 source with no bytes, or fewer than its sub-record holds, reads
// as zeros past what is there.
TEST(LabelXmlDocument, Kind12SourceWithoutItsBytes)
{
    // The first source has no Bytes node at all, the second has one with three bytes, 1, 2 and 3.
    Doc doc(Parsed("<Component><Component1><Text><Common><Left>&lt;1&gt;</Left></Common></Text><DataSource>"
                   "<Datasource1><Kind12><DsKind>&lt;12&gt;</DsKind></Kind12></Datasource1>"
                   "<Datasource2><Kind12><Bytes>&lt;AQID&gt;</Bytes></Kind12></Datasource2>"
                   "</DataSource></Component1></Component>"));
    LabelXmlData back;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back), 0);
    ASSERT_EQ(back.components.size(), 1u);
    const DataSourceList& sources = back.components[0].sources;
    ASSERT_EQ(sources.size(), 2u);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        ASSERT_EQ(sources[i].Kind(), DSKIND_KIND12);
        const auto sub = sources[i].SubRecordBytes();
        // Makes sure the three bytes fit and that at least one more follows, so the zero filling
        // is really tested.
        ASSERT_GT(sub.size(), 3u);
        std::vector<std::byte> expected(sub.size(), std::byte { 0 });
        if (i == 1)
            expected[0] = std::byte { 1 }, expected[1] = std::byte { 2 }, expected[2] = std::byte { 3 };
        EXPECT_TRUE(std::equal(sub.begin(), sub.end(), expected.begin())) << i;
    }
}

// A document may not give a label more components or sources than a label
// may hold: what lies past the bound is not read, and the label says so.
TEST(LabelXmlDocument, ComponentsAndSourcesPastTheLabelBoundsAreNotRead)
{
    // Component nodes count whether or not this form knows their kind.
    const std::string line = "<Shape Shape=\"Line\"><Standard><Right>&lt;9&gt;</Right></Standard></Shape>";
    // Builds a document with the given number of unknown components, followed by one line. The
    // line's number is therefore unknown + 1.
    const auto componentsBefore = [&](std::size_t unknown) {
        std::string body = "<Component>";
        for (std::size_t i = 1; i <= unknown; ++i)
            body
                += "<Component" + std::to_string(i) + "><Gadget><X>1</X></Gadget></Component" + std::to_string(i) + ">";
        const std::string last = "Component" + std::to_string(unknown + 1);
        return body + "<" + last + ">" + line + "</" + last + "></Component>";
    };
    // The two sides of the bound: with one less than the maximum, the line is the last component
    // allowed; with exactly the maximum, it is one too many.
    for (const std::size_t unknown : { kMaxFileComponents - 1, kMaxFileComponents }) {
        SCOPED_TRACE(unknown);
        Doc doc(Parsed(componentsBefore(unknown)));
        LabelXmlData back;
        ASSERT_EQ(ReadLabelXml(doc, 1, &back), 0);
        const bool fits = unknown < kMaxFileComponents;
        // The flag is set only when something was left unread, so a label that just reaches the
        // bound is not reported as cut.
        EXPECT_EQ(back.cut, !fits);
        ASSERT_EQ(back.components.size(), fits ? 1u : 0u);
        if (fits) {
            EXPECT_EQ(std::get<LineAttribBlock>(back.components[0].record).Right, 9.0f);
        }
    }

    // Sources over many texts: the text past the bound keeps none, and no
    // component after it is read.
    constexpr std::size_t perText = 400;
    // Whole texts that fit under the bound. The division rounds down, so the next text always
    // crosses it: a bound of 1000, for instance, would give two full texts, and the third would
    // reach 1200.
    constexpr std::size_t fullTexts = kMaxFileDataSources / perText;
    std::string sources;
    for (std::size_t i = 1; i <= perText; ++i)
        sources += "<Datasource" + std::to_string(i) + "><Screen/></Datasource" + std::to_string(i) + ">";
    std::string body = "<Component>";
    // Two texts more than fit: the first crosses the bound, and the second shows that reading ends
    // there.
    for (std::size_t text = 1; text <= fullTexts + 2; ++text) {
        const std::string name = "Component" + std::to_string(text);
        body += "<" + name + "><Text><Common><Left>&lt;1&gt;</Left></Common></Text><DataSource>" + sources
            + "</DataSource></" + name + ">";
    }
    Doc doc(Parsed(body + "</Component>"));
    LabelXmlData back;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back), 0);
    EXPECT_TRUE(back.cut);
    // The text that crosses the bound is still kept as a component; only the one after it is
    // missing.
    ASSERT_EQ(back.components.size(), fullTexts + 1);
    for (std::size_t text = 0; text < fullTexts; ++text)
        ASSERT_EQ(back.components[text].sources.size(), perText) << text;
    // It keeps no sources rather than the part that would still have fitted.
    EXPECT_TRUE(back.components[fullTexts].sources.empty());
}

// The length of the picture bytes decides, not the size field beside them: four bytes stay four
// although the field says 4000.
TEST(LabelXmlDocument, PagePicturesKeepTheirRealLength)
{
    LabelXmlData label;
    label.page = CPage().Attrib();
    label.pagePictures[PAGE_PICTURE_BACKGROUND] = { 9, 8, 7, 6 };
    label.page.HaveBackgroundImage = 1;
    Doc doc;
    WriteLabelXml(doc, 1, label);
    // A size field that disagrees with the bytes, as a damaged or foreign file has it.
    xml_write(doc, Path("<PageAttribute><BackgroundImageSize>").c_str(), "<4000>");
    // The opposite case: a size of 12 with no bytes at all gives an empty picture and a size of 0.
    xml_write(doc, Path("<PageAttribute><LeftLaceSize>").c_str(), "<12>");
    xml_write(doc, Path("<PageAttribute><LeftLaceImageDate>").c_str(), "<>");
    LabelXmlData back;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back), 0);
    EXPECT_EQ(back.pagePictures[PAGE_PICTURE_BACKGROUND], label.pagePictures[PAGE_PICTURE_BACKGROUND]);
    EXPECT_EQ(back.page.BackgroundImageSize, 4);
    EXPECT_TRUE(back.pagePictures[PAGE_PICTURE_LEFT].empty());
    EXPECT_EQ(back.page.LeftLaceSize, 0);
}

// The same rule for a component's picture: the 300 bytes win over the Size of 5.
TEST(LabelXmlDocument, APictureSizeFollowsItsBytes)
{
    LabelXmlData label;
    LabelXmlComponent picture = labelxml_test::SamplePicture();
    picture.pictureSource.Size = 5; // disagrees with the 300 image bytes
    label.components.push_back(picture);
    const LabelXmlData back = RoundTrip(label);
    ASSERT_EQ(back.components.size(), 1u);
    EXPECT_EQ(back.components[0].image.size(), 300u);
    EXPECT_EQ(back.components[0].pictureSource.Size, 300);

    // Size is still 5 in the label at this point, so the 0 below can only come from the missing
    // bytes.
    label.components[0].image.clear();
    const LabelXmlData none = RoundTrip(label);
    EXPECT_TRUE(none.components[0].image.empty());
    EXPECT_EQ(none.components[0].pictureSource.Size, 0);
}

// The sources that remain are numbered one after another, so the serial source, third in the list,
// is read back as the second.
TEST(LabelXmlDocument, SourcesOfUnknownKindAreLeftOutWithoutAGap)
{
    DataSourceList sources;
    sources.emplace_back(DSKIND_DATE);
    sources.emplace_back(); // kind 0, no sub-record
    sources.emplace_back(DSKIND_SERIAL);
    Doc doc;
    XmlCursor cursor(doc);
    // The component gets a text node before its sources are written, as in a whole label, where
    // the sources stand beside the kind node.
    SelectXmlNode(cursor, XML_NODE_TEXT, 1, 1, 0);
    WriteXmlInt(cursor, 155, 1);
    WriteDataSourcesXml(doc, 1, 1, sources);
    const DataSourceList back = ReadDataSourcesXml(doc, 1, 1);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Kind(), DSKIND_DATE);
    EXPECT_EQ(back[1].Kind(), DSKIND_SERIAL);
}

// Labels in one document are kept apart by their number: the second is read with its own width and
// single line, not with parts of the first. Number 3 does not exist and gives -1.
TEST(LabelXmlDocument, TwoLabelsInOneDocument)
{
    LabelXmlData first = labelxml_test::SampleLabel();
    LabelXmlData second;
    second.page = CPage().Attrib();
    second.page.LabelSizeWidth = 50.0f;
    second.components.push_back(labelxml_test::SampleLine());
    Doc doc;
    WriteLabelXml(doc, 1, first);
    WriteLabelXml(doc, 2, second);
    LabelXmlData back1, back2, back3;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back1), 0);
    ASSERT_EQ(ReadLabelXml(doc, 2, &back2), 0);
    EXPECT_EQ(ReadLabelXml(doc, 3, &back3), -1);
    EXPECT_EQ(back1.components.size(), first.components.size());
    ASSERT_EQ(back2.components.size(), 1u);
    EXPECT_EQ(back2.page.LabelSizeWidth, 50.0f);
}

} // namespace

namespace {

// The caller may supply the record that each component starts from. The reader then puts the
// document's values and its own number defaults on top, while text fields that are missing and
// parts the document does not carry keep what the caller put there.
TEST(LabelXmlDocument, ComponentsStartFromTheRecordsTheCallerMakes)
{
    Doc doc(Parsed("<Component>"
                   "<Component1><Text><Common><Left>&lt;4&gt;</Left></Common></Text></Component1>"
                   "<Component2><Shape Shape=\"Oval\"><Common><Left>&lt;1&gt;</Left></Common></Shape></Component2>"
                   "<Component3><Shape Shape=\"Ellipse\"><Common><Left>&lt;2&gt;</Left></Common></Shape></Component3>"
                   "</Component>"));
    std::vector<ComponentKind> made;
    const NewComponentRecord newRecord = [&](ComponentKind kind) -> XmlComponentRecord {
        made.push_back(kind);
        XmlComponentRecord record = DefaultComponentRecord(kind);
        // Only text records are altered; for the ellipse the pointer is null and the default
        // record is returned as it is.
        if (auto* text = std::get_if<TextAttribBlock>(&record)) {
            text->Engine0016[3] = 0x77; // a byte of the engine's own
            WriteWideField(text->LogFont.lfFaceName, std::size(text->LogFont.lfFaceName), u"Engine Face");
            text->Common.SecondY = 6.5f;
        }
        return record;
    };
    LabelXmlData back;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back, nullptr, newRecord), 0);
    // Two calls for three components: the kind is settled before a record is asked for, so "Oval"
    // never gets that far.
    EXPECT_EQ(made, (std::vector<ComponentKind> { KIND_TEXT, KIND_ELLIPSE })) << "no component for an unknown shape";
    ASSERT_EQ(back.components.size(), 2u);
    const auto& text = std::get<TextAttribBlock>(back.components[0].record);
    EXPECT_EQ(text.Common.Left, 4.0f);
    EXPECT_EQ(text.Engine0016[3], 0x77);
    EXPECT_EQ(ReadWideField(text.LogFont.lfFaceName), "Engine Face");
    EXPECT_EQ(text.Common.SecondY, 6.5f);
    EXPECT_EQ(text.LogFont.lfWeight, 400) << "numbers still take the reader's defaults";
    EXPECT_EQ(std::get<EllipseAttribBlock>(back.components[1].record).Common.Left, 2.0f);
}

} // namespace

namespace {

// The caller's record maker may itself write a document (the label model
// makes components that way): the reader keeps reading its own nodes.
TEST(LabelXmlDocument, AReaderIsNotDisturbedByAWriterInBetween)
{
    const LabelXmlData label = labelxml_test::SampleLabel();
    // The reference is a read without a record maker, so any difference below comes from the
    // writing in between.
    const LabelXmlData plain = RoundTrip(label);
    Doc doc;
    WriteLabelXml(doc, 1, label);
    // Lives outside the callback, so the decoy labels pile up in one document while the reader
    // works on another.
    Doc other;
    int written = 0;
    const NewComponentRecord newRecord = [&](ComponentKind kind) -> XmlComponentRecord {
        LabelXmlData decoy = labelxml_test::SampleLabel();
        decoy.components = { labelxml_test::SampleLine() };
        // Each call writes the next label number, starting at 1, so no decoy overwrites an earlier
        // one. The count also shows how often the reader asked for a record.
        WriteLabelXml(other, ++written, decoy);
        return DefaultComponentRecord(kind);
    };
    LabelXmlData back;
    ASSERT_EQ(ReadLabelXml(doc, 1, &back, nullptr, newRecord), 0);
    // One call for each component, six in the sample; without this check the test could pass with
    // no writing in between.
    EXPECT_EQ(written, static_cast<int>(label.components.size()));
    ASSERT_EQ(back.components.size(), plain.components.size());
    for (std::size_t i = 0; i < plain.components.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.components[i].Kind(), plain.components[i].Kind());
        // The visit turns the variant's current alternative into a type at compile time, which
        // ExpectSameRecord needs as its template argument; decay strips the const reference from
        // it.
        std::visit(
            [&](const auto& record) {
                using Record = std::decay_t<decltype(record)>;
                ExpectSameRecord<Record>(plain.components[i], back.components[i]);
            },
            plain.components[i].record);
        ExpectSameSources(plain.components[i].sources, back.components[i].sources);
    }
}

} // namespace
