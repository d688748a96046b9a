/*
 * Pins the document format of the label XML layer: which id stands for which tag, which path each
 * node kind gets, and how values look between their angle brackets. The id tables come first, then
 * path building, then reads and writes that combine both. SelectXmlNode sets a cursor's path and
 * tag table, and the value functions find an id's tag in that table and use it below that path, so
 * a node has to be selected before a value is read or written. Raw xml_write calls place stored
 * texts that the typed writers would not produce, and some documents are printed and parsed again
 * before they are read.
 */
#include "model/xml/xml_access.h"

#include "tests/model/xml/xml_doc_holder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pellanor;
using labelxml_test::Doc;
using labelxml_test::ValueAt;

// ---- tables ----

std::set<int> IdsOf(std::span<const XmlTagEntry> entries)
{
    // The set swallows duplicate ids, so a doubled entry shows only in the entry count, which the
    // table test compares separately.
    std::set<int> ids;
    for (const XmlTagEntry& entry : entries)
        ids.insert(entry.id);
    return ids;
}

// Both ends are included and the exceptions are left out: Range(1, 76, { 60, 61, 64 }) gives 76 -
// 3 = 73 ids.
std::set<int> Range(int first, int last, std::set<int> except = {})
{
    std::set<int> ids;
    for (int id = first; id <= last; ++id)
        if (!except.count(id))
            ids.insert(id);
    return ids;
}

// Adding, dropping or renumbering an entry fails here. Ids are compared as sets, so the order of
// the entries is free.
TEST(XmlTagTables, HoldExactlyTheEstablishedIds)
{
    struct Case {
        const XmlTagTable* table;
        std::size_t count;
        std::set<int> ids;
    };
    // 216 to 237 are 22 ids and 242 to 286 are 45, together the 67 expected below; 238 to 241 must
    // stay absent.
    std::set<int> barcode = Range(216, 237);
    for (int id : Range(242, 286))
        barcode.insert(id);
    // 11 ids from 326 to 336, then 338 and 339, then 8 from 343 to 350, make 21. The gaps are part
    // of the expectation.
    std::set<int> shape = Range(326, 336);
    for (int id : { 338, 339 })
        shape.insert(id);
    for (int id : Range(343, 350))
        shape.insert(id);
    const Case cases[] = {
        { &PageTagTable, 73, Range(1, 76, { 60, 61, 64 }) },
        { &DataSourceTagTable, 78, Range(77, 154) },
        { &TextTagTable, 61, Range(155, 215) },
        { &CodebarTagTable, 67, barcode },
        { &PictureTagTable, 38, Range(287, 325, { 298 }) },
        { &ShapeTagTable, 21, shape },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->name);
        // Size and id set are both needed: a duplicate keeps the set equal but raises the size.
        EXPECT_EQ(c.table->entries.size(), c.count);
        EXPECT_EQ(IdsOf(c.table->entries), c.ids);
    }
}

TEST(XmlTagTables, IdsAreUniqueAcrossAllTablesAndTagsAreWellFormed)
{
    // Declared outside the loops, so that an id used by two different tables, or by a table's
    // entries and its extraEntries, collides as well.
    std::set<int> seen;
    for (const XmlTagTable* table : AllXmlTagTables()) {
        for (const auto part : { table->entries, table->extraEntries }) {
            for (const XmlTagEntry& entry : part) {
                SCOPED_TRACE(std::string(table->name) + " " + std::to_string(entry.id));
                EXPECT_TRUE(seen.insert(entry.id).second) << "id used twice";
                // One or two steps, each "<Name>".
                const std::string tag = entry.tag;
                std::vector<std::string> list;
                std::size_t at = 0;
                // Each turn takes one step and moves past its closing bracket. For
                // "<Ctl><Suffix>", close is 4 and gives "Ctl", then at is 5, close is 12 and gives
                // "Suffix", and at 13 the loop ends.
                while (at < tag.size()) {
                    ASSERT_EQ(tag[at], '<');
                    const auto close = tag.find('>', at);
                    // Has to end the test at once: with npos, close + 1 wraps to 0 and the loop
                    // would start over without end.
                    ASSERT_NE(close, std::string::npos);
                    // An empty step "<>" has its closing bracket exactly at at + 1 and is refused.
                    ASSERT_GT(close, at + 1);
                    list.push_back(tag.substr(at + 1, close - at - 1));
                    at = close + 1;
                }
                // An empty tag never enters the loop and is caught here.
                EXPECT_GE(list.size(), 1u);
                EXPECT_LE(list.size(), 2u);
            }
        }
    }
}

// Tags become element names in the document, so even spellings such as "<MaxSacle>" or
// "<UintWidth>" are fixed: a changed letter would address a different element, and stored values
// would no longer be found.
TEST(XmlTagTables, KeepTheirEstablishedSpellings)
{
    struct Case {
        const XmlTagTable* table;
        int id;
        const char* tag;
    };
    const Case cases[] = {
        { &PageTagTable, 1, "<PageSizeWidth>" },
        { &PageTagTable, 3, "<PageSizeWidthPI>" },
        { &PageTagTable, 5, "<LabelSizeWidth>" },
        { &PageTagTable, 7, "<DPI>" },
        { &PageTagTable, 12, "<Offset>" },
        { &PageTagTable, 62, "<PageDir>" },
        { &PageTagTable, 63, "<Rotate180>" },
        { &PageTagTable, 65, "<NotPrintBackgroundImage>" },
        { &PageTagTable, 72, "<BackgroungImageDate>" },
        { &PageTagTable, 76, "<BottomLaceImageDate>" },
        { &DataSourceTagTable, 77, "<Ctl><TrimLeftSpace>" },
        { &DataSourceTagTable, 99, "<Ctl><Suffix>" },
        { &DataSourceTagTable, 100, "<DsKind>" },
        { &DataSourceTagTable, 103, "<ObjContent>" },
        { &DataSourceTagTable, 121, "<String>" },
        { &DataSourceTagTable, 131, "<EnShift>" },
        { &DataSourceTagTable, 142, "<ResetOrginVal>" },
        { &DataSourceTagTable, 154, "<KeepLength>" },
        { &TextTagTable, 164, "<Common><TextName>" },
        { &TextTagTable, 173, "<Common><VariantIsOssication>" },
        { &TextTagTable, 176, "<Common><Content>" },
        { &TextTagTable, 190, "<LogFont><fUnderline>" },
        { &TextTagTable, 206, "<Style><MaxSacle>" },
        { &TextTagTable, 215, "<BitmapFontName>" },
        { &CodebarTagTable, 225, "<Common><CodebarName>" },
        { &CodebarTagTable, 234, "<Common><VariantIsAssociation>" },
        { &CodebarTagTable, 237, "<Common><Content>" },
        { &CodebarTagTable, 254, "<Standard><UintWidth>" },
        { &CodebarTagTable, 261, "<Zint><fgcolour>" },
        { &CodebarTagTable, 282, "<LogFont><FaceName>" },
        { &CodebarTagTable, 286, "<Hor>" },
        { &PictureTagTable, 295, "<Common><BackColor>" },
        { &PictureTagTable, 296, "<Common><ObjName>" },
        { &PictureTagTable, 297, "<Common><IsNonPrintElement>" },
        { &PictureTagTable, 299, "<Common><IsPrintVariable>" },
        { &PictureTagTable, 302, "<Standard><OrginalWidth>" },
        { &PictureTagTable, 318, "<GrayThreshold>" },
        { &PictureTagTable, 324, "<PictureBuffer><Size>" },
        { &PictureTagTable, 325, "<PictureBuffer><Data>" },
        { &ShapeTagTable, 335, "<Common><ShapeName>" },
        { &ShapeTagTable, 344, "<Standard><Kind>" },
        { &ShapeTagTable, 347, "<Standard><LineColor>" },
        { &ShapeTagTable, 350, "<Standard><Bottom>" },
    };
    for (const Case& c : cases) {
        const XmlTagEntry* entry = FindXmlTagIn(*c.table, c.id);
        // Stops the test on a missing id, because the next line dereferences the entry.
        ASSERT_NE(entry, nullptr) << c.id;
        EXPECT_STREQ(entry->tag, c.tag) << c.id;
    }
    // The page tags are the field names; the LogFont groups of text and
    // barcode hold the same tags in the same member order.
    for (int i = 0; i < 14; ++i)
        EXPECT_STREQ(FindXmlTagIn(TextTagTable, 184 + i)->tag, FindXmlTagIn(CodebarTagTable, 269 + i)->tag);
    // The loop only compares the two tables with each other. These two lines tie its ends, 184 and
    // 184 + 13 = 197, to actual tags, so that both tables cannot shift together unnoticed.
    EXPECT_STREQ(FindXmlTagIn(TextTagTable, 184)->tag, "<LogFont><Height>");
    EXPECT_STREQ(FindXmlTagIn(TextTagTable, 197)->tag, "<LogFont><FaceName>");
}

// A kind node written below a component or a source is read back as that
// kind, so no two kinds share a node text. (The texts themselves are held by
// the golden documents.)
TEST(XmlNodeTables, KindNodesAreReadBackAsTheirKinds)
{
    // The position in each array is also the node number: the kind at index i is written to, and
    // read back from, number i + 1.
    const XmlNodeKind componentKinds[] = { XML_NODE_TEXT, XML_NODE_CODEBAR, XML_NODE_PICTURE, XML_NODE_SHAPE };
    const XmlNodeKind sourceKinds[] = { XML_NODE_SCREEN, XML_NODE_OBJECT, XML_NODE_DATE, XML_NODE_TIME, XML_NODE_SERIAL,
        XML_NODE_DATABASE, XML_NODE_AICODE, XML_NODE_EXCEL, XML_NODE_KEYBOARD, XML_NODE_KIND12 };
    Doc doc;
    XmlCursor writer(doc);
    int component = 0;
    for (const XmlNodeKind kind : componentKinds) {
        SelectXmlNode(writer, kind, 1, ++component, 0);
        // The value gives the kind node a child. The component number rises with each kind, so no
        // component holds two of these kinds.
        xml_write(doc, (writer.path + "<Value>").c_str(), "<1>");
    }
    int source = 0;
    for (const XmlNodeKind kind : sourceKinds) {
        // component stays at 4 here, so all sources go below the last component, next to its Shape
        // node.
        SelectXmlNode(writer, kind, 1, component, ++source);
        xml_write(doc, (writer.path + "<Value>").c_str(), "<1>");
    }
    // Reading from a printed and parsed copy shows that the kinds survive in the text and not just
    // in the tree in memory.
    Doc reloaded(labelxml_test::Reloaded(doc));
    XmlCursor reader(reloaded);
    for (int i = 0; i < component; ++i) {
        // The path ends above the kind node, so the kind has to be found from the component's
        // children. Component 4 also holds the sources and must still be read as a shape.
        SelectXmlNode(reader, XML_NODE_COMPONENT, 1, i + 1, 0);
        EXPECT_EQ(ReadXmlNodeKind(reader), componentKinds[i]) << "component " << i + 1;
    }
    for (int i = 0; i < source; ++i) {
        SelectXmlNode(reader, XML_NODE_DATASOURCE, 1, component, i + 1);
        EXPECT_EQ(ReadXmlNodeKind(reader), sourceKinds[i]) << "source " << i + 1;
    }
}

// ---- paths ----

TEST(SelectXmlNode, BuildsPathsAndChoosesTables)
{
    // Building a path touches no document, so 0 stands in its place.
    XmlCursor cursor(0);
    SelectXmlNode(cursor, XML_NODE_TEXT, 1, 2, 0);
    EXPECT_EQ(cursor.path, "<Tovik><Pellanor><Label><Label1><Component><Component2><Text>");
    EXPECT_EQ(cursor.table, &TextTagTable);

    // The cursor is reused on purpose: every selection replaces the previous path instead of
    // adding to it.
    SelectXmlNode(cursor, XML_NODE_SERIAL, 1, 3, 2);
    EXPECT_EQ(cursor.path, "<Tovik><Pellanor><Label><Label1><Component><Component3><DataSource><Datasource2><Serial>");
    EXPECT_EQ(cursor.table, &DataSourceTagTable);
    SelectXmlNode(cursor, XML_NODE_DATASOURCE, 1, 3, 3);
    EXPECT_EQ(cursor.path, "<Tovik><Pellanor><Label><Label1><Component><Component3><DataSource><Datasource3>");
    EXPECT_EQ(cursor.table, &DataSourceTagTable);

    SelectXmlNode(cursor, XML_NODE_PAGE, 12, 0, 0);
    EXPECT_EQ(cursor.path, "<Tovik><Pellanor><Label><Label12><PageAttribute>");
    EXPECT_EQ(cursor.table, &PageTagTable);
    // Selected right after a page node, so the table kept is the page's. Values read through a
    // component cursor would use whatever table was chosen before.
    SelectXmlNode(cursor, XML_NODE_COMPONENT, 1, 4, 0);
    EXPECT_EQ(cursor.table, &PageTagTable) << "a component node keeps the table";
    SelectXmlNode(cursor, XML_NODE_PREVIEW, 0, 0, 0);
    EXPECT_EQ(cursor.path, "<Tovik><Pellanor><Preview>");

    // The star becomes the two root steps and each question mark takes the next number in turn: 7,
    // then 8. The 9 has no mark left and is dropped.
    std::string path = "*<A?><B?>";
    ExpandXmlPath(path, 7, 8, 9);
    EXPECT_EQ(path, "<Tovik><Pellanor><A7><B8>");
}

// Every node kind's path, numbers in turn for the marks of its steps only.
TEST(SelectXmlNode, PathOfEveryKind)
{
    // Three different numbers, one of them negative, show which number lands in which step; -4 is
    // written with its sign, as "Component-4".
    const std::string label = "<Tovik><Pellanor><Label><Label3>";
    const std::string component = label + "<Component><Component-4>";
    const std::string source = component + "<DataSource><Datasource15>";
    const struct {
        XmlNodeKind kind;
        std::string path;
    } cases[] = {
        { XML_NODE_LABEL, label },
        { XML_NODE_PRINT, label + "<PrintAttribute>" },
        { XML_NODE_COMPONENT, component },
        { XML_NODE_CODEBAR, component + "<Codebar>" },
        { XML_NODE_PICTURE, component + "<Picture>" },
        { XML_NODE_SHAPE, component + "<Shape>" },
        { XML_NODE_SCREEN, source + "<Screen>" },
        { XML_NODE_EXCEL, source + "<Excel>" },
        { XML_NODE_KEYBOARD, source + "<Keyboard>" },
        { XML_NODE_KIND12, source + "<Kind12>" },
        { XML_NODE_LINE, "<Tovik><Pellanor><Line>" }, // no table of its own: the node text alone
        { XML_NODE_ROOT, "<Tovik><Pellanor><Tovik><Pellanor>" },
    };
    for (const auto& c : cases) {
        XmlCursor cursor(0);
        // All kinds get the same three numbers; a kind with fewer marks ignores the rest, as the
        // label kind uses only the 3.
        SelectXmlNode(cursor, c.kind, 3, -4, 15);
        EXPECT_EQ(cursor.path, c.path) << c.kind;
    }
}

// ---- values ----

constexpr const char* kPagePath = "<Tovik><Pellanor><Label><Label1><PageAttribute>";

TEST(XmlValues, WriteInTheDocumentSyntax)
{
    Doc doc;
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_PAGE, 1, 0, 0);
    WriteXmlInt(cursor, 7, -5);
    // Floats are stored with six decimals, whole numbers too.
    WriteXmlFloat(cursor, 5, 72.0f);
    WriteXmlText(cursor, 1, "abc", 8); // an id of another kind of value: the syntax is the caller's
    WriteXmlInt(cursor, 64, 9); // no tag: nothing written
    WriteXmlInt(cursor, 9999, 9);
    // ValueAt returns the stored text with its angle brackets, so the expectations include them.
    EXPECT_EQ(ValueAt(doc, std::string(kPagePath) + "<DPI>"), "<-5>");
    EXPECT_EQ(ValueAt(doc, std::string(kPagePath) + "<LabelSizeWidth>"), "<72.000000>");
    // Texts are stored in Base64: the three bytes of "abc" give "YWJj". The 8 passed above is thus
    // an upper bound, and neither the terminator nor padding up to it is stored.
    EXPECT_EQ(ValueAt(doc, std::string(kPagePath) + "<PageSizeWidth>"), "<YWJj>");
    EXPECT_EQ(labelxml_test::Printed(doc).find("9999"), std::string::npos);
}

// A complete group, even an empty one, counts as a value, and "<>" reads as 0. The default is for
// a missing element or a group that is not closed.
TEST(XmlValues, ReadTheFirstGroupOrTheDefault)
{
    Doc doc;
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_PAGE, 1, 0, 0);
    struct Case {
        const char* stored; // null: no element
        // The same stored text goes through both readers: "<3.500000>" is cut to 3 as an int, and
        // characters after the number are ignored. In "x>y<8>" the first closing bracket comes
        // before any opening one and is skipped.
        int asInt;
        float asFloat;
    };
    const Case cases[] = {
        { "<3.500000>", 3, 3.5f },
        { "<-5>", -5, -5.0f },
        { "<>", 0, 0.0f },
        { "<12><99>", 12, 12.0f },
        { "no group", 77, 77.0f },
        { nullptr, 77, 77.0f },
        { "< 2.25abc>", 2, 2.25f },
        { "<+4>", 4, 4.0f },
        { "x>y<8>", 8, 8.0f },
        { "ab<7", 77, 77.0f },
        // Past the short values, as long texts (pictures, wide texts) are.
        { "a text of more than thirty-two characters <6>", 6, 6.0f },
        { "a text of more than thirty-two characters <6", 77, 77.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // A new document per case, so that the null case really finds no element rather than the
        // value of the case before.
        Doc fresh;
        XmlCursor freshCursor(fresh);
        SelectXmlNode(freshCursor, XML_NODE_PAGE, 1, 0, 0);
        if (c.stored)
            xml_write(fresh, (std::string(kPagePath) + "<DPI>").c_str(), c.stored);
        EXPECT_EQ(ReadXmlInt(freshCursor, 7, 77), c.asInt);
        EXPECT_FLOAT_EQ(ReadXmlFloat(freshCursor, 7, 77.0f), c.asFloat);
    }
    EXPECT_EQ(ReadXmlInt(cursor, 64, 5), 5) << "an id without tag gives the default";
}

TEST(XmlValues, BlobsBreakTheirLinesAfter76Characters)
{
    struct Case {
        std::size_t length;
        std::string expectedTail; // after the first 76 characters
    };
    // 57 bytes fill exactly 76 Base64 characters, since 57 / 3 * 4 = 76, and the break follows
    // even though nothing comes after it. One byte more gives "OQ==" on the next line, two give
    // "OTk="; a short last line gets no break.
    const Case cases[] = { { 57, "\r\n" }, { 58, "\r\nOQ==" }, { 59, "\r\nOTk=" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Doc doc;
        XmlCursor cursor(doc);
        SelectXmlNode(cursor, XML_NODE_PAGE, 1, 0, 0);
        const std::vector<std::uint8_t> bytes(c.length, '9');
        WriteXmlBlob(cursor, 72, bytes);
        const std::string stored = ValueAt(doc, std::string(kPagePath) + "<BackgroungImageDate>");
        // Opening bracket, full line, tail and closing bracket: for 58 bytes 1 + 76 + 6 + 1 = 84.
        // The tail therefore starts at offset 77.
        ASSERT_EQ(stored.size(), 1 + 76 + c.expectedTail.size() + 1);
        EXPECT_EQ(stored.substr(77, c.expectedTail.size()), c.expectedTail);
        // Through printing and parsing, the line break and the bytes survive.
        Doc reloaded(labelxml_test::Reloaded(doc));
        XmlCursor reread(reloaded);
        SelectXmlNode(reread, XML_NODE_PAGE, 1, 0, 0);
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(ReadXmlBlob(reread, 72, &back));
        EXPECT_EQ(back, bytes);
    }
}

TEST(XmlValues, EmptyGroupsAndMissingElements)
{
    Doc doc;
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_PAGE, 1, 0, 0);
    xml_write(doc, (std::string(kPagePath) + "<BackgroungImageDate>").c_str(), "<>");
    // Filled beforehand, so that clearing the output can be told from leaving it alone.
    std::vector<std::uint8_t> bytes { 1, 2, 3 };
    EXPECT_TRUE(ReadXmlBlob(cursor, 72, &bytes));
    EXPECT_TRUE(bytes.empty());
    bytes = { 1, 2, 3 };
    EXPECT_FALSE(ReadXmlBlob(cursor, 73, &bytes));
    EXPECT_EQ(bytes.size(), 3u) << "a missing element leaves the output alone";

    char16_t wide[8] = u"keep";
    // The missing element has to be read first, since the empty group after it overwrites the
    // buffer.
    ReadXmlWideText(cursor, 73, wide, 8);
    EXPECT_EQ(std::u16string(wide), u"keep");
    ReadXmlWideText(cursor, 72, wide, 8);
    EXPECT_EQ(std::u16string(wide), u"");
}

TEST(XmlValues, TextsAreCutToTheirFields)
{
    Doc doc;
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_CODEBAR, 1, 1, 0);
    // Sixteen characters go into the document uncut; the limit is applied on reading, by the size
    // of the receiving field.
    WriteXmlText(cursor, 261, "0123456789ABCDEF", 16);
    char colour[10];
    // Without this fill, a zero already in the buffer could hide a missing terminator. Ten bytes
    // hold nine characters and the terminator.
    std::memset(colour, 'x', sizeof colour);
    ReadXmlText(cursor, 261, colour, sizeof colour);
    EXPECT_STREQ(colour, "012345678");

    SelectXmlNode(cursor, XML_NODE_TEXT, 1, 1, 0);
    WriteXmlWideText(cursor, 164, u"标签名称 and more");
    char16_t name[5];
    // The size counts char16_t units and not bytes: 5 leaves room for four characters and the
    // terminator.
    ReadXmlWideText(cursor, 164, name, 5);
    EXPECT_EQ(std::u16string(name), u"标签名称");
}

TEST(XmlValues, WideTextsTravelInTheCodePage)
{
    Doc doc;
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_TEXT, 1, 1, 0);
    const std::u16string text = u"价格 ¥12.50 — ok";
    WriteXmlWideText(cursor, 164, text);
    // Far larger than the text, so that nothing is cut and the comparison covers the conversion
    // alone.
    char16_t back[80] = {};
    ReadXmlWideText(cursor, 164, back, 80);
    EXPECT_EQ(std::u16string(back), text);

    // An unpaired surrogate has no code-page form: it comes back replaced.
    const char16_t broken[] = { u'a', 0xD800, u'b', 0 };
    WriteXmlWideText(cursor, 164, broken);
    // The buffer still holds the longer text from before, so "a?b" also shows that the new text is
    // terminated. Only the surrogate is replaced; its neighbours stay.
    ReadXmlWideText(cursor, 164, back, 80);
    EXPECT_EQ(std::u16string(back), u"a?b");
}

TEST(XmlNodes, KindAttributesChildrenAndKinds)
{
    Doc doc;
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_SHAPE, 1, 1, 0);
    WriteKindAttrib(cursor, KIND_ATTRIB_ELLIPSE);
    EXPECT_EQ(ReadShapeKind(cursor), KIND_ATTRIB_ELLIPSE);
    // Written past WriteKindAttrib to store a text that ReadShapeKind does not know: the
    // lower-case spelling is no match and reads as 0.
    xml_write_attrib(doc, cursor.path.c_str(), "Shape", "ellipse");
    EXPECT_EQ(ReadShapeKind(cursor), 0);
    WriteKindAttrib(cursor, 9); // no such entry: nothing changes
    EXPECT_EQ(ReadShapeKind(cursor), 0);

    SelectXmlNode(cursor, XML_NODE_COMPONENT, 1, 1, 0);
    // Component 1 got no value, only the attribute on its Shape node; that node is already a child
    // and makes the component exist.
    EXPECT_TRUE(XmlNodeExists(cursor));
    EXPECT_EQ(ReadXmlNodeKind(cursor), XML_NODE_SHAPE);
    SelectXmlNode(cursor, XML_NODE_COMPONENT, 1, 2, 0);
    EXPECT_FALSE(XmlNodeExists(cursor));
    EXPECT_EQ(ReadXmlNodeKind(cursor), XML_NODE_NONE);

    // A node without children counts as missing; a two-step text never matches.
    xml_write(doc, "<Tovik><Pellanor><Label><Label1><Component><Component3>", "<1>");
    SelectXmlNode(cursor, XML_NODE_COMPONENT, 1, 3, 0);
    EXPECT_FALSE(XmlNodeExists(cursor));
    xml_write(doc, "<Tovik><Pellanor><Label><Label1><Component><Component4><Label><X>", "<1>");
    SelectXmlNode(cursor, XML_NODE_COMPONENT, 1, 4, 0);
    // Existing and having a kind are separate questions: any child makes the node exist, but only
    // a child named like a one-step kind text gives it a kind.
    EXPECT_TRUE(XmlNodeExists(cursor));
    EXPECT_EQ(ReadXmlNodeKind(cursor), XML_NODE_NONE);
}

} // namespace
