/*
 * Holds the symbol table and its two lookups, by code through arithmetic and by name through a
 * search.
 */
#include "widgets/glyphet/symbol_table.h"

namespace glyphet {

// The order is fixed: SymbolIndexOfCode relies on code n standing at index n - 1 and on 127 coming
// last, at 31.
const SymbolToken SymbolTokenTable[kSymbolTokenCount] = {
    { u"SOH", 1 },
    { u"STX", 2 },
    { u"ETX", 3 },
    { u"EOT", 4 },
    { u"ENQ", 5 },
    { u"ACK", 6 },
    { u"BEL", 7 },
    { u"BS", 8 },
    { u"HT", 9 },
    { u"LF", 10 },
    { u"VT", 11 },
    { u"FF", 12 },
    { u"CR", 13 },
    { u"SO", 14 },
    { u"SI", 15 },
    { u"DLE", 16 },
    { u"DC1", 17 },
    { u"DC2", 18 },
    { u"DC3", 19 },
    { u"DC4", 20 },
    { u"NAK", 21 },
    { u"SYN", 22 },
    { u"ETB", 23 },
    { u"CAN", 24 },
    { u"EM", 25 },
    { u"SUB", 26 },
    { u"ESC", 27 },
    { u"FS", 28 },
    { u"GS", 29 },
    { u"RS", 30 },
    { u"US", 31 },
    { u"DEL", 127 },
};

int SymbolIndexOfCode(int code)
{
    // Code 0 is left out and gives -1.
    if (code >= 1 && code <= 31)
        return code - 1;
    return code == 127 ? 31 : -1;
}

int SymbolCodeOfName(QStringView name)
{
    for (const SymbolToken& token : SymbolTokenTable) {
        if (name == QStringView(token.name))
            return token.code;
    }
    return -1;
}

} // namespace glyphet
