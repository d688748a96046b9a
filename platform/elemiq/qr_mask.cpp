#include "platform/elemiq/qr_mask.h"

#include <zint.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>

namespace pellanor::elemiq {

namespace {

constexpr int kMaxSize = 177; // version 40
constexpr int kMaxWords = 3; // 64-bit words of a row of version 40
constexpr int kPatternPeriod = 12; // every mask pattern repeats after 12 rows

// Set bits of a word without a population-count instruction (the build
// runs on any x86-64, where the library call would cost more than this).
struct PlainCount {
    static int Of(std::uint64_t x)
    {
        x = x - ((x >> 1) & 0x5555555555555555u);
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<int>((x * 0x0101010101010101u) >> 56);
    }
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELLANOR_QR_POPCNT 1
// The instruction, in code compiled for processors that have it.
struct InstructionCount {
    static int Of(std::uint64_t x) { return __builtin_popcountll(x); }
};
#endif

// A row of a symbol (or anything laid out like one): bit i is column i.
template <int W>
struct Line {
    std::uint64_t word[W]; // not cleared: Line<W>() is the empty line

    friend Line operator&(Line a, const Line& b)
    {
        for (int i = 0; i < W; ++i)
            a.word[i] &= b.word[i];
        return a;
    }
    friend Line operator|(Line a, const Line& b)
    {
        for (int i = 0; i < W; ++i)
            a.word[i] |= b.word[i];
        return a;
    }
    friend Line operator^(Line a, const Line& b)
    {
        for (int i = 0; i < W; ++i)
            a.word[i] ^= b.word[i];
        return a;
    }
    // Every bit flipped, also those past the symbol's edge.
    friend Line operator~(Line a)
    {
        for (int i = 0; i < W; ++i)
            a.word[i] = ~a.word[i];
        return a;
    }
    // Bit i of the result is bit i + k of this line (0 < k < 64), 0 past its end.
    Line Down(int k) const
    {
        Line line;
        for (int i = 0; i < W; ++i)
            line.word[i] = (word[i] >> k) | (i + 1 < W ? word[i + 1] << (64 - k) : 0);
        return line;
    }
    // Bit i of the result is bit i - k of this line (0 < k < 64), 0 before its start.
    Line Up(int k) const
    {
        Line line;
        for (int i = 0; i < W; ++i)
            line.word[i] = (word[i] << k) | (i > 0 ? word[i - 1] >> (64 - k) : 0);
        return line;
    }
    bool Any() const
    {
        std::uint64_t any = 0;
        for (int i = 0; i < W; ++i)
            any |= word[i];
        return any != 0;
    }
    void Set(int bit) { word[bit >> 6] |= std::uint64_t(1) << (bit & 63); }
    void Clear(int bit) { word[bit >> 6] &= ~(std::uint64_t(1) << (bit & 63)); }

    // Bits 0 to count - 1.
    static Line First(int count)
    {
        Line line;
        for (int i = 0; i < W; ++i) {
            const int bits = count - 64 * i;
            line.word[i] = bits >= 64 ? ~std::uint64_t(0) : bits <= 0 ? 0 : (std::uint64_t(1) << bits) - 1;
        }
        return line;
    }
    // Bits from to from + count - 1.
    static Line Span(int from, int count) { return First(from + count) & ~First(from); }
    template <int From>
    static Line Of(const Line<From>& wider)
    {
        Line line;
        for (int i = 0; i < W; ++i)
            line.word[i] = wider.word[i];
        return line;
    }
};

// Whether libzint flips the module at row y, column x in mask pattern p.
bool Flips(int pattern, int y, int x)
{
    switch (pattern) {
    case 0: return (y + x) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (y + x) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    case 5: return (y * x) % 2 + (y * x) % 3 == 0;
    case 6: return ((y * x) % 2 + (y * x) % 3) % 2 == 0;
    default: return ((y + x) % 2 + (y * x) % 3) % 2 == 0;
    }
}

// The modules each pattern flips in a row, by the row's number mod 12,
// function modules included.
using PatternRows = std::array<std::array<Line<kMaxWords>, kPatternPeriod>, 8>;

const PatternRows& Patterns()
{
    static const PatternRows rows = [] {
        PatternRows made {};
        for (int pattern = 0; pattern < 8; ++pattern)
            for (int y = 0; y < kPatternPeriod; ++y)
                for (int x = 0; x < kMaxSize; ++x)
                    if (Flips(pattern, y, x))
                        made[pattern][y].Set(x);
        return made;
    }();
    return rows;
}

// The rows of a pattern for a symbol of up to W words a row, row y at y.
template <int W>
struct PatternOfRows {
    Line<W> row[kPatternPeriod];

    PatternOfRows(int pattern)
    {
        for (int y = 0; y < kPatternPeriod; ++y)
            row[y] = Line<W>::Of(Patterns()[pattern][y]);
    }
    const Line<W>& operator[](int y) const { return row[y % kPatternPeriod]; }
};

// The 15 bits of format information of each error-correction level and mask
// pattern, indexed by level << 3 | pattern (levels M, L, H, Q as 0-3).
constexpr std::array<std::uint16_t, 32> kFormatInfo = [] {
    std::array<std::uint16_t, 32> table {};
    for (int data = 0; data < 32; ++data) {
        int remainder = data << 10;
        for (int bit = 14; bit >= 10; --bit)
            if (remainder & (1 << bit))
                remainder ^= 0x537 << (bit - 10);
        table[data] = static_cast<std::uint16_t>(((data << 10) | remainder) ^ 0x5412);
    }
    return table;
}();

struct Module {
    int y, x;
};

// Where bit i of the format information goes: the copy around the top-left
// finder pattern (copy 0), and the copy split between the other two.
Module FormatModule(int copy, int bit, int size)
{
    if (copy == 0) {
        if (bit < 6)
            return { bit, 8 };
        if (bit < 8)
            return { bit + 1, 8 };
        if (bit == 8)
            return { 8, 7 };
        return { 8, 14 - bit };
    }
    return bit < 8 ? Module { 8, size - 1 - bit } : Module { size - 15 + bit, 8 };
}

bool Dark(const PackedQrSymbol& symbol, Module m)
{
    return (symbol.bytes[static_cast<std::ptrdiff_t>(m.y) * symbol.stride + (m.x >> 3)] >> (m.x & 7)) & 1;
}

void Put(const PackedQrSymbol& symbol, Module m, bool dark)
{
    std::uint8_t& byte = symbol.bytes[static_cast<std::ptrdiff_t>(m.y) * symbol.stride + (m.x >> 3)];
    byte = static_cast<std::uint8_t>(dark ? byte | (1 << (m.x & 7)) : byte & ~(1 << (m.x & 7)));
}

template <int W>
Line<W> LoadRow(const PackedQrSymbol& symbol, int y)
{
    const std::uint8_t* bytes = symbol.bytes + static_cast<std::ptrdiff_t>(y) * symbol.stride;
    Line<W> row {};
    for (int b = 0; b < (symbol.size + 7) / 8; ++b)
        row.word[b / 8] |= std::uint64_t(bytes[b]) << (8 * (b % 8));
    return row & Line<W>::First(symbol.size);
}

template <int W>
void FlipRow(const PackedQrSymbol& symbol, int y, const Line<W>& flip)
{
    std::uint8_t* bytes = symbol.bytes + static_cast<std::ptrdiff_t>(y) * symbol.stride;
    for (int b = 0; b < (symbol.size + 7) / 8; ++b)
        bytes[b] ^= static_cast<std::uint8_t>(flip.word[b / 8] >> (8 * (b % 8)));
}

// The error-correction level (0-3) of a symbol drawn with mask pattern
// `pattern`, read from its format information; -1 when neither copy reads.
int ReadLevel(const PackedQrSymbol& symbol, int pattern)
{
    for (int copy = 0; copy < 2; ++copy) {
        int bits = 0;
        for (int bit = 0; bit < 15; ++bit)
            bits |= Dark(symbol, FormatModule(copy, bit, symbol.size)) << bit;
        for (int level = 0; level < 4; ++level)
            if (kFormatInfo[level << 3 | pattern] == bits)
                return level;
    }
    return -1;
}

// Centres of the alignment patterns along either axis of a version.
std::array<int, 7> AlignmentCentres(int version, int& count)
{
    std::array<int, 7> centres {};
    count = 0;
    if (version < 2)
        return centres;
    count = version / 7 + 2;
    const int step = (version * 8 + count * 3 + 5) / (count * 4 - 4) * 2;
    centres[0] = 6;
    for (int i = count - 1, position = version * 4 + 10; i > 0; --i, position -= step)
        centres[i] = position;
    return centres;
}

// The data modules of a symbol, row by row: everything but finder,
// separator, timing and alignment patterns, format and version information.
template <int W>
void MarkData(Line<W>* data, int size)
{
    for (int y = 0; y < size; ++y)
        data[y] = Line<W>::First(size);
    const auto clear = [&](int y, int x, int count) { data[y] = data[y] & ~Line<W>::Span(x, count); };
    for (int i = 0; i < 8; ++i) {
        clear(i, 0, 9); // finder, separator and format information
        clear(i, size - 8, 8);
        clear(size - 1 - i, 0, 9);
    }
    clear(8, 0, 9);
    clear(8, size - 8, 8);
    for (int y = 0; y < size; ++y)
        clear(y, 6, 1);
    data[6] = Line<W>();
    const int version = (size - 17) / 4;
    int count = 0;
    const std::array<int, 7> centres = AlignmentCentres(version, count);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
            // None where a finder pattern is.
            if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0))
                continue;
            for (int dy = -2; dy <= 2; ++dy)
                clear(centres[i] + dy, centres[j] - 2, 5);
        }
    if (version >= 7) {
        for (int y = 0; y < 6; ++y)
            clear(y, size - 11, 3);
        for (int y = size - 11; y < size - 8; ++y)
            clear(y, 0, 6);
    }
}

// libzint 2.11's penalty of a masked symbol, or any figure at or above
// `enough` once the penalty is known to reach it.
template <int W, class Counter>
int Penalty(const Line<W>* rows, int size, int enough)
{
    const auto count = [](const Line<W>& line) {
        int bits = 0;
        for (int i = 0; i < W; ++i)
            bits += Counter::Of(line.word[i]);
        return bits;
    };
    const Line<W> inside = Line<W>::First(size);
    const Line<W> beforeLast = Line<W>::First(size - 1);
    Line<W> alike[kMaxSize]; // where row y and row y + 1 are alike
    for (int y = 0; y + 1 < size; ++y)
        alike[y] = ~(rows[y] ^ rows[y + 1]) & inside;

    // Rule 1 down the columns: a run of n >= 5 modules alike scores n - 2,
    // counted as n - 4 runs of five plus 2 for where the run starts.
    int penalty = 0;
    for (int y = 0; y + 4 < size; ++y) {
        const Line<W> five = alike[y] & alike[y + 1] & alike[y + 2] & alike[y + 3];
        if (five.Any())
            penalty += count(five) + 2 * count(y == 0 ? five : five & ~alike[y - 1]);
    }
    // Rule 3 down the columns: dark-light-dark-dark-dark-light-dark with four
    // light modules (or the edge) before or after it scores 40.
    const auto row = [&](int y) { return y < 0 || y >= size ? Line<W>() : rows[y]; };
    for (int y = 0; y + 6 < size; ++y) {
        const Line<W> found
            = rows[y] & ~rows[y + 1] & rows[y + 2] & rows[y + 3] & rows[y + 4] & ~rows[y + 5] & rows[y + 6];
        if (found.Any()) {
            const Line<W> darkBefore = row(y - 1) | row(y - 2) | row(y - 3) | row(y - 4);
            const Line<W> darkAfter = row(y + 7) | row(y + 8) | row(y + 9) | row(y + 10);
            penalty += 40 * count(found & ~(darkBefore & darkAfter));
        }
    }
    // Rules 1 and 3 along the rows, rule 2 (2 x 2 blocks alike, 3 each) and
    // the dark modules.
    int dark = 0;
    for (int y = 0; y < size && penalty < enough; ++y) {
        const Line<W>& r = rows[y];
        dark += count(r);
        const Line<W> same = ~(r ^ r.Down(1)) & beforeLast; // column x alike column x + 1
        const Line<W> five = same & same.Down(1) & same.Down(2) & same.Down(3);
        if (five.Any())
            penalty += count(five) + 2 * count(five & ~same.Up(1));
        const Line<W> found = r & ~r.Down(1) & r.Down(2) & r.Down(3) & r.Down(4) & ~r.Down(5) & r.Down(6);
        if (found.Any()) {
            const Line<W> darkBefore = r.Up(1) | r.Up(2) | r.Up(3) | r.Up(4);
            const Line<W> darkAfter = r.Down(7) | r.Down(8) | r.Down(9) | r.Down(10);
            penalty += 40 * count(found & ~(darkBefore & darkAfter));
        }
        if (y + 1 < size)
            penalty += 3 * count(alike[y] & alike[y].Down(1) & same);
    }
    if (penalty >= enough)
        return penalty;
    // Rule 4: 10 for each whole 5 % the dark share is away from half, in
    // libzint's arithmetic.
    const double percentage = dark * 100.0 / (size * size);
    return penalty + 10 * static_cast<int>(std::fabs(percentage - 50.0) / 5.0);
}

template <int W, class Counter>
int Choose(const PackedQrSymbol& symbol, int drawnWith)
{
    const int size = symbol.size;
    const int level = ReadLevel(symbol, drawnWith);
    if (level < 0)
        return -1;
    Line<W> data[kMaxSize];
    MarkData(data, size);
    // The symbol as libzint scores it before masking: the data unmasked, the
    // format information still empty.
    Line<W> unmasked[kMaxSize];
    const PatternOfRows<W> drawn(drawnWith);
    for (int y = 0; y < size; ++y)
        unmasked[y] = LoadRow<W>(symbol, y) ^ (drawn[y] & data[y]);
    // Both modules of each format bit, as row and word and bit in the word.
    struct FormatBit {
        int row[2], word[2];
        std::uint64_t mask[2];
    } format[15];
    for (int bit = 0; bit < 15; ++bit)
        for (int copy = 0; copy < 2; ++copy) {
            const Module m = FormatModule(copy, bit, size);
            unmasked[m.y].Clear(m.x);
            format[bit].row[copy] = m.y;
            format[bit].word[copy] = m.x >> 6;
            format[bit].mask[copy] = std::uint64_t(1) << (m.x & 63);
        }
    int best = -1;
    int lowest = INT_MAX;
    for (int pattern = 0; pattern < 8; ++pattern) {
        const PatternOfRows<W> flips(pattern);
        Line<W> masked[kMaxSize];
        for (int y = 0, r = 0; y < size; ++y, r = r + 1 == kPatternPeriod ? 0 : r + 1)
            masked[y] = unmasked[y] ^ (flips.row[r] & data[y]);
        for (unsigned bits = kFormatInfo[level << 3 | pattern]; bits != 0; bits &= bits - 1) {
            const FormatBit& bit = format[std::countr_zero(bits)];
            masked[bit.row[0]].word[bit.word[0]] |= bit.mask[0];
            masked[bit.row[1]].word[bit.word[1]] |= bit.mask[1];
        }
        // On a tie the earlier pattern stays.
        const int penalty = Penalty<W, Counter>(masked, size, lowest);
        if (penalty < lowest) {
            lowest = penalty;
            best = pattern;
        }
    }
    return best;
}

template <int W>
void Remask(const PackedQrSymbol& symbol, int from, int to, int level)
{
    Line<W> data[kMaxSize];
    MarkData(data, symbol.size);
    const PatternOfRows<W> before(from), after(to);
    for (int y = 0; y < symbol.size; ++y)
        FlipRow(symbol, y, (before[y] ^ after[y]) & data[y]);
    const int bits = kFormatInfo[level << 3 | to];
    for (int bit = 0; bit < 30; ++bit)
        Put(symbol, FormatModule(bit / 15, bit % 15, symbol.size), (bits >> (bit % 15)) & 1);
}

template <class Counter>
int ChooseBySize(const PackedQrSymbol& symbol, int drawnWith)
{
    if (symbol.size <= 64)
        return Choose<1, Counter>(symbol, drawnWith);
    if (symbol.size <= 128)
        return Choose<2, Counter>(symbol, drawnWith);
    return Choose<3, Counter>(symbol, drawnWith);
}

#ifdef PELLANOR_QR_POPCNT
// Compiled for processors with the population-count instruction, everything
// it calls included.
[[gnu::target("popcnt"), gnu::flatten]] int ChooseCountingByInstruction(const PackedQrSymbol& symbol, int drawnWith)
{
    return ChooseBySize<InstructionCount>(symbol, drawnWith);
}
#endif

bool IsSymbol(const PackedQrSymbol& symbol)
{
    const int size = symbol.size;
    return symbol.bytes && size >= 21 && size <= kMaxSize && (size - 17) % 4 == 0 && symbol.stride >= (size + 7) / 8;
}

bool IsPattern(int pattern)
{
    return pattern >= 0 && pattern < 8;
}

} // namespace

bool ChoosesQrMaskAsLibzint()
{
    static const bool same = ZBarcode_Version() == 21101;
    return same;
}

int ChooseQrMask(const PackedQrSymbol& symbol, int drawnWith)
{
    if (!IsSymbol(symbol) || !IsPattern(drawnWith))
        return -1;
#ifdef PELLANOR_QR_POPCNT
    static const bool hasInstruction = __builtin_cpu_supports("popcnt");
    if (hasInstruction)
        return ChooseCountingByInstruction(symbol, drawnWith);
#endif
    return ChooseBySize<PlainCount>(symbol, drawnWith);
}

bool RemaskQr(const PackedQrSymbol& symbol, int from, int to)
{
    if (!IsSymbol(symbol) || !IsPattern(from) || !IsPattern(to))
        return false;
    const int level = ReadLevel(symbol, from);
    if (level < 0)
        return false;
    if (from == to)
        return true;
    if (symbol.size <= 64)
        Remask<1>(symbol, from, to, level);
    else if (symbol.size <= 128)
        Remask<2>(symbol, from, to, level);
    else
        Remask<3>(symbol, from, to, level);
    return true;
}

} // namespace pellanor::elemiq
