#include "model/xml/xml_access.h"

#include "common/text/base64.h"
#include "common/text/code_page.h"
#include "common/text/wide_field.h"
#include "shell/config/tag_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace pellanor {

thread_local std::string g_XmlPath;
thread_local const XmlTagTable* g_XmlTagTable = nullptr;

namespace {

constexpr const char* kRootText = "<Tovik><Pellanor>";

void ReplaceFirst(std::string& path, char mark, const std::string& with)
{
    const auto at = path.find(mark);
    if (at != std::string::npos)
        path.replace(at, 1, with);
}

std::string NodeText(XmlNodeKind kind)
{
    const char* text = XmlNodeText(kind);
    return text ? text : "";
}

const XmlTagTable* TableOfKind(XmlNodeKind kind)
{
    switch (kind) {
    case XML_NODE_LABEL:
    case XML_NODE_PAGE: return &PageTagTable;
    case XML_NODE_PRINT: return &PrintTagTable;
    case XML_NODE_TEXT: return &TextTagTable;
    case XML_NODE_CODEBAR: return &CodebarTagTable;
    case XML_NODE_PICTURE: return &PictureTagTable;
    case XML_NODE_SHAPE: return &ShapeTagTable;
    default: break;
    }
    if ((kind >= XML_NODE_SCREEN && kind <= XML_NODE_EXCEL) || kind == XML_NODE_KEYBOARD || kind == XML_NODE_KIND12)
        return &DataSourceTagTable;
    return nullptr; // the table stays as it was
}

// The first group of the element's value text; false when there is none.
bool ReadFirstGroup(XmlDoc doc, std::int32_t id, std::string* group)
{
    std::string text;
    if (!ReadXmlTag(doc, id, &text))
        return false;
    TagList list;
    SplitTagList(text.c_str(), &list);
    if (list.empty())
        return false;
    *group = std::move(list.front());
    return true;
}

std::string Grouped(const std::string& content)
{
    return "<" + content + ">";
}

} // namespace

void ExpandXmlPath(std::string& path, int a, int b, int c)
{
    ReplaceFirst(path, '*', kRootText);
    for (int number : {a, b, c})
        ReplaceFirst(path, '?', std::to_string(number));
}

void SelectXmlNode(XmlNodeKind kind, int i1, int i2, int i3)
{
    const std::string label = NodeText(XML_NODE_LABEL);
    const std::string component = label + NodeText(XML_NODE_COMPONENT);
    const std::string dataSource = component + NodeText(XML_NODE_DATASOURCE);
    std::string path = "*";
    switch (kind) {
    case XML_NODE_LABEL: path += label; break;
    case XML_NODE_PAGE:
    case XML_NODE_PRINT: path += label + NodeText(kind); break;
    case XML_NODE_COMPONENT: path += component; break;
    case XML_NODE_DATASOURCE: path += dataSource; break;
    case XML_NODE_TEXT:
    case XML_NODE_CODEBAR:
    case XML_NODE_PICTURE:
    case XML_NODE_SHAPE: path += component + NodeText(kind); break;
    case XML_NODE_PREVIEW: path += NodeText(kind); break;
    default:
        if (TableOfKind(kind) == &DataSourceTagTable)
            path += dataSource + NodeText(kind);
        else
            path += NodeText(kind);
        break;
    }
    ExpandXmlPath(path, i1, i2, i3);
    if (path.size() >= kXmlPathCapacity)
        path.resize(kXmlPathCapacity - 1);
    g_XmlPath = std::move(path);
    if (const XmlTagTable* table = TableOfKind(kind))
        g_XmlTagTable = table;
}

const XmlTagEntry* FindXmlTag(std::int32_t id)
{
    return g_XmlTagTable ? FindXmlTagIn(*g_XmlTagTable, id) : nullptr;
}

void WriteXmlTag(XmlDoc doc, std::int32_t id, const std::string& text)
{
    if (const XmlTagEntry* entry = FindXmlTag(id))
        xml_write(doc, (g_XmlPath + entry->tag).c_str(), text.c_str());
}

bool ReadXmlTag(XmlDoc doc, std::int32_t id, std::string* text)
{
    const XmlTagEntry* entry = FindXmlTag(id);
    if (!entry)
        return false;
    char* value = nullptr;
    xml_readtext(doc, (g_XmlPath + entry->tag).c_str(), &value);
    if (!value)
        return false;
    const std::unique_ptr<char[]> release(value);
    *text = value;
    return true;
}

int ParseXmlInt(const std::string& text)
{
    return ParseInt(text);
}

float ParseXmlFloat(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    if (first != last && *first == '+' && first + 1 != last && *(first + 1) != '-')
        ++first;
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc {})
        return 0.0f;
    return static_cast<float>(value);
}

void WriteXmlInt(XmlDoc doc, std::int32_t id, int value)
{
    WriteXmlTag(doc, id, IntGroup(value));
}

int ReadXmlInt(XmlDoc doc, std::int32_t id, int deflt)
{
    std::string group;
    return ReadFirstGroup(doc, id, &group) ? ParseXmlInt(group) : deflt;
}

void WriteXmlFloat(XmlDoc doc, std::int32_t id, float value)
{
    WriteXmlTag(doc, id, FloatGroup(value));
}

float ReadXmlFloat(XmlDoc doc, std::int32_t id, float deflt)
{
    std::string group;
    return ReadFirstGroup(doc, id, &group) ? ParseXmlFloat(group) : deflt;
}

void WriteXmlText(XmlDoc doc, std::int32_t id, const char* text, std::size_t width)
{
    WriteXmlTag(doc, id, Grouped(Base64Encode(std::string_view(text, strnlen(text, width)))));
}

void ReadXmlText(XmlDoc doc, std::int32_t id, char* out, std::size_t width)
{
    std::string group;
    if (width == 0 || !ReadFirstGroup(doc, id, &group))
        return;
    const std::string bytes = Base64Decode(group);
    const std::size_t length = std::min({strnlen(bytes.c_str(), bytes.size()), width - 1});
    std::memcpy(out, bytes.data(), length);
    std::memset(out + length, 0, width - length);
}

void WriteXmlWideText(XmlDoc doc, std::int32_t id, std::u16string_view text)
{
    WriteXmlTag(doc, id, Grouped(Base64Encode(WideToOemDup(text))));
}

void ReadXmlWideText(XmlDoc doc, std::int32_t id, char16_t* out, std::size_t width)
{
    std::string group;
    if (width == 0 || !ReadFirstGroup(doc, id, &group))
        return;
    WriteWideField(out, width, OemToWideDup(Base64Decode(group)));
}

void WriteXmlBlob(XmlDoc doc, std::int32_t id, std::span<const std::uint8_t> bytes)
{
    WriteXmlTag(doc, id, Grouped(Base64Encode(bytes)));
}

bool ReadXmlBlob(XmlDoc doc, std::int32_t id, std::vector<std::uint8_t>* out)
{
    std::string group;
    if (!ReadFirstGroup(doc, id, &group))
        return false;
    const std::string bytes = Base64Decode(group);
    out->assign(bytes.begin(), bytes.end());
    return true;
}

void WriteKindAttrib(XmlDoc doc, std::int32_t id)
{
    if (const KindAttribEntry* entry = FindKindAttrib(id))
        xml_write_attrib(doc, g_XmlPath.c_str(), entry->name, entry->value);
}

int ReadShapeKind(XmlDoc doc)
{
    char value[2048] = {};
    xml_read_attrib(doc, g_XmlPath.c_str(), "Shape", value, sizeof value);
    const KindAttribEntry* entry = FindKindAttribByValue("Shape", value);
    return entry ? entry->id : 0;
}

bool XmlNodeExists(XmlDoc doc)
{
    return xml_firstchildnode(doc, g_XmlPath.c_str()) != 0;
}

XmlNodeKind ReadXmlNodeKind(XmlDoc doc)
{
    const XmlNode child = xml_firstchildnode(doc, g_XmlPath.c_str());
    char tag[2048] = {};
    if (child == 0 || !xml_read_node_tag(doc, child, tag, sizeof tag))
        return XML_NODE_NONE;
    for (const auto part : {XmlNodeTable, XmlExtraNodeTable})
        for (const XmlNodeEntry& entry : part)
            if (std::strcmp(entry.text, tag) == 0)
                return entry.kind;
    return XML_NODE_NONE;
}

} // namespace pellanor
