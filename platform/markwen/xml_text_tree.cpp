#include "platform/markwen/xml_text_tree.h"

#include "platform/markwen/xml_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

using markwen_detail::IsValidName;
using markwen_detail::IsValidPath;
using markwen_detail::TakeStep;

namespace {

constexpr XmlNode kNone = 0;
constexpr XmlNode kDocumentNode = 1; // the document itself, parent of the root element

// Parents with more element children than this find them through an index.
constexpr std::uint32_t kTreeIndexedChildren = 32;

// Blocks of memory a thread's trees leave behind, taken again by its next
// trees: a document of many components takes megabytes, and memory fresh
// from the system costs far more than writing into memory already mapped.
// Each kind of block is kept up to kKeptBytes.
constexpr std::size_t kKeptBytes = std::size_t { 8 } << 20;

template <class T, std::size_t kCount>
class KeptBlocks {
public:
    using Block = std::unique_ptr<T[]>;

    // A block of kCount uninitialised elements.
    static Block Take()
    {
        std::vector<Block>& kept = Kept();
        if (kept.empty())
            return std::make_unique_for_overwrite<T[]>(kCount);
        Block block = std::move(kept.back());
        kept.pop_back();
        return block;
    }

    static void GiveBack(std::vector<Block>& blocks)
    {
        std::vector<Block>& kept = Kept();
        for (Block& block : blocks)
            if ((kept.size() + 1) * kCount * sizeof(T) <= kKeptBytes)
                kept.push_back(std::move(block));
        blocks.clear();
    }

private:
    static std::vector<Block>& Kept()
    {
        thread_local std::vector<Block> kept;
        return kept;
    }
};

// Keeps texts at fixed places for the tree's lifetime.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    ~TextStore() { Blocks::GiveBack(blocks_); }

    std::string_view Keep(std::string_view text)
    {
        if (text.empty())
            return {};
        size_ += text.size();
        if (text.size() > kBlockSize / 4) {
            large_.push_back(std::make_unique<char[]>(text.size()));
            std::memcpy(large_.back().get(), text.data(), text.size());
            return { large_.back().get(), text.size() };
        }
        if (blocks_.empty() || free_ < text.size()) {
            blocks_.push_back(Blocks::Take());
            next_ = blocks_.back().get();
            free_ = kBlockSize;
        }
        char* at = next_;
        std::memcpy(at, text.data(), text.size());
        next_ += text.size();
        free_ -= text.size();
        return { at, text.size() };
    }

    // The bytes kept so far.
    std::size_t Size() const { return size_; }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    using Blocks = KeptBlocks<char, kBlockSize>;
    std::size_t size_ = 0;
    std::vector<Blocks::Block> blocks_;
    std::vector<std::unique_ptr<char[]>> large_; // texts of a quarter block or more, each alone
    char* next_ = nullptr;
    std::size_t free_ = 0;
};

std::string_view UpToZero(std::string_view text)
{
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// What pugixml escapes when it prints: in character data the markup
// characters and the control characters other than tab, line feed and
// carriage return; in attribute values quotes and every control character
// as well, but not ">".
enum class Context { Text, Attribute };

constexpr bool IsSpecial(unsigned char c, Context context)
{
    if (context == Context::Text)
        return (c < 32 && c != '\t' && c != '\n' && c != '\r') || c == '&' || c == '<' || c == '>';
    return c < 32 || c == '&' || c == '<' || c == '"' || c == '\'';
}

// IsSpecial of every byte, looked up rather than tested: most of a
// document's text is plain.
struct SpecialTable {
    bool special[2][256] = {};
    constexpr SpecialTable()
    {
        for (int c = 0; c < 256; ++c) {
            special[0][c] = IsSpecial(static_cast<unsigned char>(c), Context::Text);
            special[1][c] = IsSpecial(static_cast<unsigned char>(c), Context::Attribute);
        }
    }
};
constexpr SpecialTable kSpecial;

// The longest text a character becomes when escaped ("&quot;").
constexpr std::size_t kLongestEscape = 6;

// Copies text to at, escaped; at must have room for kLongestEscape bytes a
// character. Returns the end of what was written.
char* PutEscaped(char* at, std::string_view text, Context context)
{
    const bool* special = kSpecial.special[context == Context::Text ? 0 : 1];
    std::size_t plain = 0;
    const auto put = [&at](const char* bytes, std::size_t length) {
        if (length == 0)
            return; // an empty text may have no bytes at all
        std::memcpy(at, bytes, length);
        at += length;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!special[c])
            continue;
        put(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '&': put("&amp;", 5); break;
        case '<': put("&lt;", 4); break;
        case '>': put("&gt;", 4); break;
        case '"': put("&quot;", 6); break;
        case '\'': *at++ = '\''; break;
        default: {
            const char code[] = { '&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';' };
            put(code, sizeof code);
        }
        }
    }
    put(text.data() + plain, text.size() - plain);
    return at;
}

char* Put(char* at, std::string_view text)
{
    if (!text.empty()) // an empty text may have no bytes at all
        std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// A text written through plain pointers: room is asked for before each
// piece, and the text is cut to what was written at the end.
class TextSink {
public:
    TextSink(std::string& text, std::size_t expected) : text_(text) { text_.resize(expected); }

    // Where the next bytes go, with room for bytes of them.
    char* Room(std::size_t bytes)
    {
        if (text_.size() - used_ < bytes)
            text_.resize(std::max(text_.size() * 2, used_ + bytes));
        return text_.data() + used_;
    }
    // What was written went up to end.
    void WroteTo(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
    void Finish() { text_.resize(used_); }

private:
    std::string& text_;
    std::size_t used_ = 0;
};

} // namespace

struct XmlTextTree::Tree {
    // Made with {} (all zero: no links); blocks of nodes are left
    // uninitialised until each node is added.
    struct Node {
        std::string_view name; // empty for character data
        std::string_view value; // of character data
        XmlNode parent;
        XmlNode firstChild;
        XmlNode lastChild;
        XmlNode next;
        std::uint32_t firstAttribute; // attribute index + 1; 0 for none
        std::uint32_t elementChildren;
        std::uint64_t childNames; // NameBit of every element child
        bool IsText() const { return name.empty(); }
    };
    struct Attribute {
        std::string_view name;
        std::string_view value;
        std::uint32_t next = 0; // index + 1
    };
    using ChildIndex = std::unordered_map<std::string_view, XmlNode>;

    // Handle h is node h - 1 of the blocks. A document of many components has
    // hundreds of thousands of nodes: blocks never move them as it grows.
    static constexpr std::uint32_t kBlockShift = 12;
    static constexpr std::uint32_t kBlockNodes = 1u << kBlockShift;
    using NodeBlocks = KeptBlocks<Node, kBlockNodes>;
    std::vector<NodeBlocks::Block> nodeBlocks;
    std::uint32_t nodeCount = 0;
    std::vector<Attribute> attributes;
    std::unordered_map<XmlNode, ChildIndex> childIndexes; // by parent
    TextStore texts;

    Tree() { AddNode(Node {}); } // the document
    ~Tree() { NodeBlocks::GiveBack(nodeBlocks); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    Node& At(XmlNode node) { return nodeBlocks[(node - 1) >> kBlockShift][(node - 1) & (kBlockNodes - 1)]; }
    const Node& At(XmlNode node) const { return nodeBlocks[(node - 1) >> kBlockShift][(node - 1) & (kBlockNodes - 1)]; }
    bool IsElement(XmlNode node) const { return node > kDocumentNode && node <= nodeCount; }

    XmlNode AddNode(const Node& node)
    {
        if ((nodeCount & (kBlockNodes - 1)) == 0)
            nodeBlocks.push_back(NodeBlocks::Take());
        const XmlNode handle = ++nodeCount;
        At(handle) = node;
        return handle;
    }

    XmlNode Append(XmlNode parent, std::string_view name, std::string_view value)
    {
        Node node {};
        node.name = texts.Keep(name);
        node.value = texts.Keep(value);
        node.parent = parent;
        const XmlNode handle = AddNode(node);
        Node& to = At(parent);
        if (to.lastChild)
            At(to.lastChild).next = handle;
        else
            to.firstChild = handle;
        to.lastChild = handle;
        if (!name.empty()) {
            ++to.elementChildren;
            to.childNames |= NameBit(name);
            const auto indexed = childIndexes.find(parent);
            if (indexed != childIndexes.end())
                indexed->second.try_emplace(At(handle).name, handle);
            else if (to.elementChildren > kTreeIndexedChildren)
                IndexChildren(parent);
        }
        return handle;
    }

    void IndexChildren(XmlNode parent)
    {
        ChildIndex& index = childIndexes[parent];
        for (XmlNode child = At(parent).firstChild; child; child = At(child).next)
            if (!At(child).IsText())
                index.try_emplace(At(child).name, child);
    }

    XmlNode FindChild(XmlNode parent, std::string_view name) const
    {
        // Names are never repeated among the children of one element (they
        // are looked for before one is made), so the last child, where a
        // writer mostly goes on, is the only one of its name.
        const XmlNode last = At(parent).lastChild;
        if (last && SameName(At(last).name, name))
            return last;
        // Most names looked for are new to the parent: its name bits tell
        // them at once.
        if (name.empty() || !(At(parent).childNames & NameBit(name)))
            return kNone;
        if (At(parent).elementChildren > kTreeIndexedChildren) {
            const ChildIndex& index = childIndexes.at(parent);
            const auto hit = index.find(name);
            return hit == index.end() ? kNone : hit->second;
        }
        for (XmlNode child = At(parent).firstChild; child; child = At(child).next)
            if (SameName(At(child).name, name))
                return child;
        return kNone;
    }

    // One of 64 bits for a non-empty name: a parent's children's bits tell
    // names that none of them has.
    static std::uint64_t NameBit(std::string_view name)
    {
        const auto first = static_cast<unsigned char>(name.front());
        const auto last = static_cast<unsigned char>(name.back());
        return std::uint64_t { 1 } << ((name.size() * 7 + first * 3 + last) & 63);
    }

    // Whether a child's name is name: never for character data (no name) or
    // an empty name. Sizes and first characters sort out most others before
    // a comparison.
    static bool SameName(std::string_view child, std::string_view name)
    {
        return !name.empty() && child.size() == name.size() && child.front() == name.front() && child == name;
    }

    // The element at a relative path, made with the missing elements. Steps
    // are found as long as they are there; what remains is checked before
    // the first element is made.
    XmlNode MakeBelow(XmlNode node, std::string_view path)
    {
        while (path.size() > 2 && path.front() == '<') {
            const std::size_t close = path.find('>');
            const XmlNode child = close == std::string_view::npos ? kNone : FindChild(node, path.substr(1, close - 1));
            if (!child)
                break;
            node = child;
            path.remove_prefix(close + 1);
        }
        if (path.empty())
            return node;
        if (!IsValidPath(path))
            return kNone;
        while (!path.empty())
            node = Append(node, TakeStep(&path), {});
        return node;
    }

    // As a document's value text: a non-empty text goes into the first
    // character data (appended when there is none); an empty one removes all.
    void SetValue(XmlNode element, std::string_view text)
    {
        if (!text.empty()) {
            for (XmlNode child = At(element).firstChild; child; child = At(child).next) {
                if (At(child).IsText()) {
                    At(child).value = texts.Keep(text);
                    return;
                }
            }
            Append(element, {}, text);
            return;
        }
        XmlNode kept = kNone;
        for (XmlNode child = At(element).firstChild; child; child = At(child).next) {
            if (At(child).IsText())
                continue;
            if (kept)
                At(kept).next = child;
            else
                At(element).firstChild = child;
            kept = child;
        }
        if (kept)
            At(kept).next = kNone;
        else
            At(element).firstChild = kNone;
        At(element).lastChild = kept;
    }

    void SetAttribute(XmlNode element, std::string_view name, std::string_view value)
    {
        std::uint32_t last = 0;
        for (std::uint32_t a = At(element).firstAttribute; a; a = attributes[a - 1].next) {
            if (attributes[a - 1].name == name) {
                attributes[a - 1].value = texts.Keep(value);
                return;
            }
            last = a;
        }
        attributes.push_back({ texts.Keep(name), texts.Keep(value), 0 });
        const auto added = static_cast<std::uint32_t>(attributes.size());
        (last ? attributes[last - 1].next : At(element).firstAttribute) = added;
    }

    // The room a start tag takes at most, after its line break.
    std::size_t StartTagRoom(const Node& node) const
    {
        std::size_t room = 4 + node.name.size();
        for (std::uint32_t a = node.firstAttribute; a; a = attributes[a - 1].next)
            room += 4 + attributes[a - 1].name.size() + kLongestEscape * attributes[a - 1].value.size();
        return room;
    }

    // The start tag, with at moved past it. True when children follow,
    // false for an empty element.
    bool PutStartTag(char*& at, const Node& node) const
    {
        *at++ = '<';
        at = Put(at, node.name);
        for (std::uint32_t a = node.firstAttribute; a; a = attributes[a - 1].next) {
            *at++ = ' ';
            at = Put(at, attributes[a - 1].name);
            at = Put(at, "=\"");
            at = PutEscaped(at, attributes[a - 1].value, Context::Attribute);
            *at++ = '"';
        }
        if (!node.firstChild) {
            at = Put(at, " />");
            return false;
        }
        *at++ = '>';
        return true;
    }

    // The walk of pugixml's indented printer, step by step: a line break and
    // tabs before every element and end tag that does not follow character
    // data.
    void Print(TextSink& sink) const
    {
        enum : unsigned { kNewline = 1, kIndent = 2 };
        constexpr std::string_view declaration = "<?xml version=\"1.0\"?>\n";
        sink.WroteTo(Put(sink.Room(declaration.size()), declaration));
        unsigned flags = kIndent;
        std::size_t depth = 0;
        // Room for a line break and indentation, then the rest after them.
        const auto breakLine = [&](std::size_t rest) {
            char* at = sink.Room(1 + depth + rest);
            if (flags & kNewline)
                *at++ = '\n';
            if (flags & kIndent) {
                std::memset(at, '\t', depth);
                at += depth;
            }
            return at;
        };
        XmlNode node = kDocumentNode;
        do {
            const Node& current = At(node);
            if (node == kDocumentNode) {
                if (current.firstChild) {
                    node = current.firstChild;
                    continue;
                }
            } else if (current.IsText()) {
                sink.WroteTo(
                    PutEscaped(sink.Room(kLongestEscape * current.value.size()), current.value, Context::Text));
                flags = 0;
            } else {
                char* at = breakLine(StartTagRoom(current));
                flags = kNewline | kIndent;
                const bool children = PutStartTag(at, current);
                sink.WroteTo(at);
                if (children) {
                    node = current.firstChild;
                    ++depth;
                    continue;
                }
            }
            while (node != kDocumentNode) {
                if (At(node).next) {
                    node = At(node).next;
                    break;
                }
                node = At(node).parent;
                if (node == kDocumentNode)
                    break;
                --depth;
                char* at = breakLine(3 + At(node).name.size());
                at = Put(at, "</");
                at = Put(at, At(node).name);
                *at++ = '>';
                sink.WroteTo(at);
                flags = kNewline | kIndent;
            }
        } while (node != kDocumentNode);
        if (flags & kNewline) {
            char* at = sink.Room(1);
            *at++ = '\n';
            sink.WroteTo(at);
        }
    }
};

XmlTextTree::XmlTextTree() : tree_(std::make_unique<Tree>()) { }

XmlTextTree::~XmlTextTree() = default;

XmlNode XmlTextTree::MakeNode(std::string_view path)
{
    if (!IsValidPath(path))
        return kNone;
    std::string_view rest = path;
    const std::string_view first = TakeStep(&rest);
    XmlNode root = tree_->At(kDocumentNode).firstChild;
    if (!root)
        root = tree_->Append(kDocumentNode, first, {});
    else if (tree_->At(root).name != first)
        return kNone;
    return tree_->MakeBelow(root, rest);
}

XmlNode XmlTextTree::MakeChild(XmlNode node, std::string_view relativePath)
{
    if (!tree_->IsElement(node) || tree_->At(node).IsText() || relativePath.empty())
        return kNone;
    return tree_->MakeBelow(node, relativePath);
}

int XmlTextTree::WriteAt(XmlNode node, std::string_view relativePath, std::string_view text)
{
    const XmlNode element = MakeChild(node, relativePath);
    if (!element)
        return 0;
    tree_->SetValue(element, UpToZero(text));
    return 1;
}

int XmlTextTree::WriteNodeAttrib(XmlNode node, std::string_view name, std::string_view value)
{
    if (!tree_->IsElement(node) || tree_->At(node).IsText() || !IsValidName(name))
        return 0;
    tree_->SetAttribute(node, name, UpToZero(value));
    return 1;
}

void XmlTextTree::Print(std::string* text) const
{
    // Each node takes its texts, its indentation and the marks around them;
    // starting with about that much room spares most growing.
    TextSink sink(*text, tree_->texts.Size() * 2 + std::size_t { tree_->nodeCount } * 8 + 64);
    tree_->Print(sink);
    sink.Finish();
}
