// The GS1 application identifiers offered for AI-code sources, in ascending
// order of their codes. Entry 3 is (10) BATCH/LOT, the identifier a new
// AI-code source starts with. Each sample has a valid length and, where the
// identifier carries one, a valid check digit.
#include "platform/feedwel/feedwel.h"

#include "common/text/wide_field.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace pellanor {

namespace {

// One row of the table. It points at string literals, which last as long as the program, so a row
// owns nothing.
struct AiEntry {
    const char16_t* code;
    // Not unique: 3100 to 3103 share one text, so only the code tells rows apart.
    const char16_t* description;
    const char16_t* sample;
};

// The order is that of the codes as text, not as numbers: 240 stands before 30, and 3100 before
// 37. Positions count from 0, so a row added before 10 would move BATCH/LOT away from entry 3. The
// last digit of 3100 to 3103 is the number of decimals, so their samples 000125, 001250, 012500
// and 125000 each mean 125 kg.
constexpr AiEntry kAiEntries[] = {
    { u"00", u"SSCC", u"106141411234567897" },
    { u"01", u"GTIN", u"09506000134352" },
    { u"02", u"CONTENT", u"19506000134359" },
    { u"10", u"BATCH/LOT", u"ABC123" },
    { u"11", u"PROD DATE", u"240305" },
    { u"12", u"DUE DATE", u"240405" },
    { u"13", u"PACK DATE", u"240306" },
    { u"15", u"BEST BEFORE or BEST BY", u"250305" },
    { u"16", u"SELL BY", u"250205" },
    { u"17", u"USE BY OR EXPIRY", u"250331" },
    { u"20", u"VARIANT", u"01" },
    { u"21", u"SERIAL", u"12345XYZ" },
    { u"22", u"CPV", u"2A" },
    { u"240", u"ADDITIONAL ID", u"A1B2C3" },
    { u"241", u"CUST. PART No.", u"P-4711" },
    { u"242", u"MTO VARIANT", u"123456" },
    { u"243", u"PCN", u"PCN0815" },
    { u"250", u"SECONDARY SERIAL", u"S987654" },
    { u"251", u"REF. TO SOURCE", u"SRC42" },
    { u"253", u"GDTI", u"9506000134352ABC" },
    { u"254", u"GLN EXTENSION COMPONENT", u"EXT1" },
    { u"30", u"VAR. COUNT", u"12" },
    { u"3100", u"NET WEIGHT (kg)", u"000125" },
    { u"3101", u"NET WEIGHT (kg)", u"001250" },
    { u"3102", u"NET WEIGHT (kg)", u"012500" },
    { u"3103", u"NET WEIGHT (kg)", u"125000" },
    { u"3200", u"NET WEIGHT (lb)", u"000276" },
    { u"3300", u"GROSS WEIGHT (kg)", u"000130" },
    { u"3301", u"GROSS WEIGHT (kg)", u"001300" },
    { u"3302", u"GROSS WEIGHT (kg)", u"013000" },
    { u"37", u"COUNT", u"24" },
    { u"3900", u"AMOUNT", u"1995" },
    { u"3902", u"AMOUNT", u"1995" },
    { u"3920", u"PRICE", u"1995" },
    { u"3922", u"PRICE", u"1995" },
    { u"400", u"ORDER NUMBER", u"PO-2024-001" },
    { u"401", u"GINC", u"9506000134ABC" },
    { u"402", u"GSIN", u"09521000000000018" },
    { u"403", u"ROUTE", u"R17" },
    { u"410", u"SHIP TO LOC", u"9521000000018" },
    { u"411", u"BILL TO", u"9521000000018" },
    { u"412", u"PURCHASE FROM", u"9521000000018" },
    { u"413", u"SHIP FOR LOC", u"9521000000018" },
    { u"414", u"LOC No.", u"9521000000018" },
    { u"415", u"PAY TO", u"9521000000018" },
    { u"416", u"PROD/SERV LOC", u"9521000000018" },
    { u"420", u"SHIP TO POST", u"10115" },
    { u"421", u"SHIP TO POST", u"27610115" },
    { u"422", u"ORIGIN", u"156" },
    { u"423", u"COUNTRY - INITIAL PROCESS.", u"156" },
    { u"424", u"COUNTRY - PROCESS.", u"156" },
    { u"425", u"COUNTRY - DISASSEMBLY", u"156" },
    { u"426", u"COUNTRY - FULL PROCESS", u"156" },
    { u"7001", u"NSN", u"5310012345678" },
    { u"7003", u"EXPIRY TIME", u"2503311200" },
    { u"8001", u"DIMENSIONS", u"01000050001501" },
    { u"8003", u"GRAI", u"09506000134352123" },
    { u"8004", u"GIAI", u"9506000134ASSET1" },
    { u"8005", u"PRICE PER UNIT", u"001995" },
    { u"8008", u"PROD TIME", u"24030515" },
    { u"8017", u"GSRN - PROVIDER", u"952100000000000018" },
    { u"8018", u"GSRN - RECIPIENT", u"952100000000000018" },
    { u"8020", u"REF No.", u"INV-42" },
    { u"8200", u"PRODUCT URL", u"https://example.com/p" },
    { u"90", u"INTERNAL", u"MUTUAL01" },
    { u"91", u"INTERNAL", u"COMPANY01" },
    { u"92", u"INTERNAL", u"COMPANY02" },
    { u"93", u"INTERNAL", u"COMPANY03" },
    { u"94", u"INTERNAL", u"COMPANY04" },
    { u"95", u"INTERNAL", u"COMPANY05" },
    { u"96", u"INTERNAL", u"COMPANY06" },
    { u"97", u"INTERNAL", u"COMPANY07" },
    { u"98", u"INTERNAL", u"COMPANY08" },
    { u"99", u"INTERNAL", u"COMPANY09" },
};

// Copies the literals into the wide fields of AiCodeStruct row by row, so entry i of the list is
// row i of the table.
std::vector<AiCodeStruct> BuildAiCodeList()
{
    // Sized from the table, so a new row needs no count changed here.
    std::vector<AiCodeStruct> list(std::size(kAiEntries));
    for (std::size_t i = 0; i < list.size(); ++i) {
        AiCodeStruct& entry = list[i];
        // Zeroes the whole entry, padding included; it must come before the writes, which it would
        // otherwise wipe.
        std::memset(&entry, 0, sizeof entry);
        // std::size gives the room in characters, not bytes.
        WriteWideField(entry.AiCode, std::size(entry.AiCode), kAiEntries[i].code);
        WriteWideField(entry.Description, std::size(entry.Description), kAiEntries[i].description);
        WriteWideField(entry.Sample, std::size(entry.Sample), kAiEntries[i].sample);
    }
    return list;
}

} // namespace

// The list stays owned by this function: callers must not free it, and each call answers the same
// pointer.
const AiCodeStruct* DS_GetAiCodeList(int* count)
{
    // Built on the first call, and once only even when threads race for it. Being const it never
    // reallocates, so the pointer handed out holds until static objects are destroyed at exit.
    static const std::vector<AiCodeStruct> list = BuildAiCodeList();
    // A null count is allowed, but no closing entry is added to the list, so the count is what
    // tells a caller where it ends.
    if (count)
        *count = static_cast<int>(list.size());
    return list.data();
}

} // namespace pellanor
