/*
 * Offers XML documents through plain handles, on top of pugixml. A document handle leads through a
 * process-wide table to a Document, and a path is then walked from the root, or from an element
 * named by a node handle. Reading stops at the first missing step, while writing appends the
 * missing elements. Nothing reaches the disk until xml_writeEx prints the whole document to its
 * file. The mutex covers the table and not the trees in it, so calls on one document must not
 * overlap.
 */
#include "platform/markwen/markwen.h"

#include "common/app_folder.h"
#include "platform/markwen/xml_names.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using markwen_detail::IsValidName;
using markwen_detail::IsValidPath;
using markwen_detail::TakeStep;

// The first child element of each name, for a parent with many children:
// looking a child up by name then does not walk all the children before it.
using ChildIndex = std::unordered_map<std::string_view, pugi::xml_node>;

// The tree in xml owns the elements; the other containers refer into it by pointer or by name.
// Code that removes or renames elements would have to update nodes, nodeHandles and childIndexes
// too.
struct Document {
    pugi::xml_document xml;
    std::string filePath; // empty: memory only
    std::vector<pugi::xml_node> nodes; // node handle h is nodes[h - 1]
    // The reverse of nodes, keyed by pugixml's internal pointer, so that an element asked for
    // twice gets the same handle.
    std::unordered_map<const void*, XmlNode> nodeHandles;
    // By parent. Kept up to date as elements are added; elements are never
    // taken out, so an entry never goes stale.
    std::unordered_map<const void*, ChildIndex> childIndexes;
    // Set by some failures and cleared only by a successful xml_writeEx, so a message can outlast
    // later calls that succeed.
    std::string lastError;
};

// Handles are never reused, so a stale handle finds nothing.
class DocumentTable {
public:
    // Increments before use, so the first handle is 1 and 0 stays free to mean failure.
    XmlDoc Add(std::unique_ptr<Document> document)
    {
        std::lock_guard lock(mutex_);
        const XmlDoc handle = ++lastHandle_;
        documents_.emplace(handle, std::move(document));
        return handle;
    }
    // The pointer outlives the lock. It stays good while other documents come and go, because the
    // map holds owning pointers, and ends with Remove for this handle.
    Document* Find(XmlDoc handle)
    {
        std::lock_guard lock(mutex_);
        const auto it = documents_.find(handle);
        return it == documents_.end() ? nullptr : it->second.get();
    }
    bool Remove(XmlDoc handle)
    {
        // Declared before the lock and therefore destroyed after it: a large tree is torn down
        // without holding up other threads.
        std::unique_ptr<Document> released;
        std::lock_guard lock(mutex_);
        const auto it = documents_.find(handle);
        if (it == documents_.end())
            return false;
        released = std::move(it->second);
        documents_.erase(it);
        return true;
    }

private:
    std::mutex mutex_;
    std::map<XmlDoc, std::unique_ptr<Document>> documents_;
    XmlDoc lastHandle_ = 0;
};

DocumentTable& Documents()
{
    // Never destroyed: documents may be released during static destruction.
    static DocumentTable* table = new DocumentTable;
    return *table;
}

// Line ends are kept as they stand, so a value with "\r\n" reads back the same.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

// XML allows one root element; pugixml would take several.
bool HasOneRootElement(const pugi::xml_document& xml)
{
    // Children of the document that are not elements do not count, and a document without elements
    // fails too.
    int count = 0;
    for (const pugi::xml_node& node : xml.children())
        count += node.type() == pugi::node_element ? 1 : 0;
    return count == 1;
}

// Parents with more element children than this get a child index once a
// child with a numbered name ("Component12") is looked up in them: numbered
// children are what makes a parent large.
constexpr int kDocumentIndexedChildren = 48;

// The keys are views of the names stored in the tree, so they cost no copies and last as long as
// the elements keep their names.
void IndexChildren(Document& document, pugi::xml_node parent)
{
    ChildIndex& index = document.childIndexes[parent.internal_object()];
    // try_emplace keeps the first of several children with one name, which is also the one a plain
    // lookup finds.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            index.try_emplace(child.name(), child);
}

// Finds a child by a name that is not known to end with a zero byte. Only
// elements carry names in the documents this library makes and parses.
pugi::xml_node ChildNamed(pugi::xml_node parent, std::string_view name)
{
    // pugixml wants a name that ends with a zero byte, while a step is a view into a longer path.
    // Names of up to 63 bytes are copied to the stack, which spares an allocation per step.
    char buffer[64];
    if (name.size() < sizeof buffer) {
        std::memcpy(buffer, name.data(), name.size());
        buffer[name.size()] = '\0';
        return parent.child(buffer);
    }
    return parent.child(std::string(name).c_str());
}

// Uses the parent's index when there is one. Otherwise a name without a digit at its end gets a
// plain lookup, and a numbered name gets a counted walk that may build the index.
pugi::xml_node FindChild(Document& document, pugi::xml_node parent, std::string_view name)
{
    if (!document.childIndexes.empty()) {
        const auto indexed = document.childIndexes.find(parent.internal_object());
        if (indexed != document.childIndexes.end()) {
            // A miss here is final and needs no walk, because ChildOrNew adds new children to an
            // existing index.
            const auto hit = indexed->second.find(name);
            return hit == indexed->second.end() ? pugi::xml_node {} : hit->second;
        }
    }
    // Also keeps an empty name away from back(), which needs at least one character.
    if (name.empty() || name.back() < '0' || name.back() > '9')
        return ChildNamed(parent, name);
    // A numbered name: count the children on the way, up to the limit.
    int seen = 0;
    // The walk ends at a match, at the last child, or after 49 other elements. A parent with 200
    // children gets no index as long as the names asked for stand near the front.
    for (pugi::xml_node child = parent.first_child(); child && seen <= kDocumentIndexedChildren;
         child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (name == child.name())
            return child;
        ++seen;
    }
    // The count stayed within the limit, so the children were walked to the end and the name is
    // not there.
    if (seen <= kDocumentIndexedChildren)
        return {};
    IndexChildren(document, parent);
    // Goes one level deep only: the index now exists and answers at the top.
    return FindChild(document, parent, name);
}

// The child of that name, appended when there is none.
pugi::xml_node ChildOrNew(Document& document, pugi::xml_node parent, std::string_view name)
{
    if (pugi::xml_node child = FindChild(document, parent, name))
        return child;
    // Goes through a string because the view need not end with a zero byte.
    pugi::xml_node child = parent.append_child(std::string(name).c_str());
    const auto indexed = document.childIndexes.find(parent.internal_object());
    // The key is the element's own copy of the name. The view passed in points into the caller's
    // path and would dangle after the call.
    if (indexed != document.childIndexes.end())
        indexed->second.try_emplace(child.name(), child);
    return child;
}

// The element at a path relative to node; null when a step is missing or the
// path is not valid.
pugi::xml_node FindBelow(Document& document, pugi::xml_node node, const char* path)
{
    if (!path || !IsValidPath(path))
        return {};
    // TakeStep returns the first name and shortens the rest, so the loop ends with the path or at
    // the first missing element.
    std::string_view rest(path);
    while (node && !rest.empty())
        node = FindChild(document, node, TakeStep(&rest));
    return node;
}

// Accepts a null path, which is one of the cases it reports.
void ReportBadPath(Document& document, const char* path)
{
    document.lastError = std::string("not a path of element names: ") + (path ? path : "(null)");
}

// The element at a valid path relative to node, made with the missing
// elements along it.
pugi::xml_node MakeBelow(Document& document, pugi::xml_node node, std::string_view path)
{
    // Expects a path that has already been checked. Once one step is missing, the later ones are
    // missing too: with the first of three present, two elements are appended.
    while (node && !path.empty())
        node = ChildOrNew(document, node, TakeStep(&path));
    return node;
}

// The first step must be the name of the root itself; the remaining steps are looked up below it.
// Nothing is created and no error is recorded.
pugi::xml_node FindElement(Document& document, const char* path)
{
    if (!path || !IsValidPath(path))
        return {};
    std::string_view rest(path);
    pugi::xml_node root = document.xml.document_element();
    if (!root || TakeStep(&rest) != root.name())
        return {};
    while (root && !rest.empty())
        root = FindChild(document, root, TakeStep(&rest));
    return root;
}

// Checks the path and the root before it adds anything, so a refused call leaves the tree as it
// was.
pugi::xml_node MakeElement(Document& document, const char* path)
{
    if (!path || !IsValidPath(path)) {
        ReportBadPath(document, path);
        return {};
    }
    std::string_view rest(path);
    const std::string_view first = TakeStep(&rest);
    pugi::xml_node root = document.xml.document_element();
    // In an empty document the first step becomes the root element.
    if (!root) {
        root = document.xml.append_child(std::string(first).c_str());
    } else if (first != root.name()) {
        // A second root would break the rule of one root element, so a path that starts with
        // another name is refused.
        document.lastError = "the document's root element is " + std::string(root.name());
        return {};
    }
    return MakeBelow(document, root, rest);
}

// An empty value is no character data at all, as a parser would read it.
void SetValueText(pugi::xml_node node, const char* text)
{
    if (*text) {
        // Replaces the first text child or adds one; child elements stay where they are.
        node.text().set(text);
        return;
    }
    for (pugi::xml_node child = node.first_child(); child;) {
        // Fetched before the removal, since a removed child can no longer lead to its sibling.
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            node.remove_child(child);
        child = next;
    }
}

// Reuses an existing attribute, because XML does not allow the same name twice in one element. A
// null value gives an empty attribute; it does not remove one.
void SetAttribute(pugi::xml_node node, const char* name, const char* value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value ? value : "");
}

// Skips text and other children that are not elements.
pugi::xml_node FirstChildElement(pugi::xml_node node)
{
    return node.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_element; });
}

// The size includes the terminator and counts bytes: "Hello" into 4 bytes gives "Hel". A null
// buffer or a size of 0 writes nothing, and the callers still report success.
void CopyCut(std::string_view text, char* out, std::size_t size)
{
    if (!out || size == 0)
        return;
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

// Collects the printed document in a string, without a stream between.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string* text) : text_(text) { }
    // Appends, as pugixml may deliver the document in several pieces.
    void write(const void* data, std::size_t size) override { text_->append(static_cast<const char*>(data), size); }

private:
    std::string* text_;
};

std::string DocumentText(const Document& document)
{
    std::string text;
    StringWriter writer(&text);
    // Without pugi::format_no_declaration, pugixml puts an XML declaration in front when the tree
    // holds none.
    document.xml.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return text;
}

// Handles start at 1, so 0 and numbers above the count give a null element.
pugi::xml_node NodeOf(Document& document, XmlNode node)
{
    if (node == 0 || node > document.nodes.size())
        return {};
    return document.nodes[node - 1];
}

// Returns the known handle of the element or appends a new one. Entries are not removed, so a node
// handle lasts as long as its document.
XmlNode HandleOf(Document& document, pugi::xml_node node)
{
    const void* key = node.internal_object();
    const auto it = document.nodeHandles.find(key);
    if (it != document.nodeHandles.end())
        return it->second;
    document.nodes.push_back(node);
    const auto handle = static_cast<XmlNode>(document.nodes.size());
    document.nodeHandles.emplace(key, handle);
    return handle;
}

} // namespace

// Starts without a root element; the first written path supplies it. There is no file path either,
// so xml_writeEx changes the tree but cannot save it.
XmlDoc xml_create()
{
    return Documents().Add(std::make_unique<Document>());
}

// Hands out a document even when the file cannot be read, so a valid handle does not prove that
// the file was loaded. A missing file gives an empty document without a message; other failures
// are told by xml_last_error. The path is kept in each case, and a later xml_writeEx writes there.
XmlDoc xml_init(const char* filePath)
{
    auto document = std::make_unique<Document>();
    document->filePath = filePath ? filePath : "";
    if (!document->filePath.empty()) {
        // The options also keep a value made of spaces alone, which the parser would otherwise
        // drop.
        const pugi::xml_parse_result result = document->xml.load_file(filePath, kParseOptions);
        if (result && !HasOneRootElement(document->xml)) {
            document->lastError = std::string("could not read ") + filePath + ": not one root element";
            document->xml.reset();
        } else if (!result) {
            if (result.status != pugi::status_file_not_found)
                document->lastError = std::string("could not read ") + filePath + ": " + result.description();
            // Drops whatever was parsed before the error, so the document starts empty.
            document->xml.reset();
        }
    }
    return Documents().Add(std::move(document));
}

// Stricter than xml_init: text that does not parse or lacks a single root gives 0 and no document.
// pugixml parses a copy, so the caller may free the bytes afterwards.
XmlDoc xml_load_buf(const char* bytes, std::size_t length)
{
    if (!bytes && length > 0)
        return 0;
    auto document = std::make_unique<Document>();
    if (!document->xml.load_buffer(bytes ? bytes : "", length, kParseOptions) || !HasOneRootElement(document->xml))
        return 0;
    return Documents().Add(std::move(document));
}

// The node handles of the document end with it. A second call for the same handle returns 0.
int xml_free(XmlDoc doc)
{
    return Documents().Remove(doc) ? 1 : 0;
}

bool xml_print_string(XmlDoc doc, std::string* text)
{
    Document* document = Documents().Find(doc);
    if (!document || !text)
        return false;
    *text = DocumentText(*document);
    return true;
}

// Returns the size with the terminator, so an empty result can be told from the failure value 0.
// The text comes from new[] and must be released with delete[].
int xml_print(XmlDoc doc, char** text)
{
    if (!text)
        return 0;
    *text = nullptr;
    std::string printed;
    // Keeps the size plus one within the int that is returned.
    if (!xml_print_string(doc, &printed) || printed.size() >= static_cast<std::size_t>(INT32_MAX))
        return 0;
    *text = new char[printed.size() + 1];
    std::memcpy(*text, printed.c_str(), printed.size() + 1);
    return static_cast<int>(printed.size() + 1);
}

// Changes the document in memory only. A null text empties the element.
int xml_write(XmlDoc doc, const char* path, const char* text)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return 0;
    pugi::xml_node node = MakeElement(*document, path);
    if (!node)
        return 0;
    SetValueText(node, text ? text : "");
    return 1;
}

// Writes the value as xml_write does and then saves the whole document. If saving fails, the new
// value remains in memory and the reason is in lastError.
int xml_writeEx(XmlDoc doc, const char* path, const char* text)
{
    if (!xml_write(doc, path, text))
        return 0;
    Document* document = Documents().Find(doc);
    if (document->filePath.empty()) {
        document->lastError = "the document has no file";
        return 0;
    }
    // The full text is printed for each call, so a series of changes is cheaper with xml_write and
    // a single xml_writeEx at the end.
    const std::string printed = DocumentText(*document);
    QString error;
    if (!pellanor::WriteFileAtomically(QString::fromStdString(document->filePath),
            QByteArray(printed.data(), static_cast<qsizetype>(printed.size())), &error)) {
        document->lastError = "could not write " + document->filePath + ": " + error.toStdString();
        return 0;
    }
    document->lastError.clear();
    return 1;
}

// An element without text reads as "" and returns 1; 0 means that the document or the element was
// not found.
int xml_read(XmlDoc doc, const char* path, char* buffer, std::size_t size)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return 0;
    const pugi::xml_node node = FindElement(*document, path);
    if (!node)
        return 0;
    CopyCut(node.text().get(), buffer, size);
    return 1;
}

// Gives the value uncut in a new[] array, which the caller must release with delete[]. On failure
// the caller's pointer is left untouched, unlike in xml_print.
int xml_readtext(XmlDoc doc, const char* path, char** text)
{
    Document* document = Documents().Find(doc);
    if (!document || !text)
        return 0;
    const pugi::xml_node node = FindElement(*document, path);
    if (!node)
        return 0;
    const std::string_view value = node.text().get();
    *text = new char[value.size() + 1];
    std::memcpy(*text, value.data(), value.size());
    (*text)[value.size()] = '\0';
    return 1;
}

int xml_write_attrib(XmlDoc doc, const char* path, const char* name, const char* value)
{
    Document* document = Documents().Find(doc);
    // The name is checked before MakeElement runs, so a bad attribute name does not leave a new
    // element behind.
    if (!document || !name || !IsValidName(name))
        return 0;
    pugi::xml_node node = MakeElement(*document, path);
    if (!node)
        return 0;
    SetAttribute(node, name, value);
    return 1;
}

int xml_read_attrib(XmlDoc doc, const char* path, const char* name, char* out, std::size_t size)
{
    Document* document = Documents().Find(doc);
    if (!document || !name)
        return 0;
    // A missing element comes back as a null node, and pugixml answers a lookup in it with a null
    // attribute, so one test covers both cases.
    const pugi::xml_attribute attribute = FindElement(*document, path).attribute(name);
    if (!attribute)
        return 0;
    CopyCut(attribute.value(), out, size);
    return 1;
}

XmlNode xml_firstchildnode(XmlDoc doc, const char* path)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return 0;
    const pugi::xml_node child = FirstChildElement(FindElement(*document, path));
    return child ? HandleOf(*document, child) : 0;
}

// Returns the name in angle brackets, such as "<Item>". The closing bracket is lost when the
// buffer is too small.
int xml_read_node_tag(XmlDoc doc, XmlNode node, char* out, std::size_t size)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return 0;
    const pugi::xml_node element = NodeOf(*document, node);
    if (!element)
        return 0;
    CopyCut("<" + std::string(element.name()) + ">", out, size);
    return 1;
}

int xml_read_node_val(XmlDoc doc, XmlNode node, char* out, std::size_t size)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return 0;
    const pugi::xml_node element = NodeOf(*document, node);
    if (!element)
        return 0;
    CopyCut(element.text().get(), out, size);
    return 1;
}

// An unknown handle has no Document to hold a message, so it gets a fixed one.
std::string xml_last_error(XmlDoc doc)
{
    Document* document = Documents().Find(doc);
    return document ? document->lastError : std::string("unknown document");
}

namespace {

// The document and the element of a node handle; both null when either is
// unknown.
struct NodeRef {
    Document* document = nullptr;
    pugi::xml_node element;
};

// Sets both members or neither, which lets the callers test the document alone.
NodeRef FindNodeRef(XmlDoc doc, XmlNode node)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return {};
    const pugi::xml_node element = NodeOf(*document, node);
    return element ? NodeRef { document, element } : NodeRef {};
}

} // namespace

// Creates nothing, so 0 also answers whether the element exists; xml_make_node appends what is
// missing.
XmlNode xml_find_node(XmlDoc doc, const char* path)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return 0;
    const pugi::xml_node element = FindElement(*document, path);
    return element ? HandleOf(*document, element) : 0;
}

XmlNode xml_make_node(XmlDoc doc, const char* path)
{
    Document* document = Documents().Find(doc);
    if (!document)
        return 0;
    const pugi::xml_node element = MakeElement(*document, path);
    return element ? HandleOf(*document, element) : 0;
}

// The relative path starts with a child of the node. It does not repeat the node's own name,
// unlike a document path, which starts with the root.
XmlNode xml_find_child(XmlDoc doc, XmlNode node, const char* relativePath)
{
    const NodeRef ref = FindNodeRef(doc, node);
    if (!ref.document)
        return 0;
    const pugi::xml_node element = FindBelow(*ref.document, ref.element, relativePath);
    return element ? HandleOf(*ref.document, element) : 0;
}

XmlNode xml_make_child(XmlDoc doc, XmlNode node, const char* relativePath)
{
    const NodeRef ref = FindNodeRef(doc, node);
    if (!ref.document)
        return 0;
    // Checked here because MakeBelow relies on a valid path and would otherwise append elements
    // with bad names.
    if (!relativePath || !IsValidPath(relativePath)) {
        ReportBadPath(*ref.document, relativePath);
        return 0;
    }
    return HandleOf(*ref.document, MakeBelow(*ref.document, ref.element, relativePath));
}

int xml_write_at(XmlDoc doc, XmlNode node, const char* relativePath, const char* text)
{
    const NodeRef ref = FindNodeRef(doc, node);
    if (!ref.document)
        return 0;
    // Tested before anything is made, so a refused path adds no elements.
    if (!relativePath || !IsValidPath(relativePath)) {
        ReportBadPath(*ref.document, relativePath);
        return 0;
    }
    SetValueText(MakeBelow(*ref.document, ref.element, relativePath), text ? text : "");
    return 1;
}

// Gives the full text, with no buffer to cut it. The string keeps its old value when 0 is
// returned.
int xml_read_at(XmlDoc doc, XmlNode node, const char* relativePath, std::string* text)
{
    const NodeRef ref = FindNodeRef(doc, node);
    if (!ref.document || !text)
        return 0;
    const pugi::xml_node element = FindBelow(*ref.document, ref.element, relativePath);
    if (!element)
        return 0;
    *text = element.text().get();
    return 1;
}

int xml_write_node_attrib(XmlDoc doc, XmlNode node, const char* name, const char* value)
{
    const NodeRef ref = FindNodeRef(doc, node);
    // A bad name gives 0 without a message in lastError.
    if (!ref.document || !name || !IsValidName(name))
        return 0;
    SetAttribute(ref.element, name, value);
    return 1;
}

int xml_read_node_attrib(XmlDoc doc, XmlNode node, const char* name, std::string* value)
{
    const NodeRef ref = FindNodeRef(doc, node);
    if (!ref.document || !name || !value)
        return 0;
    const pugi::xml_attribute attribute = ref.element.attribute(name);
    if (!attribute)
        return 0;
    *value = attribute.value();
    return 1;
}

XmlNode xml_first_child_of(XmlDoc doc, XmlNode node)
{
    const NodeRef ref = FindNodeRef(doc, node);
    if (!ref.document)
        return 0;
    const pugi::xml_node child = FirstChildElement(ref.element);
    return child ? HandleOf(*ref.document, child) : 0;
}

// Merges the paths into a tree of steps in which common beginnings are shared; step 0 is the
// starting element. For the paths A then B, and A then C, the steps are 1 for A, 2 for B and 3 for
// C, and pathEnds_ holds 2 and 3.
XmlPathSet::XmlPathSet(std::span<const char* const> relativePaths) : steps_(1)
{
    for (const char* path : relativePaths) {
        if (!path || !IsValidPath(path)) {
            // The placeholder keeps pathEnds_ in line with the paths passed in, so result i
            // belongs to path i.
            pathEnds_.push_back(-1);
            continue;
        }
        std::string_view rest(path);
        int step = 0;
        while (!rest.empty()) {
            const std::string_view name = TakeStep(&rest);
            const auto [at, added] = steps_[static_cast<std::size_t>(step)].next.try_emplace(std::string(name), 0);
            if (added) {
                // The size before growing is the index that the new step receives on the next
                // line.
                at->second = static_cast<int>(steps_.size());
                steps_.emplace_back();
            }
            step = at->second;
        }
        pathEnds_.push_back(step);
    }
}

// Walks the children of an element along the steps of a path set, taking
// the first child element of each name as the lookup by path does.
struct XmlPathSetWalk {
    const XmlPathSet& set;
    // An entry without a value means that no element was met for the step, which differs from an
    // element with empty text.
    std::vector<std::optional<std::string_view>> found; // by step

    // Passes over the children once, however many names are wanted. The recursion is bounded by
    // the longest path in the set, not by the depth of the document.
    void Below(pugi::xml_node element, int step)
    {
        const auto& next = set.steps_[static_cast<std::size_t>(step)].next;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            const auto hit = next.find(std::string_view(child.name()));
            if (hit == next.end())
                continue;
            std::optional<std::string_view>& text = found[static_cast<std::size_t>(hit->second)];
            // The children of the later element are skipped as well, so values further down also
            // come from the first one.
            if (text)
                continue; // a later element of the same name
            // Recorded for steps in the middle of a path too, as another path may end there.
            text = child.text().get();
            if (!set.steps_[static_cast<std::size_t>(hit->second)].next.empty())
                Below(child, hit->second);
        }
    }
};

// Reads many values in one walk, where separate lookups would pass over the same children again.
// The views point into the document's own text: use or copy them before that text is changed or
// the document is freed.
int xml_read_paths(XmlDoc doc, XmlNode node, const XmlPathSet& set, std::vector<std::optional<std::string_view>>* texts)
{
    if (!texts)
        return 0;
    // Done before the node is looked up, so even a failed call leaves one empty entry per path.
    texts->assign(set.size(), std::nullopt);
    const NodeRef ref = FindNodeRef(doc, node);
    if (!ref.document)
        return 0;
    XmlPathSetWalk walk { set, std::vector<std::optional<std::string_view>>(set.steps_.size()) };
    walk.Below(ref.element, 0);
    // Paths that end at the same step receive the same view, and an invalid path keeps its empty
    // entry.
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set.pathEnds_[i] >= 0)
            (*texts)[i] = walk.found[static_cast<std::size_t>(set.pathEnds_[i])];
    return 1;
}
