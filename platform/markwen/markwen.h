#pragma once
// Markwen: XML documents addressed by tag paths.
//
// A path is a sequence of groups, outermost element first:
// "<Pellanor><User><Qvz><Speed>" names the element Speed below Qvz below User
// below the root element Pellanor. Every element holds one value text (its
// character data) and may carry attributes. Documents and nodes are known by
// 32-bit handles; 0 is never a valid handle.
//
// All texts are UTF-8. Out-buffers are always given with their size; a text
// that does not fit is cut and still terminated. A document is used by one
// thread at a time; the handle table itself is safe to use from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using XmlDoc = std::uint32_t;
using XmlNode = std::uint32_t;

// An empty document, kept in memory only.
XmlDoc xml_create();

// The document of a settings file: the file's contents when it exists and
// parses, else an empty document. The file is (re)written by xml_writeEx.
// A file that exists but cannot be parsed is left alone until the first
// xml_writeEx replaces it.
XmlDoc xml_init(const char* filePath);

// A document parsed from bytes; 0 when they are not well-formed XML.
XmlDoc xml_load_buf(const char* bytes, std::size_t length);

// Releases the document and its node handles. Returns 1, or 0 for an unknown
// handle.
int xml_free(XmlDoc doc);

// The document as text (UTF-8, with declaration, tab-indented) in a new[]
// array that the caller releases with delete[]. Returns the text's length
// including its terminating zero byte; 0 (and *text null) on failure.
int xml_print(XmlDoc doc, char** text);

// The same text, for callers that hold strings.
bool xml_print_string(XmlDoc doc, std::string* text);

// Sets the value text of the element at path, creating the missing elements
// along it. Returns 1, or 0 when the document is unknown or the path is not
// a sequence of valid element names.
int xml_write(XmlDoc doc, const char* path, const char* text);

// As xml_write, then writes the whole document to its file (xml_init) at
// once, atomically: on failure the previous file stays whole. Returns 1 when
// the file was written, 0 when the value could not be set or the file not
// written (the value stays set in memory); xml_last_error says why.
int xml_writeEx(XmlDoc doc, const char* path, const char* text);

// Copies the value text of the element at path into buffer (cut to size - 1
// bytes, terminated). Returns 1 when the element exists, 0 when it does not
// (buffer untouched).
int xml_read(XmlDoc doc, const char* path, char* buffer, std::size_t size);

// The value text of the element at path in a new[] array (released with
// delete[]); *text stays as it was when the element does not exist. Returns
// 1 when it exists, else 0.
int xml_readtext(XmlDoc doc, const char* path, char** text);

// Sets an attribute on the element at path, creating missing elements.
// Returns 1, or 0 on a bad document, path or attribute name.
int xml_write_attrib(XmlDoc doc, const char* path, const char* name, const char* value);

// Copies the attribute's value into out (cut to size - 1, terminated) when
// the element and the attribute exist (returns 1); else out is untouched (0).
int xml_read_attrib(XmlDoc doc, const char* path, const char* name, char* out, std::size_t size);

// The first child element of the element at path; 0 when that element does
// not exist or has no child element.
XmlNode xml_firstchildnode(XmlDoc doc, const char* path);

// The node's tag as a path step ("<Text>"), cut and terminated; returns 1, or
// 0 for an unknown node (out untouched).
int xml_read_node_tag(XmlDoc doc, XmlNode node, char* out, std::size_t size);

// The node's value text, cut and terminated; returns 1, or 0 for an unknown
// node (out untouched).
int xml_read_node_val(XmlDoc doc, XmlNode node, char* out, std::size_t size);

// ---- Calls on a node ----
//
// A node handle, once handed out, stays valid until the document is freed;
// elements are never taken out of a document. A relative path has the form of
// a path but starts below the given node: "<Common><Left>" below the node of
// "<Label1><Text>". Looking an element up costs the same however many
// siblings it has, so a caller that holds the node of a part works in time
// linear in the document.

// The element at path (from the root element); 0 when it does not exist.
XmlNode xml_find_node(XmlDoc doc, const char* path);

// The element at path, created with the missing elements along it; 0 when
// the document is unknown or the path is not a sequence of element names.
XmlNode xml_make_node(XmlDoc doc, const char* path);

// As xml_find_node and xml_make_node, below node.
XmlNode xml_find_child(XmlDoc doc, XmlNode node, const char* relativePath);
XmlNode xml_make_child(XmlDoc doc, XmlNode node, const char* relativePath);

// As xml_write below node: creates the missing elements and sets the value
// text of the last one. Returns 1, or 0 for an unknown node or a bad path.
int xml_write_at(XmlDoc doc, XmlNode node, const char* relativePath, const char* text);

// The value text of the element at relativePath below node into *text;
// returns 1 when it exists, else 0 (*text untouched).
int xml_read_at(XmlDoc doc, XmlNode node, const char* relativePath, std::string* text);

// The node's attribute, set (created when missing); returns 1, or 0 for an
// unknown node or a bad attribute name.
int xml_write_node_attrib(XmlDoc doc, XmlNode node, const char* name, const char* value);

// The node's attribute into *value; 1 when it exists, else 0 (untouched).
int xml_read_node_attrib(XmlDoc doc, XmlNode node, const char* name, std::string* value);

// The node's first child element; 0 when it has none or node is unknown.
XmlNode xml_first_child_of(XmlDoc doc, XmlNode node);

// ---- Many values below one node ----

// Relative paths prepared once to be read together by xml_read_paths. A
// null or invalid path is kept in its place and never found.
class XmlPathSet {
public:
    explicit XmlPathSet(std::span<const char* const> relativePaths);

    std::size_t size() const { return pathEnds_.size(); }

private:
    friend struct XmlPathSetWalk;
    friend int xml_read_paths(
        XmlDoc doc, XmlNode node, const XmlPathSet& set, std::vector<std::optional<std::string_view>>* texts);
    struct NameHash {
        using is_transparent = void;
        // FNV-1a: element names are short, and hashed for every child read.
        std::size_t operator()(std::string_view name) const
        {
            std::uint64_t hash = 14695981039346656037ull;
            for (const char c : name)
                hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return static_cast<std::size_t>(hash);
        }
    };
    // One step of the paths as a tree: the steps below it by element name.
    struct Step {
        std::unordered_map<std::string, int, NameHash, std::equal_to<>> next;
    };
    std::vector<Step> steps_; // steps_[0] stands for the node itself
    std::vector<int> pathEnds_; // the last step of each path; -1 when it is never found
};

// The value texts of all the paths of set below node, found in one walk over
// its children instead of one lookup each: (*texts)[i] is the text that
// xml_read_at gives for path i (the first element of each name along it), or
// nothing when that element does not exist. The texts point into the
// document and stay valid until it is changed or freed. Returns 1, or 0 for
// an unknown document or node (every text then nothing).
int xml_read_paths(
    XmlDoc doc, XmlNode node, const XmlPathSet& set, std::vector<std::optional<std::string_view>>* texts);

// Why the last failing call on the document failed (empty when none did).
std::string xml_last_error(XmlDoc doc);
