/*
 * Exercises the handle-based XML calls on documents in memory, on printed text and on settings
 * files in temporary directories. A test builds a document by writing at paths such as <A><B> or
 * by loading text, then checks it by path, by node or through the whole printed text. Write and
 * read calls answer 1 when done and 0 when refused, while calls that give a document or node
 * answer 0 for none. The helpers turn a failed read into a marker string, so that a plain
 * comparison shows it.
 */
#include "platform/markwen/markwen.h"

#include "tests/support/file_size_limit.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Owns one document for a test.
class Doc {
public:
    // Takes over the handle, so a test must not free it as well. The test that frees a document by
    // hand keeps it as a plain XmlDoc for that reason.
    explicit Doc(XmlDoc handle) : handle_(handle) { }
    ~Doc() { xml_free(handle_); }
    // A copy would free the same document a second time when it went out of scope.
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    XmlDoc handle() const { return handle_; }
    // Lets a Doc be passed straight to the xml_ calls; assertions about the handle itself use
    // handle(), which compares and prints as a plain number.
    operator XmlDoc() const { return handle_; }

private:
    XmlDoc handle_;
};

std::string Printed(XmlDoc doc)
{
    std::string text;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // After a failed print the caller still gets whatever text holds.
    EXPECT_TRUE(xml_print_string(doc, &text));
    return text;
}

std::string ReadText(XmlDoc doc, const char* path)
{
    char* text = nullptr;
    // A missing element gets a marker, which keeps it apart from an element that exists with an
    // empty value and reads as "".
    if (!xml_readtext(doc, path, &text))
        return "(missing)";
    // The call hands over an array that the caller must release with delete[], so the text is
    // copied first.
    std::string value(text);
    delete[] text;
    return value;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // The marker tells a file that cannot be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST(Markwen, WritesByPathAndReadsBack)
{
    Doc doc(xml_create());
    ASSERT_NE(doc.handle(), 0u);
    // The angle brackets around the number belong to the value: it is stored and read back as the
    // five characters <203>.
    EXPECT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><PageAttribute><DPI>", "<203>"), 1);
    EXPECT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><PageAttribute><Speed>", "<2>"), 1);
    // Writing to a path that exists replaces the value instead of adding a second DPI; the read
    // below gives <300>, not <203>.
    EXPECT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><PageAttribute><DPI>", "<300>"), 1);

    EXPECT_EQ(ReadText(doc, "<Tovik><Pellanor><Label><Label1><PageAttribute><DPI>"), "<300>");
    EXPECT_EQ(ReadText(doc, "<Tovik><Pellanor><Label><Label1><PageAttribute><Speed>"), "<2>");
    // An element that exists only as a step along a path has an empty value.
    EXPECT_EQ(ReadText(doc, "<Tovik><Pellanor><Label>"), "");
    EXPECT_EQ(ReadText(doc, "<Tovik><Pellanor><Label><Label2>"), "(missing)");
    // The first step must match the root element, which is Tovik here.
    EXPECT_EQ(ReadText(doc, "<Other><Pellanor>"), "(missing)");

    char buffer[8];
    // A known filling shows whether a failed read touched the buffer.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(xml_read(doc, "<Tovik><Pellanor><Label><Label9>", buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], 'x') << "a missing element leaves the buffer alone";
    // The size passed is 4 although the buffer has 8 bytes: three characters of <300> fit, and the
    // fourth byte is the terminating zero. A cut value still counts as read.
    ASSERT_EQ(xml_read(doc, "<Tovik><Pellanor><Label><Label1><PageAttribute><DPI>", buffer, 4), 1);
    EXPECT_STREQ(buffer, "<30") << "cut to the buffer and terminated";
}

TEST(Markwen, RejectsPathsThatAreNotElementNames)
{
    Doc doc(xml_create());
    ASSERT_EQ(xml_write(doc, "<Pellanor><User>", "kept"), 1);
    // The list mixes paths with no complete step, steps that are not element names (empty, a
    // question mark, a leading digit, a space) and text between steps. <Other><User> is well
    // formed but names a second root. Some entries begin with valid steps, so a call that made
    // elements while still parsing would leave traces.
    const char* badPaths[] = {
        "",
        "<>",
        "<Pellanor",
        "Pellanor",
        "<Pellanor><User><?><Speed>",
        "<Pellanor>junk<User>",
        "<Pellanor><1st>",
        "<Pellanor><a b>",
        "<Other><User>",
        nullptr,
    };
    for (const char* path : badPaths) {
        SCOPED_TRACE(path ? path : "(null)");
        EXPECT_EQ(xml_write(doc, path, "x"), 0);
        EXPECT_EQ(xml_write_attrib(doc, path, "Shape", "Line"), 0);
        EXPECT_EQ(xml_firstchildnode(doc, path), 0u);
    }
    // Comparing the whole text shows that the refused calls added no element and no attribute. It
    // also fixes the printed form: the declaration first, one tab for each level, and a line break
    // at the end.
    EXPECT_EQ(Printed(doc), "<?xml version=\"1.0\"?>\n<Pellanor>\n\t<User>kept</User>\n</Pellanor>\n");
}

TEST(Markwen, EscapesMarkupCharactersInValuesAndAttributes)
{
    Doc doc(xml_create());
    ASSERT_EQ(xml_write(doc, "<Pellanor><User><Qvz><Speed>", "<3>"), 1);
    ASSERT_EQ(xml_write(doc, "<Pellanor><User><Qvz><LastOpenFile>", "<a&b \"c\" 'd'>"), 1);
    ASSERT_EQ(xml_write_attrib(doc, "<Pellanor><User><Qvz>", "Note", "x<y>&\"z\""), 1);
    const std::string text = Printed(doc);
    EXPECT_NE(text.find("<Speed>&lt;3&gt;</Speed>"), std::string::npos) << text;
    // Only the start of this value is checked in the text, which leaves open how quotes are
    // written; the reads after loading check them.
    EXPECT_NE(text.find("&lt;a&amp;b"), std::string::npos) << text;
    // An unescaped <3> would be taken for markup when the text is loaded.
    EXPECT_EQ(text.find("<3>"), std::string::npos) << text;

    Doc loaded(xml_load_buf(text.data(), text.size()));
    ASSERT_NE(loaded.handle(), 0u);
    EXPECT_EQ(ReadText(loaded, "<Pellanor><User><Qvz><Speed>"), "<3>");
    EXPECT_EQ(ReadText(loaded, "<Pellanor><User><Qvz><LastOpenFile>"), "<a&b \"c\" 'd'>");
    char note[64] = {};
    ASSERT_EQ(xml_read_attrib(loaded, "<Pellanor><User><Qvz>", "Note", note, sizeof note), 1);
    EXPECT_STREQ(note, "x<y>&\"z\"");
}

TEST(Markwen, PrintThenLoadGivesTheSameDocument)
{
    Doc doc(xml_create());
    // The value contains a CR LF pair. Standard XML parsing turns a raw pair in text into a single
    // LF, so the printed form has to protect the CR for the comparison after loading to hold.
    const std::string base64WithBreaks
        = "<QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\r\nNTY3ODk=>";
    ASSERT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><PageAttribute><DPI>", "<203>"), 1);
    ASSERT_EQ(xml_write_attrib(
                  doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Codebar>", "Type", "Two-Dimensional"),
        1);
    ASSERT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Codebar><Name>",
                  base64WithBreaks.c_str()),
        1);
    // An empty value is covered by the comparison of the two printed texts; it is not read back by
    // itself.
    ASSERT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Codebar><Empty>", ""), 1);
    // A value of blanks only would be lost if loading treated it as indentation between tags.
    ASSERT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Codebar><Blank>", "  "), 1);
    ASSERT_EQ(xml_write(doc, "<Tovik><Pellanor><Preview><Title>", "<标签 ü>"), 1);

    char* text = nullptr;
    const int length = xml_print(doc, &text);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(length, static_cast<int>(std::strlen(text)) + 1) << "the length counts the terminating zero";

    // The terminating zero is counted in length but is not part of the document, so one byte less
    // is loaded.
    Doc loaded(xml_load_buf(text, static_cast<std::size_t>(length - 1)));
    ASSERT_NE(loaded.handle(), 0u);
    EXPECT_EQ(Printed(loaded), std::string(text));
    // The printed text belongs to the caller, who frees it with delete[] after its last use.
    delete[] text;
    EXPECT_EQ(
        ReadText(loaded, "<Tovik><Pellanor><Label><Label1><Component><Component1><Codebar><Name>"), base64WithBreaks);
    EXPECT_EQ(ReadText(loaded, "<Tovik><Pellanor><Label><Label1><Component><Component1><Codebar><Blank>"), "  ");
    EXPECT_EQ(ReadText(loaded, "<Tovik><Pellanor><Preview><Title>"), "<标签 ü>");
}

TEST(Markwen, LoadRejectsMalformedText)
{
    // In order: no text at all, an element left open, a closing tag of another name, text without
    // an element, elements that cross, and two root elements.
    const char* inputs[] = { "", "<a>", "<a></b>", "not xml", "<a><b></a>", "<a/><b/>" };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_EQ(xml_load_buf(input, std::strlen(input)), 0u);
    }
    // A null buffer is refused even when the size claims five bytes.
    EXPECT_EQ(xml_load_buf(nullptr, 5), 0u);
}

TEST(Markwen, FirstChildNodeGivesTagAndValue)
{
    Doc doc(xml_create());
    const char* component = "<Tovik><Pellanor><Label><Label1><Component><Component1>";
    ASSERT_EQ(
        xml_write_attrib(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Shape>", "Shape", "Ellipse"), 1);
    // This goes into the Shape element that the attribute call above made, so Component1 has one
    // Shape, followed by DataSource.
    ASSERT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Shape><Left>", "<1>"), 1);
    ASSERT_EQ(xml_write(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><DataSource>", "v"), 1);

    // Children come in the order they were made, so the first one is Shape and not DataSource.
    const XmlNode first = xml_firstchildnode(doc, component);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(xml_firstchildnode(doc, component), first) << "the same node keeps its handle";
    char tag[16];
    ASSERT_EQ(xml_read_node_tag(doc, first, tag, sizeof tag), 1);
    // A tag is given with its angle brackets, in the form of a path step.
    EXPECT_STREQ(tag, "<Shape>");
    char shape[2048] = {};
    ASSERT_EQ(xml_read_attrib(
                  doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Shape>", "Shape", shape, sizeof shape),
        1);
    EXPECT_STREQ(shape, "Ellipse");
    // The buffer still holds Ellipse from the read before; new contents make a change by the
    // failing read visible.
    std::strcpy(shape, "untouched");
    EXPECT_EQ(xml_read_attrib(
                  doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Shape>", "Type", shape, sizeof shape),
        0);
    EXPECT_STREQ(shape, "untouched");

    // The path names Shape, so the node returned is its child Left, whose value is <1>.
    const XmlNode leaf = xml_firstchildnode(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Shape>");
    char value[16];
    ASSERT_EQ(xml_read_node_val(doc, leaf, value, sizeof value), 1);
    EXPECT_STREQ(value, "<1>");
    // A leaf has no child; a missing element neither; unknown handles read nothing.
    EXPECT_EQ(xml_firstchildnode(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><DataSource>"), 0u);
    EXPECT_EQ(xml_firstchildnode(doc, "<Tovik><Pellanor><Label><Label2>"), 0u);
    EXPECT_EQ(xml_read_node_tag(doc, 9999, tag, sizeof tag), 0);
    // 0 is what a failed lookup returns, so passing such a result on reads nothing.
    EXPECT_EQ(xml_read_node_tag(doc, 0, tag, sizeof tag), 0);
}

TEST(Markwen, NodeCallsWorkBelowTheNodeTheyAreGiven)
{
    Doc doc(xml_create());
    // One call makes every element along the path and returns the last of them, Text.
    const XmlNode text = xml_make_node(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Text>");
    ASSERT_NE(text, 0u);
    EXPECT_EQ(xml_find_node(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Text>"), text);
    EXPECT_EQ(xml_make_node(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Text>"), text)
        << "making an element that exists gives that element";

    // Paths given with a node start below it: the first step is a child of Text, not Text itself.
    EXPECT_EQ(xml_write_at(doc, text, "<Common><Left>", "<1.5>"), 1);
    EXPECT_EQ(xml_write_at(doc, text, "<Common><Top>", "a<b&c"), 1);
    EXPECT_EQ(xml_write_node_attrib(doc, text, "Type", "One-Dimensional"), 1);
    EXPECT_EQ(ReadText(doc, "<Tovik><Pellanor><Label><Label1><Component><Component1><Text><Common><Left>"), "<1.5>")
        << "written below the node, read by the whole path";

    std::string value = "untouched";
    ASSERT_EQ(xml_read_at(doc, text, "<Common><Top>", &value), 1);
    EXPECT_EQ(value, "a<b&c");
    value = "untouched";
    EXPECT_EQ(xml_read_at(doc, text, "<Common><Width>", &value), 0);
    EXPECT_EQ(xml_read_node_attrib(doc, text, "Shape", &value), 0);
    EXPECT_EQ(value, "untouched") << "a missing element or attribute leaves the value alone";
    ASSERT_EQ(xml_read_node_attrib(doc, text, "Type", &value), 1);
    EXPECT_EQ(value, "One-Dimensional");

    const XmlNode common = xml_find_child(doc, text, "<Common>");
    ASSERT_NE(common, 0u);
    // Both writes above went into one Common element, so it is the first child as well as the one
    // found by name.
    EXPECT_EQ(xml_first_child_of(doc, text), common);
    EXPECT_EQ(xml_find_child(doc, common, "<Width>"), 0u);
    const XmlNode left = xml_first_child_of(doc, common);
    char tag[16];
    ASSERT_EQ(xml_read_node_tag(doc, left, tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "<Left>");
    EXPECT_EQ(xml_first_child_of(doc, left), 0u) << "a leaf has no child element";
    // As with whole paths, making a child that already exists returns its handle and adds nothing.
    EXPECT_EQ(xml_make_child(doc, common, "<Left>"), left);
}

TEST(Markwen, NodeCallsRefuseBadNodesAndPathsAndMakeNothing)
{
    Doc doc(xml_create());
    const XmlNode node = xml_make_node(doc, "<Tovik><Pellanor>");
    ASSERT_NE(node, 0u);
    // The text before the refused calls, compared again after them.
    const std::string before = Printed(doc);
    std::string value;
    // The cast gives the null pointer the type of the other entries; a braced list in a
    // range-based for must have a single element type. The last three paths begin with a valid
    // <Common>, which must not be left behind when a later part is refused.
    for (const char* path :
        { static_cast<const char*>(nullptr), "", "Left", "<Common>x<Left>", "<Common><1Left>", "<Common><Left" }) {
        SCOPED_TRACE(path ? path : "(null)");
        EXPECT_EQ(xml_write_at(doc, node, path, "v"), 0);
        EXPECT_EQ(xml_make_child(doc, node, path), 0u);
        EXPECT_EQ(xml_find_child(doc, node, path), 0u);
        EXPECT_EQ(xml_read_at(doc, node, path, &value), 0);
    }
    EXPECT_EQ(Printed(doc), before) << "a refused path made no element along it";

    for (const XmlNode unknown : { XmlNode { 0 }, XmlNode { 9999 } }) {
        EXPECT_EQ(xml_write_at(doc, unknown, "<A>", "v"), 0);
        EXPECT_EQ(xml_make_child(doc, unknown, "<A>"), 0u);
        EXPECT_EQ(xml_write_node_attrib(doc, unknown, "A", "v"), 0);
        EXPECT_EQ(xml_first_child_of(doc, unknown), 0u);
    }
    // Attribute names follow the same rule as steps here: they may not start with a digit.
    EXPECT_EQ(xml_write_node_attrib(doc, node, "1A", "v"), 0);
    EXPECT_EQ(xml_write_at(doc + 1000, node, "<A>", "v"), 0) << "an unknown document";
    // Looking for another root finds nothing, and the next call shows that making one is refused
    // too.
    EXPECT_EQ(xml_find_node(doc, "<Other>"), 0u);
    EXPECT_EQ(xml_make_node(doc, "<Other><A>"), 0u) << "the root element is Tovik";
}

// Parents with thousands of children, as the component list of a large
// label: every child is found, the first of two with one name wins, and
// children added later are found as well, by whole paths and below nodes.
TEST(Markwen, ManySiblingsAreFoundAsTheFirstOfTheirName)
{
    std::string text = "<Root><List>";
    for (int i = 1; i <= 3000; ++i)
        text += "<Item" + std::to_string(i) + ">" + std::to_string(i) + "</Item" + std::to_string(i) + ">";
    // A second Item7 stands behind the 3000 numbered children, so a lookup that kept the last
    // element of a name would read "second" instead of "7".
    text += "<Item7>second</Item7></List></Root>";
    Doc doc(xml_load_buf(text.data(), text.size()));
    ASSERT_NE(doc.handle(), 0u);
    const XmlNode list = xml_find_node(doc, "<Root><List>");
    ASSERT_NE(list, 0u);
    std::string value;
    // The numbers jump from the end to the start and back, so a lookup cannot succeed just by
    // walking on from the element found last.
    for (const int i : { 3000, 1, 2999, 1500, 7, 30, 300 }) {
        const std::string step = "<Item" + std::to_string(i) + ">";
        ASSERT_EQ(xml_read_at(doc, list, step.c_str(), &value), 1) << step;
        EXPECT_EQ(value, std::to_string(i)) << step;
        EXPECT_EQ(ReadText(doc, ("<Root><List>" + step).c_str()), std::to_string(i)) << step;
    }
    // Item3001 is looked up before it exists and written below, so a remembered miss would show up
    // as a failure later.
    EXPECT_EQ(xml_read_at(doc, list, "<Item3001>", &value), 0);
    // Every child's name begins with Item, but none is just that; names must match whole.
    EXPECT_EQ(xml_read_at(doc, list, "<Item>", &value), 0);

    // One child is added below the node and the next by its whole path, and each is then read the
    // other way round. Whatever speeds up lookups has to take in children added by either route.
    ASSERT_EQ(xml_write_at(doc, list, "<Item3001>", "new"), 1);
    ASSERT_EQ(xml_write(doc, "<Root><List><Item3002>", "newer"), 1);
    // The write goes to the same element that a read finds, the first Item7, and does not add a
    // third.
    ASSERT_EQ(xml_write_at(doc, list, "<Item7>", "first"), 1);
    EXPECT_EQ(ReadText(doc, "<Root><List><Item3001>"), "new");
    ASSERT_EQ(xml_read_at(doc, list, "<Item3002>", &value), 1);
    EXPECT_EQ(value, "newer");
    const std::string printed = Printed(doc);
    EXPECT_NE(printed.find("<Item7>first</Item7>"), std::string::npos);
    EXPECT_NE(printed.find("<Item7>second</Item7>"), std::string::npos) << "the later one is left as it was";
    // New children go behind the existing ones, so Item3001 is printed after Item3000.
    EXPECT_LT(printed.find("<Item3000>"), printed.find("<Item3001>new"));
}

// Many paths read in one walk give what xml_read_at gives for each: the
// first element of a name at every step (also when only a later group of
// that name holds the element), nothing for missing, null and invalid paths,
// texts of parents with many numbered children.
TEST(Markwen, PathSetReadsWhatEachPathReadsAlone)
{
    // The two A elements, the two Common groups and the repeated Item3 test that the first of a
    // name wins. Mixed has text on both sides of a child element, and Empty has no text at all.
    std::string text = "<Root><Node>"
                       "<A>first</A><A>second</A><Empty/>"
                       "<Common><Left>1</Left><Top>2</Top></Common>"
                       "<Common><Width>later group</Width><Left>shadowed</Left></Common>"
                       "<Deep><Er><Est>three steps</Est></Er></Deep>"
                       "<Mixed>before<Inner>x</Inner>after</Mixed>";
    for (int i = 1; i <= 60; ++i)
        text += "<Item" + std::to_string(i) + ">" + std::to_string(i) + "</Item" + std::to_string(i) + ">";
    text += "<Item3>again</Item3></Node></Root>";
    Doc doc(xml_load_buf(text.data(), text.size()));
    ASSERT_NE(doc.handle(), 0u);
    const XmlNode node = xml_find_node(doc, "<Root><Node>");
    ASSERT_NE(node, 0u);
    // A lookup of a numbered name indexes the large parent first; the walk
    // must agree with the index.
    std::string value;
    ASSERT_EQ(xml_read_at(doc, node, "<Item59>", &value), 1);

    const std::vector<const char*> paths { "<A>", "<Empty>", "<Common><Left>", "<Common><Top>", "<Common><Width>",
        "<Common>", "<Deep><Er><Est>", "<Deep><Er>", "<Mixed>", "<Mixed><Inner>", "<Missing>", "<Common><Missing>",
        "<Item1>", "<Item3>", "<Item60>", "<Item61>", nullptr, "", "Left", "<Common><1Left>", "<A>" };
    const XmlPathSet set(paths);
    // Every path keeps its own place in the set, including the null and invalid ones and the
    // second <A>, so results can be matched to paths by index.
    ASSERT_EQ(set.size(), paths.size());
    // One leftover entry shows that the call replaces the contents and sets the size itself.
    std::vector<std::optional<std::string_view>> texts { "stale" };
    ASSERT_EQ(xml_read_paths(doc, node, set, &texts), 1);
    ASSERT_EQ(texts.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i] ? paths[i] : "(null)");
        std::string alone;
        // Reading each path by itself is the yardstick: where that read fails the set must hold no
        // text, which is different from an empty text.
        if (xml_read_at(doc, node, paths[i], &alone) == 1) {
            ASSERT_TRUE(texts[i].has_value());
            EXPECT_EQ(*texts[i], alone);
        } else {
            EXPECT_FALSE(texts[i].has_value());
        }
    }
    // Fixed values for a few indexes, in case both ways of reading are wrong alike. Index 13 is
    // <Item3>, which must give "3" from the first element and not "again" from the last.
    EXPECT_EQ(texts[0], "first");
    EXPECT_EQ(texts[2], "1");
    EXPECT_FALSE(texts[4].has_value()) << "only the first Common is looked in";
    EXPECT_EQ(texts[6], "three steps");
    EXPECT_EQ(texts[13], "3");

    // The vector still holds the texts of the successful call. A refused call must clear all of
    // them and keep one entry for each path.
    EXPECT_EQ(xml_read_paths(doc, 9999, set, &texts), 0);
    ASSERT_EQ(texts.size(), paths.size());
    for (const auto& missing : texts)
        EXPECT_FALSE(missing.has_value()) << "an unknown node reads nothing";
}

TEST(Markwen, FreedHandlesAreDeadAndNeverReused)
{
    // A plain handle, because this test frees the document itself and then goes on using the dead
    // handle.
    const XmlDoc first = xml_create();
    ASSERT_EQ(xml_write(first, "<A><B>", "1"), 1);
    EXPECT_EQ(xml_free(first), 1);
    EXPECT_EQ(xml_free(first), 0);
    EXPECT_EQ(xml_write(first, "<A><B>", "1"), 0);
    char* text = nullptr;
    EXPECT_EQ(xml_print(first, &text), 0);
    // A failed print leaves the pointer alone, so there is nothing to release here.
    EXPECT_EQ(text, nullptr);
    // Made after the first document is gone, when its number would be free to be given out again.
    // A new number means that a stale handle cannot reach this document.
    Doc second(xml_create());
    EXPECT_NE(second.handle(), first);
}

TEST(Markwen, SettingsFileIsCreatedByTheFirstWriteAndReadAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pellanor.xml"));
    {
        // The file does not exist yet, and still this gives a usable, empty document that
        // remembers the path. The inner scope frees it before the file is opened again, so the
        // reads below can only come from the file.
        Doc doc(xml_init(path.toUtf8().constData()));
        ASSERT_NE(doc.handle(), 0u);
        EXPECT_EQ(ReadText(doc, "<Pellanor><User><Qvz><Speed>"), "(missing)");
        EXPECT_FALSE(QFile::exists(path)) << "reading creates nothing";
        // Unlike xml_write, xml_writeEx also saves the document, so the file exists as soon as it
        // returns.
        EXPECT_EQ(xml_writeEx(doc, "<Pellanor><User><Qvz><Speed>", "<3>"), 1);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(xml_writeEx(doc, "<Pellanor><User><Qvz><Print><NetPort>", "<9100>"), 1);
    }
    Doc again(xml_init(path.toUtf8().constData()));
    EXPECT_EQ(ReadText(again, "<Pellanor><User><Qvz><Speed>"), "<3>");
    EXPECT_EQ(ReadText(again, "<Pellanor><User><Qvz><Print><NetPort>"), "<9100>");
    // The saved file holds exactly the text that printing gives, byte for byte.
    EXPECT_EQ(FileBytes(path), QByteArray::fromStdString(Printed(again)));

    Doc memoryOnly(xml_create());
    EXPECT_EQ(xml_writeEx(memoryOnly, "<A>", "1"), 0) << "a document without a file cannot be saved";
}

TEST(Markwen, FailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pellanor.xml"));
    Doc doc(xml_init(path.toUtf8().constData()));
    // The first save succeeds and leaves the file that the failing one must not harm.
    ASSERT_EQ(xml_writeEx(doc, "<Pellanor><User><Qvz><Speed>", "<3>"), 1);
    const QByteArray before = FileBytes(path);
    {
        // The limit is the size of the file already saved, and one more element makes the next
        // text longer, so it cannot be written in full. The limit is held only for this block.
        const FileSizeLimit limit(static_cast<rlim_t>(before.size()));
        EXPECT_EQ(xml_writeEx(doc, "<Pellanor><User><Qvz><LastOpenFile>", "</home/user/a long path.PVX>"), 0);
    }
    EXPECT_FALSE(xml_last_error(doc).empty());
    // Writing over the old file in place would have left it cut short or changed.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(ReadText(doc, "<Pellanor><User><Qvz><LastOpenFile>"), "</home/user/a long path.PVX>")
        << "the value stays in effect in memory";

    // The directory "missing" does not exist. Opening such a document is no error; the failure
    // comes with the first save, and the message names the file.
    Doc elsewhere(xml_init(dir.filePath(QStringLiteral("missing/Pellanor.xml")).toUtf8().constData()));
    EXPECT_EQ(xml_writeEx(elsewhere, "<Pellanor><User>", "1"), 0);
    EXPECT_NE(xml_last_error(elsewhere).find("missing/Pellanor.xml"), std::string::npos);
}

TEST(Markwen, UnreadableSettingsFileGivesAnEmptyDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pellanor.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two opening tags without their closing ones, which is text that a load refuses.
    file.write("<Pellanor><User>");
    // Closing writes out what QFile still buffers, so that xml_init finds the text in the file.
    file.close();
    Doc doc(xml_init(path.toUtf8().constData()));
    // xml_load_buf gives 0 for malformed text, but xml_init still gives a document. It is empty,
    // and the reason can be read from xml_last_error.
    ASSERT_NE(doc.handle(), 0u);
    EXPECT_EQ(ReadText(doc, "<Pellanor><User>"), "(missing)");
    EXPECT_FALSE(xml_last_error(doc).empty());
}

} // namespace
