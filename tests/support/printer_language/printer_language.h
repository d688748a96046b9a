#pragma once
// Reads a byte stream in the printer's command language back into its
// command lines and images, as a printer would: CR LF lines, BITMAP and
// BITMAPEX with their packed rows, GRAPH and GRAPHEX with their row coding.
// Used by the printer peer and the tests of the job builder. Every length and
// count is checked against what remains; damaged input stops the decoding
// with an error, never reads outside the input and never allocates more than
// the input can describe.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellanor::printer_language {

struct Image {
    std::string word; // BITMAP, BITMAPEX, GRAPH or GRAPHEX
    int x = 0;
    int y = 0;
    int widthDots = 0; // GRAPH: as announced; BITMAP: bytes per row * 8
    int rowCount = 0;
    int bytesPerRow = 0;
    std::vector<std::uint8_t> rows; // bytesPerRow * rowCount, a set bit is a black dot
    bool lineEnd = false; // CR LF followed the data

    // Dots beyond bytesPerRow * 8 are white.
    bool Black(int dot, int row) const;
};

struct Item {
    enum class Kind { Line, Image };
    Kind kind = Kind::Line;
    std::string line; // without CR LF
    Image image;
    std::size_t offset = 0; // where the item starts in the input
};

struct Stream {
    std::vector<Item> items;
    std::string error; // empty when the whole input was read
    std::size_t errorOffset = 0;
    bool Complete() const { return error.empty(); }
};

Stream Decode(std::span<const std::uint8_t> bytes);
Stream Decode(const std::string& bytes);

// The rows of GRAPH data: each row rebuilt from its three bit levels and
// combined by exclusive or with the row before it. The coded data must be used
// up exactly. Empty, with error set, when the data is damaged.
std::optional<std::vector<std::uint8_t>> DecodeGraphRows(
    int bytesPerRow, int rowCount, std::span<const std::uint8_t> coded, std::string* error = nullptr);

// One printed job: everything up to and including its PRINT line.
struct Job {
    std::vector<std::string> lines; // every other line, in order
    std::vector<Image> images;
    int sets = 0;
    int copies = 0;
};

// The jobs of a stream, each closed by a "PRINT sets,copies" line; items after
// the last PRINT line are left out.
std::vector<Job> SplitJobs(const std::vector<Item>& items);

// A stored template: the items between DOWNLOAD "<name>" and EOP.
struct Template {
    std::string name;
    std::vector<Item> items;
};

// The first template of a stream; empty when there is none or it has no EOP.
std::optional<Template> FindTemplate(const std::vector<Item>& items);

// A TEXT line: TEXT x,y,"font",rotation,x-multiplication,y-multiplication,
// content. The font is a quoted string; the content is a quoted string or a
// bare template variable (V1, VD+1/0/0, ...). Quoted strings come back
// unescaped (\["] is a double quote) and with quoted set.
struct TextCommand {
    int x = 0;
    int y = 0;
    std::string font;
    int rotation = 0;
    int xMultiplication = 0;
    int yMultiplication = 0;
    std::string content;
    bool quoted = false; // the content was a quoted string
};

// Nothing when the line is not a well-formed TEXT line.
std::optional<TextCommand> ParseTextCommand(std::string_view line);

} // namespace pellanor::printer_language
