// The text tree must print what a document made by the same calls prints:
// the same calls go to both and the texts are compared.
#include "platform/markwen/xml_text_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One document and one tree, given the same calls.
class Twins {
public:
    Twins() : doc_(xml_create()) { nodes_.push_back({ 0, 0 }); }
    ~Twins() { xml_free(doc_); }
    Twins(const Twins&) = delete;
    Twins& operator=(const Twins&) = delete;

    // Index of the made node pair; -1 when neither made one.
    int MakeNode(const std::string& path) { return Keep(xml_make_node(doc_, path.c_str()), tree_.MakeNode(path)); }
    int MakeChild(int at, const std::string& path)
    {
        const auto [docNode, treeNode] = nodes_[static_cast<std::size_t>(at)];
        return Keep(xml_make_child(doc_, docNode, path.c_str()), tree_.MakeChild(treeNode, path));
    }
    void WriteAt(int at, const std::string& path, const std::string& text)
    {
        const auto [docNode, treeNode] = nodes_[static_cast<std::size_t>(at)];
        EXPECT_EQ(xml_write_at(doc_, docNode, path.c_str(), text.c_str()), tree_.WriteAt(treeNode, path, text)) << path;
    }
    void WriteAttrib(int at, const std::string& name, const std::string& value)
    {
        const auto [docNode, treeNode] = nodes_[static_cast<std::size_t>(at)];
        EXPECT_EQ(xml_write_node_attrib(doc_, docNode, name.c_str(), value.c_str()),
            tree_.WriteNodeAttrib(treeNode, name, value))
            << name;
    }
    int NodeCount() const { return static_cast<int>(nodes_.size()); }

    void ExpectSameText() const
    {
        std::string fromDoc;
        std::string fromTree;
        ASSERT_TRUE(xml_print_string(doc_, &fromDoc));
        tree_.Print(&fromTree);
        EXPECT_EQ(fromTree, fromDoc);
    }

private:
    int Keep(XmlNode docNode, XmlNode treeNode)
    {
        EXPECT_EQ(docNode != 0, treeNode != 0);
        if (!docNode || !treeNode)
            return -1;
        nodes_.push_back({ docNode, treeNode });
        return NodeCount() - 1;
    }

    XmlDoc doc_;
    XmlTextTree tree_;
    std::vector<std::pair<XmlNode, XmlNode>> nodes_; // [0] is no node
};

TEST(XmlTextTree, PrintsTheDocumentOfTheSameCalls)
{
    Twins twins;
    twins.ExpectSameText(); // nothing but the declaration
    const int label = twins.MakeNode("<Tovik><Pellanor><Label><Label1>");
    ASSERT_GT(label, 0);
    twins.WriteAt(label, "<Page><Speed>", "<3>");
    twins.WriteAt(label, "<Page><Empty>", "");
    const int shape = twins.MakeChild(label, "<Component><Component1><Shape>");
    ASSERT_GT(shape, 0);
    twins.WriteAttrib(shape, "Shape", "Rect\"angle' <&>");
    twins.WriteAttrib(shape, "Shape", "Ellipse"); // set again: the value changes in place
    twins.WriteAttrib(shape, "Second", "\t\r\n");
    twins.WriteAt(shape, "<Common><Left>", "<1.500000>");
    twins.WriteAt(shape, "<Standard><Width>", "<2>");
    twins.WriteAt(shape, "<Common><Name>", "<QUJD>"); // back into an element made before
    twins.WriteAt(shape, "<Common><Left>", "<9>"); // a value written twice
    twins.WriteAt(shape, "<Common><Name>", ""); // an emptied value leaves an empty element
    twins.WriteAt(shape, "<Common>", "mixed"); // text beside child elements
    twins.WriteAt(shape, "<Standard>", "");
    twins.WriteAt(label, "<Text>", std::string("a\0b", 3)); // ends at the zero byte
    twins.ExpectSameText();
}

TEST(XmlTextTree, EscapesEveryCharacterAsTheDocumentDoes)
{
    Twins twins;
    const int root = twins.MakeNode("<Root>");
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    twins.WriteAt(root, "<Text>", all);
    const int element = twins.MakeChild(root, "<Attributes>");
    twins.WriteAttrib(element, "all", all);
    twins.ExpectSameText();
}

TEST(XmlTextTree, RefusesWhatTheDocumentRefuses)
{
    Twins twins;
    const int root = twins.MakeNode("<Root><Child>");
    ASSERT_GT(root, 0);
    EXPECT_EQ(twins.MakeNode("<Other>"), -1) << "a second root element";
    for (const char* bad : { "", "Child", "<Child", "<>", "<A><>", "<1A>", "<A> <B>", "<A><B", "<A>x" })
        twins.WriteAt(root, bad, "<1>");
    for (const char* bad : { "", "1st", "a b" })
        twins.WriteAttrib(root, bad, "v");
    twins.WriteAt(root, "<Good><Name>", "<2>");
    // Empty steps below an element whose last child is character data.
    twins.WriteAt(root, "<Chars>", "<3>");
    const int chars = twins.MakeChild(root, "<Chars>");
    ASSERT_GT(chars, 0);
    for (const char* bad : { "<>", "<><A>", "<><>" })
        twins.WriteAt(chars, bad, "<4>");
    twins.ExpectSameText();
}

// Many numbered children, so that large parents are looked up through their
// index, written in a shuffled order with values set again and emptied.
// Trees one after another, a smaller after a larger, so that later trees
// are made in the memory earlier ones left: each prints its own calls only.
TEST(XmlTextTree, RandomCallsPrintAlike)
{
    struct Run {
        unsigned seed;
        int steps;
    };
    for (const Run run : { Run { 20261217, 12000 }, Run { 7, 3000 }, Run { 11, 12000 } }) {
        SCOPED_TRACE(run.seed);
        std::mt19937 random(run.seed);
        const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const char* names[] = { "Common", "Left", "Top", "Data", "Item", "Source" };
        const char* texts[] = { "", "<1>", "<-2.500000>", "a&b", "x\ty", "<QUJD>", ">" };
        Twins twins;
        ASSERT_GT(twins.MakeNode("<Tovik>"), 0);
        for (int step = 0; step < run.steps; ++step) {
            std::string path;
            for (int depth = 1 + pick(3); depth > 0; --depth) {
                path += '<';
                path += names[pick(6)];
                if (pick(2))
                    path += std::to_string(pick(80));
                path += '>';
            }
            const int at = 1 + pick(twins.NodeCount() - 1);
            switch (pick(4)) {
            case 0: twins.MakeChild(at, path); break;
            case 1: twins.WriteAttrib(at, names[pick(6)], texts[pick(7)]); break;
            default: twins.WriteAt(at, path, texts[pick(7)]); break;
            }
        }
        twins.ExpectSameText();
    }
}

} // namespace
