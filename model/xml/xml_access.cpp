/*
 * Moves typed values between callers and the one-group value texts kept below a node of the XML
 * document. SelectXmlNode must come first: it sets the cursor's path and, where the kind has one,
 * its tag table, and forgets the previous element. The element is then looked up or made on first
 * use and kept in the cursor for the calls that follow. Writers encode a value, wrap it in "<" and
 * ">" and pass it to WriteXmlTag, which picks the text tree or the document. Readers fetch the
 * text singly or in bulk, and the same XmlText functions decode it either way.
 */
#include "model/xml/xml_access.h"

#include "common/text/base64.h"
#include "common/text/code_page.h"
#include "common/text/wide_field.h"
#include "common/text/tag_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace pellanor {

namespace {

constexpr const char* kRootText = "<Tovik><Pellanor>";

void ReplaceFirst(std::string& path, char mark, const std::string& with)
{
    const auto at = path.find(mark);
    if (at != std::string::npos)
        path.replace(at, 1, with);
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
    // The range test relies on the declaration order of the enum: a kind inserted between
    // XML_NODE_SCREEN and XML_NODE_EXCEL gets the data source table without being named here.
    if ((kind >= XML_NODE_SCREEN && kind <= XML_NODE_EXCEL) || kind == XML_NODE_KEYBOARD || kind == XML_NODE_KIND12)
        return &DataSourceTagTable;
    return nullptr; // the table stays as it was
}

// The cursor's element; 0 while it is missing.
XmlNode FoundNode(XmlCursor& cursor)
{
    // Only a found element is kept. A miss leaves node at 0, so the next call searches again and
    // sees an element added in the meantime.
    if (!cursor.node)
        cursor.node = xml_find_node(cursor.doc, cursor.path.c_str());
    return cursor.node;
}

// The cursor's element, made with the elements along its path when missing.
XmlNode MadeNode(XmlCursor& cursor)
{
    if (!cursor.node)
        cursor.node = cursor.tree ? cursor.tree->MakeNode(cursor.path) : xml_make_node(cursor.doc, cursor.path.c_str());
    return cursor.node;
}

// The first group of an element's value text, as SplitTagList takes it (the
// text ends at a zero byte); nothing when there is none.
std::optional<std::string_view> FirstGroup(std::string_view text)
{
    // Most values are a short group, found in one pass.
    if (text.size() <= 32) {
        std::size_t open = std::string_view::npos;
        for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
            if (open == std::string_view::npos) {
                if (text[i] == '<')
                    open = i;
            } else if (text[i] == '>') {
                // For "x<12>", open is 1 and i is 4, so two characters from position 2 are taken:
                // "12".
                return text.substr(open + 1, i - open - 1);
            }
        }
        return std::nullopt;
    }
    const std::string_view value = text.substr(0, text.find('\0'));
    const std::size_t open = value.find('<');
    // Without a "<", close takes over npos from open, so the single test below covers both missing
    // marks.
    const std::size_t close = open == std::string_view::npos ? open : value.find('>', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return value.substr(open + 1, close - open - 1);
}

// Nothing is escaped, so content must hold no ">", or FirstGroup would end the group early. Base64
// text meets this.
std::string Grouped(const std::string& content)
{
    return "<" + content + ">";
}

} // namespace

void ExpandXmlPath(std::string& path, int a, int b, int c)
{
    ReplaceFirst(path, '*', kRootText);
    // Digits hold no "?", so each pass fills the next mark from the left: with 2, 5 and 1, "A?/B?"
    // becomes "A2/B5" and the 1 goes unused.
    for (int number : { a, b, c })
        ReplaceFirst(path, '?', std::to_string(number));
}

namespace {

// Builds a node path as ExpandXmlPath would expand "*" followed by the node
// texts: the root text first, the numbers in turn for the "?" marks.
class NodePath {
public:
    NodePath(int a, int b, int c) : numbers_ { a, b, c } { path_ = kRootText; }
    void Append(XmlNodeKind kind)
    {
        for (const char* at = XmlNodeText(kind); at && *at; ++at) {
            // The count of used numbers carries over between Append calls, so the order in which
            // node texts are appended decides which number each mark gets. After three numbers a
            // further "?" is copied as it is.
            if (*at != '?' || used_ == 3) {
                path_ += *at;
                continue;
            }
            // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion always
            // fits.
            char digits[16];
            path_.append(digits, std::to_chars(digits, digits + sizeof digits, numbers_[used_++]).ptr);
        }
    }
    std::string Take() { return std::move(path_); }

private:
    std::string path_;
    int numbers_[3];
    int used_ = 0;
};

} // namespace

void SelectXmlNode(XmlCursor& cursor, XmlNodeKind kind, int i1, int i2, int i3)
{
    NodePath path(i1, i2, i3);
    switch (kind) {
    case XML_NODE_LABEL: path.Append(XML_NODE_LABEL); break;
    case XML_NODE_PAGE:
    case XML_NODE_PRINT:
        path.Append(XML_NODE_LABEL);
        path.Append(kind);
        break;
    case XML_NODE_COMPONENT:
    case XML_NODE_DATASOURCE:
        path.Append(XML_NODE_LABEL);
        path.Append(XML_NODE_COMPONENT);
        if (kind == XML_NODE_DATASOURCE)
            path.Append(XML_NODE_DATASOURCE);
        break;
    case XML_NODE_TEXT:
    case XML_NODE_CODEBAR:
    case XML_NODE_PICTURE:
    case XML_NODE_SHAPE:
        path.Append(XML_NODE_LABEL);
        path.Append(XML_NODE_COMPONENT);
        path.Append(kind);
        break;
    case XML_NODE_PREVIEW: path.Append(kind); break;
    default:
        // The kinds that share the data source table lie one level below the data source node; the
        // remaining kinds here follow the root text directly.
        if (TableOfKind(kind) == &DataSourceTagTable) {
            path.Append(XML_NODE_LABEL);
            path.Append(XML_NODE_COMPONENT);
            path.Append(XML_NODE_DATASOURCE);
        }
        path.Append(kind);
        break;
    }
    cursor.path = path.Take();
    // A path of 2048 characters or more is cut to 2047.
    if (cursor.path.size() >= kXmlPathCapacity)
        cursor.path.resize(kXmlPathCapacity - 1);
    // Without this reset, FoundNode and MadeNode would go on returning the element of the node
    // selected before.
    cursor.node = 0;
    // For a kind without a table the earlier one stays in force, and ids are still looked up
    // there.
    if (const XmlTagTable* table = TableOfKind(kind))
        cursor.table = table;
}

const XmlTagEntry* FindXmlTag(const XmlCursor& cursor, std::int32_t id)
{
    return cursor.table ? FindXmlTagIn(*cursor.table, id) : nullptr;
}

void WriteXmlTag(XmlCursor& cursor, std::int32_t id, const std::string& text)
{
    // The id is checked before MadeNode runs, so an unknown id does not leave a new, empty element
    // behind.
    const XmlTagEntry* entry = FindXmlTag(cursor, id);
    if (!entry)
        return;
    if (cursor.tree)
        cursor.tree->WriteAt(MadeNode(cursor), entry->tag, text);
    else
        xml_write_at(cursor.doc, MadeNode(cursor), entry->tag, text.c_str());
}

bool ReadXmlTag(XmlCursor& cursor, std::int32_t id, std::string* text)
{
    const XmlTagEntry* entry = FindXmlTag(cursor, id);
    if (!entry)
        return false;
    const XmlNode node = FoundNode(cursor);
    return node && xml_read_at(cursor.doc, node, entry->tag, text);
}

int ParseXmlInt(std::string_view text)
{
    return ParseInt(text);
}

float ParseXmlFloat(std::string_view text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars skips no blanks and accepts no plus sign, so both are passed over by hand.
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    // The plus stays in front of a minus so that "+-5" fails to parse and gives 0; skipping it
    // would give -5.
    if (first != last && *first == '+' && first + 1 != last && *(first + 1) != '-')
        ++first;
    double value = 0.0;
    // Characters after the number are ignored, so "2.5mm" gives 2.5. A number outside the range of
    // double is reported as an error too and gives 0.
    if (std::from_chars(first, last, value).ec != std::errc {})
        return 0.0f;
    return static_cast<float>(value);
}

void WriteXmlInt(XmlCursor& cursor, std::int32_t id, int value)
{
    WriteXmlTag(cursor, id, IntGroup(value));
}

int XmlTextInt(std::string_view text, int deflt)
{
    const std::optional<std::string_view> group = FirstGroup(text);
    // The default stands in for a missing group only: "<>" or "<abc>" gives 0, whatever deflt is.
    return group ? ParseXmlInt(*group) : deflt;
}

int ReadXmlInt(XmlCursor& cursor, std::int32_t id, int deflt)
{
    std::string text;
    return ReadXmlTag(cursor, id, &text) ? XmlTextInt(text, deflt) : deflt;
}

void WriteXmlFloat(XmlCursor& cursor, std::int32_t id, float value)
{
    WriteXmlTag(cursor, id, FloatGroup(value));
}

float XmlTextFloat(std::string_view text, float deflt)
{
    const std::optional<std::string_view> group = FirstGroup(text);
    return group ? ParseXmlFloat(*group) : deflt;
}

float ReadXmlFloat(XmlCursor& cursor, std::int32_t id, float deflt)
{
    std::string text;
    return ReadXmlTag(cursor, id, &text) ? XmlTextFloat(text, deflt) : deflt;
}

void WriteXmlText(XmlCursor& cursor, std::int32_t id, const char* text, std::size_t width)
{
    // strnlen stops at width, so a field filled to its last byte needs no terminator.
    WriteXmlTag(cursor, id, Grouped(Base64Encode(std::string_view(text, strnlen(text, width)))));
}

void XmlTextNarrow(std::string_view text, char* out, std::size_t width)
{
    const std::optional<std::string_view> group = FirstGroup(text);
    // A zero width must leave here, because width - 1 below would wrap around to a huge length.
    if (width == 0 || !group)
        return;
    const std::string bytes = Base64Decode(*group);
    // With width 4 and the decoded bytes "hello", length is min(5, 3) = 3: the field gets "hel"
    // and one zero byte.
    const std::size_t length = std::min({ strnlen(bytes.c_str(), bytes.size()), width - 1 });
    std::memcpy(out, bytes.data(), length);
    std::memset(out + length, 0, width - length);
}

void ReadXmlText(XmlCursor& cursor, std::int32_t id, char* out, std::size_t width)
{
    std::string text;
    if (width > 0 && ReadXmlTag(cursor, id, &text))
        XmlTextNarrow(text, out, width);
}

void WriteXmlWideText(XmlCursor& cursor, std::int32_t id, std::u16string_view text)
{
    WriteXmlTag(cursor, id, Grouped(Base64Encode(WideToOemDup(text))));
}

void XmlTextWide(std::string_view text, char16_t* out, std::size_t width)
{
    const std::optional<std::string_view> group = FirstGroup(text);
    // Undoes WriteXmlWideText in reverse order: Base64 first, then the OEM bytes to wide
    // characters.
    if (width > 0 && group)
        WriteWideField(out, width, OemToWideDup(Base64Decode(*group)));
}

void ReadXmlWideText(XmlCursor& cursor, std::int32_t id, char16_t* out, std::size_t width)
{
    std::string text;
    if (width > 0 && ReadXmlTag(cursor, id, &text))
        XmlTextWide(text, out, width);
}

void WriteXmlBlob(XmlCursor& cursor, std::int32_t id, std::span<const std::uint8_t> bytes)
{
    WriteXmlTag(cursor, id, Grouped(Base64Encode(bytes)));
}

bool XmlTextBlob(std::string_view text, std::vector<std::uint8_t>* out)
{
    const std::optional<std::string_view> group = FirstGroup(text);
    if (!group)
        return false;
    const std::string bytes = Base64Decode(*group);
    // Zero bytes are kept, unlike in the narrow text reader, and the earlier content of out is
    // replaced.
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool ReadXmlBlob(XmlCursor& cursor, std::int32_t id, std::vector<std::uint8_t>* out)
{
    std::string text;
    return ReadXmlTag(cursor, id, &text) && XmlTextBlob(text, out);
}

XmlPathSet XmlTagPaths(const XmlTagTable& table, std::span<const std::int32_t> ids)
{
    std::vector<const char*> paths;
    paths.reserve(ids.size());
    for (const std::int32_t id : ids) {
        const XmlTagEntry* entry = FindXmlTagIn(table, id);
        // An id without a tag still takes a place, so that position i in the result of ReadXmlTags
        // belongs to ids[i].
        paths.push_back(entry ? entry->tag : nullptr);
    }
    return XmlPathSet(paths);
}

void ReadXmlTags(XmlCursor& cursor, const XmlPathSet& paths, std::vector<std::optional<std::string_view>>* texts)
{
    const XmlNode node = FoundNode(cursor);
    // Callers can index texts for each path even when the node is missing; results of an earlier
    // read are cleared too.
    if (!node || !xml_read_paths(cursor.doc, node, paths, texts))
        texts->assign(paths.size(), std::nullopt);
}

void WriteKindAttrib(XmlCursor& cursor, std::int32_t id)
{
    // The attribute belongs to the node's own element, so the entry comes from the id alone and
    // the cursor's tag table plays no part.
    const KindAttribEntry* entry = FindKindAttrib(id);
    if (!entry)
        return;
    if (cursor.tree)
        cursor.tree->WriteNodeAttrib(MadeNode(cursor), entry->name, entry->value);
    else
        xml_write_node_attrib(cursor.doc, MadeNode(cursor), entry->name, entry->value);
}

int ReadShapeKind(XmlCursor& cursor)
{
    std::string value;
    const XmlNode node = FoundNode(cursor);
    if (!node || !xml_read_node_attrib(cursor.doc, node, "Shape", &value))
        return 0;
    const KindAttribEntry* entry = FindKindAttribByValue("Shape", value.c_str());
    return entry ? entry->id : 0;
}

bool XmlNodeExists(XmlCursor& cursor)
{
    const XmlNode node = FoundNode(cursor);
    // An element without child elements counts as absent, even if it carries attributes.
    return node && xml_first_child_of(cursor.doc, node) != 0;
}

XmlNodeKind ReadXmlNodeKind(XmlCursor& cursor)
{
    const XmlNode node = FoundNode(cursor);
    const XmlNode child = node ? xml_first_child_of(cursor.doc, node) : 0;
    char tag[2048] = {};
    if (child == 0 || !xml_read_node_tag(cursor.doc, child, tag, sizeof tag))
        return XML_NODE_NONE;
    // The whole node text must equal the tag, so a text of several steps cannot match. The main
    // table is searched first and wins if both hold the same text.
    for (const auto part : { XmlNodeTable, XmlExtraNodeTable })
        for (const XmlNodeEntry& entry : part)
            if (std::strcmp(entry.text, tag) == 0)
                return entry.kind;
    return XML_NODE_NONE;
}

} // namespace pellanor
