#pragma once
// QR Code mask patterns chosen as libzint 2.11 chooses them, for a fraction of
// its cost. libzint masks a QR symbol with each of the eight patterns in turn
// and scores each a module at a time, which takes most of its encode time.
// Here the symbol is encoded once with pattern 0; the eight candidates are
// scored by libzint's rules on whole rows of modules at once, and the symbol
// is turned into the one with the lowest score: module for module what
// libzint would have drawn by itself.
#include <cstdint>

namespace pellanor::elemiq {

// libzint's option_3 for a QR symbol drawn with mask pattern `pattern` (0-7).
constexpr int LibzintQrMaskOption(int pattern)
{
    return (pattern + 1) << 8;
}

// Whether the libzint this program runs with is the one whose choice
// ChooseQrMask repeats (2.11.1); with any other, libzint chooses by itself.
bool ChoosesQrMaskAsLibzint();

// A QR symbol (version 1-40, size x size modules) stored as libzint stores
// it: module x of row y is bit x % 8 of byte y * stride + x / 8, 1 = dark.
struct PackedQrSymbol {
    std::uint8_t* bytes;
    int stride;
    int size;
};

// The mask pattern libzint 2.11 would choose for the symbol's data: the lowest
// penalty, the first such pattern on a tie. -1 when the symbol's format
// information does not read as drawn with pattern `drawnWith`.
int ChooseQrMask(const PackedQrSymbol& symbol, int drawnWith);

// Turns a symbol drawn with mask pattern `from` into the same symbol drawn
// with pattern `to`: its data modules and both copies of its format
// information. False, leaving the symbol as it was, when its format
// information does not read as drawn with pattern `from`.
bool RemaskQr(const PackedQrSymbol& symbol, int from, int to);

} // namespace pellanor::elemiq
