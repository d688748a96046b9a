#pragma once
// Typed values by attribute id below the nodes of the label XML document.
//
// A writer or reader holds a cursor on the document and first selects a node
// with it (SelectXmlNode), which sets the cursor's node path and the tag
// table of that node; every other call works on the cursor's node. Each
// writer or reader has its own cursor, so any number of them may work at
// once, each on its own document.
//
// Value texts are one group each: "<%d>" for integers, "<%f>" for floats
// (C locale, six decimals), "<" + Base64 + ">" for texts and binary data.
// Unknown ids and missing elements write and read nothing: numeric readers
// return their default, the others leave their output as it was.
#include "model/xml/xml_tags.h"
#include "platform/markwen/markwen.h"
#include "platform/markwen/xml_text_tree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellanor {

inline constexpr std::size_t kXmlPathCapacity = 2048;

// The node a writer or reader works on. Fields are looked up below the
// node's element, which is found (or, by a writer, made) once per selection.
// A writer may write into a text tree instead of a document.
struct XmlCursor {
    explicit XmlCursor(XmlDoc document) : doc(document) { }
    explicit XmlCursor(XmlTextTree& textTree) : tree(&textTree) { }

    XmlDoc doc = 0;
    XmlTextTree* tree = nullptr; // when set, writes go here and doc is not used
    std::string path; // the node's path from the root element
    const XmlTagTable* table = nullptr; // the tag table chosen last; null before the first choice
    XmlNode node = 0; // the node's element once found or made; 0 before
};

// Replaces the first "*" of path by the root node text, then the first three
// "?" by the decimal texts of a, b and c in turn.
void ExpandXmlPath(std::string& path, int a, int b, int c);

// Makes the node of kind, numbered label i1, component i2 and data source i3
// (each from 1), the cursor's node, and chooses its tag table.
void SelectXmlNode(XmlCursor& cursor, XmlNodeKind kind, int i1, int i2, int i3);

// The entry of id in the cursor's table; null without a table or entry.
const XmlTagEntry* FindXmlTag(const XmlCursor& cursor, std::int32_t id);

void WriteXmlTag(XmlCursor& cursor, std::int32_t id, const std::string& text);
// The element's value text; false when the id has no tag or the element is missing.
bool ReadXmlTag(XmlCursor& cursor, std::int32_t id, std::string* text);

void WriteXmlInt(XmlCursor& cursor, std::int32_t id, int value);
int ReadXmlInt(XmlCursor& cursor, std::int32_t id, int deflt);
void WriteXmlFloat(XmlCursor& cursor, std::int32_t id, float value);
float ReadXmlFloat(XmlCursor& cursor, std::int32_t id, float deflt);

// Narrow texts: the bytes without terminator. The reader stores the decoded
// bytes up to the first zero byte, cut to width - 1 and terminated.
void WriteXmlText(XmlCursor& cursor, std::int32_t id, const char* text, std::size_t width);
void ReadXmlText(XmlCursor& cursor, std::int32_t id, char* out, std::size_t width);

// Wide texts travel in the OEM code page. The reader cuts the text to
// width - 1 characters and clears the rest of the field.
void WriteXmlWideText(XmlCursor& cursor, std::int32_t id, std::u16string_view text);
void ReadXmlWideText(XmlCursor& cursor, std::int32_t id, char16_t* out, std::size_t width);

void WriteXmlBlob(XmlCursor& cursor, std::int32_t id, std::span<const std::uint8_t> bytes);
// False (out untouched) when the id has no tag, the element is missing or
// its text has no group; "<>" gives true and no bytes.
bool ReadXmlBlob(XmlCursor& cursor, std::int32_t id, std::vector<std::uint8_t>* out);

// The kind attribute of the cursor's node.
void WriteKindAttrib(XmlCursor& cursor, std::int32_t id);
// 3, 4 or 5 for a "Shape" attribute of "Rectangle", "Ellipse" or "Line"
// (exact case); 0 otherwise.
int ReadShapeKind(XmlCursor& cursor);

// Whether the cursor's node exists and has a child element.
bool XmlNodeExists(XmlCursor& cursor);
// The kind whose node text is the tag of the cursor node's first child; 0
// when there is no child or no single-step node text matches.
XmlNodeKind ReadXmlNodeKind(XmlCursor& cursor);

// ---- Many fields at once ----

// The tags of ids in a table, in the order of ids, prepared to be read
// together (an id without a tag there is never found).
XmlPathSet XmlTagPaths(const XmlTagTable& table, std::span<const std::int32_t> ids);

// The value texts of all the tags of paths below the cursor's node, read in
// one walk: (*texts)[i] as ReadXmlTag gives it for the i-th id, or nothing.
// The texts are valid while the document is unchanged.
void ReadXmlTags(XmlCursor& cursor, const XmlPathSet& paths, std::vector<std::optional<std::string_view>>* texts);

// The values of one element's value text as the readers above take them:
// the numeric default when the text holds no group; the text and blob
// readers leave their output alone then (the blob reader returns false).
int XmlTextInt(std::string_view text, int deflt);
float XmlTextFloat(std::string_view text, float deflt);
void XmlTextNarrow(std::string_view text, char* out, std::size_t width);
void XmlTextWide(std::string_view text, char16_t* out, std::size_t width);
bool XmlTextBlob(std::string_view text, std::vector<std::uint8_t>* out);

// Locale-independent conversions of a group's content, as atoi and atof
// take them: leading blanks, then the longest number; 0 when there is none.
int ParseXmlInt(std::string_view text);
float ParseXmlFloat(std::string_view text);

} // namespace pellanor
