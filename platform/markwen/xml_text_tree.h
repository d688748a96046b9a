#pragma once
// A document written in one go: for a writer that makes a whole document and
// then wants its text. It takes the calls a document takes (elements found
// by name below their parent and made when missing, value texts, node
// attributes) and prints exactly the text xml_print gives for a document
// made by the same calls, without a parser's tree in between. Elements are
// known by node handles; 0 is never one. Used by one thread at a time.
#include "platform/markwen/markwen.h"

#include <memory>
#include <string>
#include <string_view>

class XmlTextTree {
public:
    XmlTextTree();
    ~XmlTextTree();
    XmlTextTree(const XmlTextTree&) = delete;
    XmlTextTree& operator=(const XmlTextTree&) = delete;

    // As xml_make_node: the element at path from the root element.
    XmlNode MakeNode(std::string_view path);
    // As xml_make_child, xml_write_at and xml_write_node_attrib. Texts end at
    // a zero byte, as the C strings of those calls do.
    XmlNode MakeChild(XmlNode node, std::string_view relativePath);
    int WriteAt(XmlNode node, std::string_view relativePath, std::string_view text);
    int WriteNodeAttrib(XmlNode node, std::string_view name, std::string_view value);

    // As xml_print_string.
    void Print(std::string* text) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};
