#pragma once
// The control characters a symbol edit shows as named tokens, in the order
// the picker offers them: codes 1 to 31 and 127 with their ASCII names.
#include <QString>

namespace glyphet {

struct SymbolToken {
    const char16_t* name;
    int code;
};

inline constexpr int kSymbolTokenCount = 32;
extern const SymbolToken SymbolTokenTable[kSymbolTokenCount];

// The table index of code, or -1 when the code has no token.
int SymbolIndexOfCode(int code);
// The code whose name is exactly name (case counts), or -1.
int SymbolCodeOfName(QStringView name);

} // namespace glyphet
