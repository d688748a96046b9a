#pragma once
// The tables of the label XML document: the tag of every attribute id below
// the node it belongs to, the node kinds with their path steps, and the kind
// attributes of barcode and shape nodes.
//
// Each node has its table of the ids the label files have always used, and a
// table of our own ids for fields those files did not carry (cutter count,
// two-part and multi-label flags, circle flag, print-time input sources,
// print settings). Older readers skip elements they do not know, so the extra
// elements do no harm to them.
#include <cstdint>
#include <span>

namespace pellanor {

struct XmlTagEntry {
    std::int32_t id; // unique across all tables
    const char* tag; // path below the current node, one or two steps
};

// One table as SelectXmlNode chooses it: the established entries, then ours.
struct XmlTagTable {
    const char* name;
    std::span<const XmlTagEntry> entries;
    std::span<const XmlTagEntry> extraEntries;
};

extern const XmlTagTable PageTagTable;
extern const XmlTagTable DataSourceTagTable;
extern const XmlTagTable TextTagTable;
extern const XmlTagTable CodebarTagTable;
extern const XmlTagTable PictureTagTable;
extern const XmlTagTable ShapeTagTable;
extern const XmlTagTable PrintTagTable; // ours only: the print settings of a label

// Every table, for checks over all of them.
std::span<const XmlTagTable* const> AllXmlTagTables();

// The entry of id in table, or null when the table holds no such id.
const XmlTagEntry* FindXmlTagIn(const XmlTagTable& table, std::int32_t id);

enum XmlNodeKind : std::int32_t {
    XML_NODE_NONE = 0,
    XML_NODE_ROOT = 1,
    XML_NODE_LABEL = 2,
    XML_NODE_PAGE = 3,
    XML_NODE_PRINT = 4,
    XML_NODE_COMPONENT = 5,
    XML_NODE_DATASOURCE = 6,
    XML_NODE_TEXT = 7,
    XML_NODE_CODEBAR = 8,
    XML_NODE_PICTURE = 9,
    XML_NODE_SHAPE = 10,
    XML_NODE_LINE = 12,
    XML_NODE_SCREEN = 13,
    XML_NODE_OBJECT = 14,
    XML_NODE_DATE = 15,
    XML_NODE_TIME = 16,
    XML_NODE_SERIAL = 17,
    XML_NODE_DATABASE = 18,
    XML_NODE_AICODE = 19,
    XML_NODE_EXCEL = 20,
    XML_NODE_PREVIEW = 21,
    // Ours: sources typed in at print time, and sources of kind 12.
    XML_NODE_KEYBOARD = 22,
    XML_NODE_KIND12 = 23,
};

struct XmlNodeEntry {
    XmlNodeKind kind;
    const char* text; // "?" marks a place for a number
};

// The established node table in its search order, and our additions.
extern const std::span<const XmlNodeEntry> XmlNodeTable;
extern const std::span<const XmlNodeEntry> XmlExtraNodeTable;

// The node text of a kind; null for a kind without one.
const char* XmlNodeText(XmlNodeKind kind);

struct KindAttribEntry {
    std::int32_t id;
    const char* name;
    const char* value;
};

enum KindAttribId : std::int32_t {
    KIND_ATTRIB_ONE_DIMENSIONAL = 1,
    KIND_ATTRIB_TWO_DIMENSIONAL = 2,
    KIND_ATTRIB_RECTANGLE = 3,
    KIND_ATTRIB_ELLIPSE = 4,
    KIND_ATTRIB_LINE = 5,
};

extern const std::span<const KindAttribEntry> KindAttribTable;

// The entry of id; null for another id.
const KindAttribEntry* FindKindAttrib(std::int32_t id);
// The entry whose name and value equal these exactly; null when none does.
const KindAttribEntry* FindKindAttribByValue(const char* name, const char* value);

// Ids of our own entries.
enum XmlExtraTagId : std::int32_t {
    XML_ID_MULTI_LABEL = 60,
    XML_ID_TWO_PART = 61,
    XML_ID_CIRCLE = 351,
    XML_ID_CUTTER_NUM = 352,
    XML_ID_KEYBOARD_SAMPLE = 353,
    XML_ID_KEYBOARD_PROMPT = 354,
    XML_ID_KIND12_BYTES = 355,
    XML_ID_PRINT_FIRST = 360, // 360 to 378: the print settings fields
};

} // namespace pellanor
