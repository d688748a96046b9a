/*
 * Decodes printer bytes into lines and images, and finds jobs, a stored template and TEXT fields
 * in them. Decode walks the input with one Cursor: an image word at the start of an item leads to
 * ReadImageHead and then to the reader for packed or row-coded data, while anything else is a line
 * up to CR LF. SplitJobs and FindTemplate work on the decoded items, and ParseTextCommand on a
 * single line with its own Cursor. The functions share no changing state. Decode reports damage as
 * an error text with the offset of the failing item, keeping the items before it.
 */
#include "tests/support/printer_language/printer_language.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace pellanor::printer_language {

namespace {

// Three levels of eight flags address 8 * 8 * 8 = 512 byte positions, so the coding cannot express
// a longer row.
constexpr int kGraphMaxBytesPerRow = 512;
// Nine digits reach 999,999,999 at most, which fits a 32-bit int, so Number needs no overflow
// check.
constexpr int kMaxNumberDigits = 9;

void SetError(std::string* error, const char* text)
{
    // DecodeGraphRows may be called without an error string, so null means the text is dropped.
    if (error)
        *error = text;
}

// A cursor over the input that never moves past its end.
class Cursor {
public:
    // Keeps a view and copies nothing: the input must outlive the cursor and the spans that Take
    // returns.
    explicit Cursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) { }

    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_bytes.size() - m_position; }
    bool AtEnd() const { return Remaining() == 0; }

    bool StartsWith(std::string_view text) const
    {
        // The length test comes first, because memcmp must not run past the end when fewer bytes
        // remain than the text has.
        return Remaining() >= text.size() && std::memcmp(m_bytes.data() + m_position, text.data(), text.size()) == 0;
    }
    bool Skip(std::string_view text)
    {
        if (!StartsWith(text))
            return false;
        m_position += text.size();
        return true;
    }
    // Returns a view of the next bytes and steps over them. subspan does not check the count, so
    // callers must make sure first that this much remains.
    std::span<const std::uint8_t> Take(std::size_t count)
    {
        std::span<const std::uint8_t> taken = m_bytes.subspan(m_position, count);
        m_position += count;
        return taken;
    }
    // A decimal number of at most kMaxNumberDigits digits, optionally negative.
    bool Number(int& value)
    {
        // The cursor is not put back on failure: a lone "-" is consumed and gives false, as no
        // digit followed. "-12," gives -12 and leaves the cursor on the comma.
        const bool negative = Skip("-");
        int digits = 0;
        int result = 0;
        while (!AtEnd() && m_bytes[m_position] >= '0' && m_bytes[m_position] <= '9') {
            if (++digits > kMaxNumberDigits)
                return false;
            result = result * 10 + (m_bytes[m_position] - '0');
            ++m_position;
        }
        value = negative ? -result : result;
        return digits > 0;
    }
    // Up to the next CR LF, which is passed over.
    std::optional<std::string> Line()
    {
        const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position);
        static constexpr std::array<std::uint8_t, 2> kLineEnd { '\r', '\n' };
        // Only the pair ends a line; a lone CR or LF stays part of it. When no pair is left, the
        // cursor does not move.
        const auto end = std::search(begin, m_bytes.end(), kLineEnd.begin(), kLineEnd.end());
        if (end == m_bytes.end())
            return std::nullopt;
        std::string line(begin, end);
        m_position += line.size() + 2;
        return line;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

// "<word> a,b,c,d,e," for the four image words.
struct ImageHead {
    std::string word;
    std::array<int, 5> values {};
};

std::optional<std::string> ImageWordAt(const Cursor& cursor)
{
    // The trailing space is part of the match, so "BITMAPEX " cannot pass for "BITMAP " whatever
    // the order. The returned word leaves the space off.
    for (const char* word : { "BITMAPEX ", "BITMAP ", "GRAPHEX ", "GRAPH " }) {
        if (cursor.StartsWith(word))
            return std::string(word, std::strlen(word) - 1);
    }
    return std::nullopt;
}

bool ReadImageHead(Cursor& cursor, ImageHead& head, std::string& error)
{
    // The caller must have checked that an image word starts here, as Decode does; otherwise there
    // is no value to dereference.
    head.word = *ImageWordAt(cursor);
    (void)cursor.Take(head.word.size() + 1);
    // The fifth comma closes the head, and the binary data starts on the very next byte.
    for (int& value : head.values) {
        if (!cursor.Number(value) || !cursor.Skip(",")) {
            error = "image command: five numbers each followed by a comma expected";
            return false;
        }
    }
    return true;
}

bool ReadBitmap(Cursor& cursor, const ImageHead& head, Image& image, std::string& error)
{
    const int bytesPerRow = head.values[2];
    const int rowCount = head.values[3];
    if (bytesPerRow < 0 || rowCount < 0) {
        error = "BITMAP: negative size";
        return false;
    }
    // The product of two nine-digit numbers needs 64 bits. Comparing it with the remaining bytes
    // before the resize keeps the row storage no larger than the input.
    const std::uint64_t length = static_cast<std::uint64_t>(bytesPerRow) * static_cast<std::uint64_t>(rowCount);
    if (length > cursor.Remaining()) {
        error = "BITMAP: data shorter than announced";
        return false;
    }
    image.bytesPerRow = bytesPerRow;
    image.rowCount = rowCount;
    image.widthDots = bytesPerRow * 8;
    const std::span<const std::uint8_t> data = cursor.Take(static_cast<std::size_t>(length));
    image.rows.resize(data.size());
    // Image keeps a set bit for black, so a received 0xFE becomes 0x01: one black dot at the right
    // end of the byte.
    std::transform(data.begin(), data.end(), image.rows.begin(), [](std::uint8_t b) {
        return static_cast<std::uint8_t>(~b); // sent with a set bit for white
    });
    image.lineEnd = cursor.Skip("\r\n");
    if (!image.lineEnd) {
        error = "BITMAP: CR LF missing after the data";
        return false;
    }
    return true;
}

bool ReadGraph(Cursor& cursor, const ImageHead& head, Image& image, std::string& error)
{
    const int widthDots = head.values[2];
    const int rowCount = head.values[3];
    const int coded = head.values[4];
    if (widthDots < 0 || rowCount < 0 || coded < 0) {
        error = "GRAPH: negative size";
        return false;
    }
    if (static_cast<std::size_t>(coded) > cursor.Remaining()) {
        error = "GRAPH: data shorter than announced";
        return false;
    }
    image.widthDots = widthDots;
    image.rowCount = rowCount;
    image.bytesPerRow = widthDots / 8;
    std::optional<std::vector<std::uint8_t>> rows
        = DecodeGraphRows(image.bytesPerRow, rowCount, cursor.Take(static_cast<std::size_t>(coded)), &error);
    if (!rows)
        return false;
    image.rows = std::move(*rows);
    // Unlike for BITMAP, a missing CR LF is no error here. It is only recorded, and the next item
    // starts right after the coded bytes.
    image.lineEnd = cursor.Skip("\r\n");
    return true;
}

} // namespace

bool Image::Black(int dot, int row) const
{
    if (dot < 0 || row < 0 || row >= rowCount || dot >= bytesPerRow * 8)
        return false;
    // The leftmost dot is the highest bit. With 4 bytes per row, dot 10 of row 1 lies in byte 1 *
    // 4 + 1 = 5 under the mask 0x80 >> 2 = 0x20.
    const std::size_t byte
        = static_cast<std::size_t>(row) * static_cast<std::size_t>(bytesPerRow) + static_cast<std::size_t>(dot / 8);
    return (rows[byte] & (0x80 >> (dot % 8))) != 0;
}

std::optional<std::vector<std::uint8_t>> DecodeGraphRows(
    int bytesPerRow, int rowCount, std::span<const std::uint8_t> coded, std::string* error)
{
    if (bytesPerRow < 0 || bytesPerRow > kGraphMaxBytesPerRow || rowCount < 0) {
        SetError(error, "GRAPH: row length outside the row coding");
        return std::nullopt;
    }
    // Every row codes as at least one byte: this bounds the allocation by the input.
    if (static_cast<std::size_t>(rowCount) > coded.size()) {
        SetError(error, "GRAPH: more rows than coded bytes");
        return std::nullopt;
    }
    // The rows start as zeros, so a position without a flag stays 0 and the exclusive or below
    // copies it from the row above.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(rowCount));
    std::size_t at = 0;
    const auto next = [&](std::uint8_t& value) {
        if (at >= coded.size())
            return false;
        value = coded[at++];
        return true;
    };
    for (int row = 0; row < rowCount; ++row) {
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bytesPerRow);
        std::uint8_t level1 = 0;
        if (!next(level1)) {
            SetError(error, "GRAPH: coded data ends inside a row");
            return std::nullopt;
        }
        // A set flag means that one more byte follows on the next level, highest bit first. The
        // bytes 0x80, 0x40, 0x01, 0x3C select block 0, group 1 and k 7, so 0x3C lands at position
        // 0 * 64 + 1 * 8 + 7 = 15.
        for (int block = 0; block < 8; ++block) {
            if (!(level1 & (0x80 >> block)))
                continue;
            std::uint8_t level2 = 0;
            if (!next(level2)) {
                SetError(error, "GRAPH: coded data ends inside a row");
                return std::nullopt;
            }
            for (int group = 0; group < 8; ++group) {
                if (!(level2 & (0x80 >> group)))
                    continue;
                std::uint8_t level3 = 0;
                if (!next(level3)) {
                    SetError(error, "GRAPH: coded data ends inside a row");
                    return std::nullopt;
                }
                for (int k = 0; k < 8; ++k) {
                    if (!(level3 & (0x80 >> k)))
                        continue;
                    const int position = block * 64 + group * 8 + k;
                    std::uint8_t value = 0;
                    // The flags can name positions up to 511 even in a shorter row, so the range
                    // is tested before the write to out.
                    if (position >= bytesPerRow || !next(value)) {
                        SetError(error,
                            position >= bytesPerRow ? "GRAPH: a byte beyond the row"
                                                    : "GRAPH: coded data ends inside a row");
                        return std::nullopt;
                    }
                    out[position] = value;
                }
            }
        }
        // Rows are decoded from the top, so the row above is already final. A row coded as the
        // single byte 0x00 therefore repeats it, while row 0 is taken as it stands.
        if (row > 0) {
            const std::uint8_t* previous = out - bytesPerRow;
            for (int i = 0; i < bytesPerRow; ++i)
                out[i] ^= previous[i];
        }
    }
    if (at != coded.size()) {
        SetError(error, "GRAPH: coded length does not match the rows");
        return std::nullopt;
    }
    return rows;
}

// On an error the failing item is left out and errorOffset gives its start. A caller receiving
// data in pieces can drop everything before that offset and decode the rest again once more bytes
// have come.
Stream Decode(std::span<const std::uint8_t> bytes)
{
    Stream stream;
    Cursor cursor(bytes);
    while (!cursor.AtEnd()) {
        Item item;
        item.offset = cursor.Position();
        if (ImageWordAt(cursor)) {
            item.kind = Item::Kind::Image;
            ImageHead head;
            // The body reader runs only after a complete head, since it depends on the numbers in
            // it.
            const bool ok = ReadImageHead(cursor, head, stream.error)
                && (head.word.starts_with("BITMAP") ? ReadBitmap(cursor, head, item.image, stream.error)
                                                    : ReadGraph(cursor, head, item.image, stream.error));
            if (!ok) {
                stream.errorOffset = item.offset;
                return stream;
            }
            item.image.word = head.word;
            item.image.x = head.values[0];
            item.image.y = head.values[1];
        } else {
            std::optional<std::string> line = cursor.Line();
            if (!line) {
                stream.error = "line without CR LF at the end of the input";
                stream.errorOffset = item.offset;
                return stream;
            }
            item.line = std::move(*line);
        }
        stream.items.push_back(std::move(item));
    }
    return stream;
}

// Lines and rows are copied out of the input, so the stream stays valid after the string is gone.
Stream Decode(const std::string& bytes)
{
    return Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<Job> SplitJobs(const std::vector<Item>& items)
{
    std::vector<Job> jobs;
    Job current;
    for (const Item& item : items) {
        if (item.kind == Item::Kind::Image) {
            current.images.push_back(item.image);
            continue;
        }
        int sets = 0;
        int copies = 0;
        char tail = 0;
        // The extra %c catches trailing text: "PRINT 2,3" converts two values and closes the job,
        // while "PRINT 2,3x" converts three and counts as an ordinary line. The width of 9 keeps
        // the numbers within an int.
        if (std::sscanf(item.line.c_str(), "PRINT %9d,%9d%c", &sets, &copies, &tail) == 2) {
            current.sets = sets;
            current.copies = copies;
            jobs.push_back(std::move(current));
            // A moved-from job has no dependable contents, so the next one starts from a fresh
            // object.
            current = Job {};
        } else {
            current.lines.push_back(item.line);
        }
    }
    return jobs;
}

std::optional<Template> FindTemplate(const std::vector<Item>& items)
{
    // The opening DOWNLOAD " takes 10 characters. Asking for at least 11 keeps the opening quote
    // from passing as the closing one.
    auto it = std::find_if(items.begin(), items.end(), [](const Item& item) {
        return item.kind == Item::Kind::Line && item.line.starts_with("DOWNLOAD \"") && item.line.size() >= 11
            && item.line.back() == '"';
    });
    if (it == items.end())
        return std::nullopt;
    Template stored;
    // Drops the 10 leading characters and the closing quote: DOWNLOAD "A" has 12 characters, which
    // leaves 12 - 11 = 1 for the name.
    stored.name = it->line.substr(10, it->line.size() - 11);
    // Only a Line item can be the EOP, so the same bytes inside image data do not end the
    // template.
    for (++it; it != items.end(); ++it) {
        if (it->kind == Item::Kind::Line && it->line == "EOP")
            return stored;
        stored.items.push_back(*it);
    }
    return std::nullopt;
}

namespace {

// A quoted string of the command language, \["] standing for a double quote.
// A "\[" that starts no such escape is not a valid string.
bool QuotedString(Cursor& cursor, std::string& text)
{
    if (!cursor.Skip("\""))
        return false;
    text.clear();
    while (!cursor.AtEnd()) {
        // The escape is tested before single characters are read, because the quote inside it
        // would otherwise end the string. The input "a\["]b" gives a"b.
        if (cursor.Skip("\\[\"]")) {
            text += '"';
            continue;
        }
        // A backslash without a bracket after it is an ordinary character and is kept.
        if (cursor.StartsWith("\\["))
            return false;
        const char ch = static_cast<char>(cursor.Take(1)[0]);
        if (ch == '"')
            return true;
        text += ch;
    }
    return false;
}

} // namespace

std::optional<TextCommand> ParseTextCommand(std::string_view line)
{
    Cursor cursor(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    TextCommand text;
    // The fields are read strictly in order, and the first mismatch ends the chain. TEXT
    // 10,20,"A",0,1,1,V1 passes it with the cursor on V1.
    if (!cursor.Skip("TEXT ") || !cursor.Number(text.x) || !cursor.Skip(",") || !cursor.Number(text.y)
        || !cursor.Skip(",") || !QuotedString(cursor, text.font) || !cursor.Skip(",") || !cursor.Number(text.rotation)
        || !cursor.Skip(",") || !cursor.Number(text.xMultiplication) || !cursor.Skip(",")
        || !cursor.Number(text.yMultiplication) || !cursor.Skip(","))
        return std::nullopt;
    if (cursor.StartsWith("\"")) {
        // Anything after the closing quote makes the whole line invalid.
        if (!QuotedString(cursor, text.content) || !cursor.AtEnd())
            return std::nullopt;
        text.quoted = true;
        return text;
    }
    const std::span<const std::uint8_t> rest = cursor.Take(cursor.Remaining());
    text.content.assign(rest.begin(), rest.end());
    // A bare content is a template variable: no quote, comma or space in it.
    if (text.content.empty() || text.content.find_first_of("\", ") != std::string::npos)
        return std::nullopt;
    return text;
}

} // namespace pellanor::printer_language
