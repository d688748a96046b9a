#pragma once
// Typed values by attribute id below the nodes of the label XML document.
//
// A writer or reader first selects a node (SelectXmlNode), which sets the
// current node path and the tag table of that node; every other call works
// on that current node. The current node is per thread, and one writer or
// reader uses it at a time.
//
// Value texts are one group each: "<%d>" for integers, "<%f>" for floats
// (C locale, six decimals), "<" + Base64 + ">" for texts and binary data.
// Unknown ids and missing elements write and read nothing: numeric readers
// return their default, the others leave their output as it was.
#include "model/xml/xml_tags.h"
#include "platform/markwen/markwen.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pellanor {

inline constexpr std::size_t kXmlPathCapacity = 2048;

// The current node path and the tag table chosen last (null before the first
// choice).
extern thread_local std::string g_XmlPath;
extern thread_local const XmlTagTable* g_XmlTagTable;

// Replaces the first "*" of path by the root node text, then the first three
// "?" by the decimal texts of a, b and c in turn.
void ExpandXmlPath(std::string& path, int a, int b, int c);

// Makes the node of kind, numbered label i1, component i2 and data source i3
// (each from 1), the current node, and chooses its tag table.
void SelectXmlNode(XmlNodeKind kind, int i1, int i2, int i3);

// The entry of id in the current table; null without a table or entry.
const XmlTagEntry* FindXmlTag(std::int32_t id);

void WriteXmlTag(XmlDoc doc, std::int32_t id, const std::string& text);
// The element's value text; false when the id has no tag or the element is missing.
bool ReadXmlTag(XmlDoc doc, std::int32_t id, std::string* text);

void WriteXmlInt(XmlDoc doc, std::int32_t id, int value);
int ReadXmlInt(XmlDoc doc, std::int32_t id, int deflt);
void WriteXmlFloat(XmlDoc doc, std::int32_t id, float value);
float ReadXmlFloat(XmlDoc doc, std::int32_t id, float deflt);

// Narrow texts: the bytes without terminator. The reader stores the decoded
// bytes up to the first zero byte, cut to width - 1 and terminated.
void WriteXmlText(XmlDoc doc, std::int32_t id, const char* text, std::size_t width);
void ReadXmlText(XmlDoc doc, std::int32_t id, char* out, std::size_t width);

// Wide texts travel in the OEM code page. The reader cuts the text to
// width - 1 characters and clears the rest of the field.
void WriteXmlWideText(XmlDoc doc, std::int32_t id, std::u16string_view text);
void ReadXmlWideText(XmlDoc doc, std::int32_t id, char16_t* out, std::size_t width);

void WriteXmlBlob(XmlDoc doc, std::int32_t id, std::span<const std::uint8_t> bytes);
// False (out untouched) when the id has no tag, the element is missing or
// its text has no group; "<>" gives true and no bytes.
bool ReadXmlBlob(XmlDoc doc, std::int32_t id, std::vector<std::uint8_t>* out);

// The kind attribute of the current node.
void WriteKindAttrib(XmlDoc doc, std::int32_t id);
// 3, 4 or 5 for a "Shape" attribute of "Rectangle", "Ellipse" or "Line"
// (exact case); 0 otherwise.
int ReadShapeKind(XmlDoc doc);

// Whether the current node exists and has a child element.
bool XmlNodeExists(XmlDoc doc);
// The kind whose node text is the tag of the current node's first child; 0
// when there is no child or no single-step node text matches.
XmlNodeKind ReadXmlNodeKind(XmlDoc doc);

// Locale-independent conversions of a group's content, as atoi and atof
// take them: leading blanks, then the longest number; 0 when there is none.
int ParseXmlInt(const std::string& text);
float ParseXmlFloat(const std::string& text);

} // namespace pellanor
