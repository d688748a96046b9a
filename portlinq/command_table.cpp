/*
 * Turns job codes and their parameters into the exact bytes for the printer, and picks how long
 * and in which mode each answer is awaited. A command code is looked up in a table of regular
 * lines first and falls through to a switch for the irregular ones, while the counted binary
 * record of CMD_SET_USBPARA takes a path of its own. Delete lines and download headers have
 * separate builders. The builders keep no state between calls; an empty result means that nothing
 * may be sent, and the too-long flag tells an oversized line from a job without one.
 */
#include "portlinq/command_table.h"

#include "portlinq/portlinq.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace portlinq {
namespace {

// Selects the shape of a table line. Report and SetNoValue ignore the parameter, Set appends it
// after a space, and SetQuoted puts it in double quotes. Code 141 with "4" gives DIAGNOSTIC SET
// 141 SPEED 4, and code 2 gives DIAGNOSTIC REPORT 2 DPI, each ended by CR LF.
enum class Family { Report, Set, SetQuoted, SetNoValue };

// Entries must stand in ascending order of code, because FindEntry searches by halving; one out of
// place could be missed. Keys may repeat, codes may not.
struct TableEntry {
    int code;
    Family family;
    const char* key;
};

// The lines that follow one pattern, by code.
constexpr TableEntry kTable[] = {
    { 2, Family::Report, "DPI" },
    { 3, Family::Report, "VERSION" },
    { 4, Family::Report, "MILAGE" },
    { 5, Family::Report, "CHECKSUM" },
    { 7, Family::Report, "SPEED" },
    { 8, Family::Report, "DENSITY" },
    { 9, Family::Report, "DENSITYBASE" },
    { 10, Family::Report, "PAPERWIDTH" },
    { 11, Family::Report, "PAPERHEIGHT" },
    { 12, Family::Report, "SENSORMODE" },
    { 13, Family::Report, "GAPSIZE" },
    { 14, Family::Report, "GAPOFFSET" },
    { 15, Family::Report, "PRINTOUT" },
    { 16, Family::Report, "CUTTERPIECE" },
    { 17, Family::Report, "REFERENCEX" },
    { 18, Family::Report, "REFERENCEY" },
    { 19, Family::Report, "DIRCTION" },
    { 20, Family::Report, "MIRROR" },
    { 21, Family::Report, "OFFSET" },
    { 22, Family::Report, "OFFSETBASE" },
    { 23, Family::Report, "SHIFT" },
    { 24, Family::Report, "SHIFTBASE" },
    { 25, Family::Report, "RIBBON" },
    { 26, Family::Report, "CODEPAGE" },
    { 27, Family::Report, "COUNTRY" },
    { 28, Family::Report, "HEAD" },
    { 29, Family::Report, "GAPINTEN" },
    { 30, Family::Report, "BLINEINTEN" },
    { 31, Family::Report, "CONINTEN" },
    { 32, Family::Report, "BAUDRATE" },
    { 33, Family::Report, "DATABIT" },
    { 34, Family::Report, "PARITY" },
    { 35, Family::Report, "STOPBIT" },
    { 36, Family::Report, "REPRINT" },
    { 37, Family::Report, "SHIFTX" },
    { 38, Family::Report, "SHIFTXBASE" },
    { 39, Family::Report, "EDITION" },
    { 40, Family::Report, "ZDARKNESS" },
    { 41, Family::Report, "ZSPEED" },
    { 42, Family::Report, "ZPOSITION" },
    { 43, Family::Report, "ZPRINTMODE" },
    { 44, Family::Report, "ZLABELWIDTH" },
    { 45, Family::Report, "ZCONTROL" },
    { 46, Family::Report, "ZFORMAT" },
    { 47, Family::Report, "ZDELIMITER" },
    { 48, Family::Report, "ZFEEDPOWERUP" },
    { 49, Family::Report, "ZFEEDHEADCLOSE" },
    { 50, Family::Report, "ZLABELTOP" },
    { 51, Family::Report, "ZLABELSHIFT" },
    { 52, Family::Report, "DHEAT" },
    { 53, Family::Report, "DSPEED" },
    { 54, Family::Report, "DLABELWIDTH" },
    { 55, Family::Report, "DPRESENTSENSOR" },
    { 56, Family::Report, "DCUTTEREQUIPPED" },
    { 57, Family::Report, "DCONTROLCODES" },
    { 58, Family::Report, "DCOLUMNOFFSET" },
    { 59, Family::Report, "DROWOFFSET" },
    { 60, Family::Report, "CUTCOUNTER" },
    { 61, Family::Report, "MAXLENGTH" },
    { 62, Family::Report, "RESETMILAGE" },
    { 63, Family::Report, "RESETCUTCOUNTER" },
    { 64, Family::Report, "RIBBONSENSOR" },
    { 65, Family::Report, "RIBBONENCODER" },
    { 66, Family::Report, "AUTOTHRESHOLD" },
    { 67, Family::Report, "ISBT" },
    { 68, Family::Report, "BTPINCODE" },
    { 69, Family::Report, "BTNAME" },
    { 70, Family::Report, "ISWIFI" },
    { 78, Family::Report, "DPHYSPACE" },
    { 79, Family::Report, "DFREESPACE" },
    { 80, Family::Report, "DFILELIST" },
    { 81, Family::Report, "FPHYSPACE" },
    { 82, Family::Report, "FFREESPACE" },
    { 83, Family::Report, "FFILELIST" },
    { 84, Family::Report, "CPHYSPACE" },
    { 85, Family::Report, "CFREESPACE" },
    { 86, Family::Report, "CFILELIST" },
    { 89, Family::Report, "IP" },
    { 90, Family::Report, "NETMASK" },
    { 91, Family::Report, "GATEWAY" },
    { 92, Family::Report, "PORT" },
    { 93, Family::Report, "WIFISSID" },
    { 94, Family::Report, "WIFIKEY" },
    { 96, Family::Report, "BTNAME" },
    { 97, Family::Report, "BTKEY" },
    { 119, Family::Report, "REFLEX" },
    { 120, Family::Report, "THROUGH" },
    { 121, Family::Report, "RIBBONEND" },
    { 128, Family::Report, "FIRMWARE" },
    { 129, Family::Report, "STARTUP" },
    { 130, Family::Report, "SERNUM" },
    { 131, Family::Report, "ERRSTATUS" },
    { 141, Family::Set, "SPEED" },
    { 142, Family::Set, "DENSITY" },
    { 144, Family::Set, "SIZE" },
    { 146, Family::Set, "GAP" },
    { 148, Family::Set, "BLINE" },
    { 150, Family::Set, "PEAR" },
    { 151, Family::Set, "TEEL" },
    { 152, Family::Set, "CUTTER" },
    { 154, Family::Set, "AXISSET" },
    { 155, Family::Set, "DIRECTION" },
    { 157, Family::Set, "OFFSET" },
    { 224, Family::Set, "IP" },
    { 225, Family::Set, "NETMASK" },
    { 226, Family::Set, "GATEWAY" },
    { 227, Family::Set, "PORT" },
    { 228, Family::SetQuoted, "WIFISSID" },
    { 229, Family::SetQuoted, "WIFIKEY" },
    { 231, Family::SetQuoted, "BTNAME" },
    { 234, Family::SetQuoted, "BTKEY" },
    { 258, Family::Set, "REFLEX" },
    { 259, Family::Set, "THROUGH" },
    { 260, Family::Set, "RIBBONEND" },
    { 261, Family::Set, "RESTORETH" },
    { 264, Family::Set, "STARTUP" },
    { 270, Family::Set, "SERNUM" },
    { 271, Family::Report, "SWERRSTATUS" },
    { 272, Family::Set, "SWERRSTATUS" },
    { 280, Family::Set, "INSIDETEMP" },
    { 281, Family::Report, "INSIDETEMP" },
    { 282, Family::Set, "OUTSIDETEMP" },
    { 283, Family::Report, "OUTSIDETEMP" },
    { 284, Family::Report, "PULLER" },
    { 285, Family::Report, "CARTONOPEN" },
    { 286, Family::Report, "INSTRUCTION" },
    { 287, Family::Set, "INSTRUCTION" },
    { 288, Family::Report, "WIRELESS" },
    { 289, Family::Set, "WIRELESS" },
    { 290, Family::Report, "USBPARA" },
    { 292, Family::Report, "RIBBONTYPE" },
    { 293, Family::Set, "RIBBONTYPE" },
    { 294, Family::SetNoValue, "PRTSELF" },
    { 295, Family::SetNoValue, "RESTORE" },
    { 296, Family::Report, "FREETYPE" },
    { 297, Family::Set, "FREETYPE" },
    { 298, Family::Set, "COMMODE" },
    { 299, Family::Report, "COMMODE" },
    { 300, Family::Set, "REMOTEIP" },
    { 301, Family::Report, "REMOTEIP" },
    { 302, Family::Set, "REMOTEPORT" },
    { 303, Family::Report, "REMOTEPORT" },
    { 312, Family::Report, "RUNSTATUS" },
    { 313, Family::SetNoValue, "UPDATER" },
    { 403, Family::Set, "OUTPAPER" },
    { 404, Family::Set, "CODECONTENT" },
};

const TableEntry* FindEntry(int code)
{
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), code,
        [](const TableEntry& entry, int wanted) { return entry.code < wanted; });
    // The search stops at the first code not below the wanted one, so a gap has to be told from a
    // hit: 6 lands on the entry for 7 and yields null.
    return it != std::end(kTable) && it->code == code ? it : nullptr;
}

// The pattern must hold exactly one int conversion. Text beyond 127 characters would be cut, so
// parameters are appended by the callers and not formatted here.
std::string Format(const char* pattern, int code)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, code);
    return buffer;
}

// SHAKE bytes: groups separated by ','; each group a list of hexadecimal
// tokens; the first group's bytes follow directly, every later group is
// preceded by its token count.
std::string ShakeBytes(std::string_view param)
{
    std::string text(param);
    // The loop closes a group only at a comma, so the last group needs one too. A parameter that
    // already ends in a comma gets no extra empty group. "1B 40,0A 0B" gives the bytes 1B 40 02 0A
    // 0B, where 02 counts the second group.
    if (text.empty() || text.back() != ',')
        text += ',';
    std::string bytes;
    bool firstGroup = true;
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        std::string_view group(text.data() + start, comma - start);
        start = comma + 1;
        std::vector<uint8_t> tokens;
        size_t pos = 0;
        while (pos < group.size()) {
            while (pos < group.size() && group[pos] == ' ')
                ++pos;
            size_t end = pos;
            while (end < group.size() && group[end] != ' ')
                ++end;
            // Trailing spaces leave an empty token here, which must not count as a byte.
            if (end > pos) {
                std::string token(group.substr(pos, end - pos));
                // Only the low eight bits are kept, so "1FF" becomes FF; a token that does not
                // start as a hexadecimal number becomes 0.
                tokens.push_back(static_cast<uint8_t>(std::strtoul(token.c_str(), nullptr, 16) & 0xFF));
            }
            pos = end;
        }
        if (!firstGroup)
            bytes += static_cast<char>(tokens.size() & 0xFF);
        bytes.append(tokens.begin(), tokens.end());
        firstGroup = false;
    }
    return bytes;
}

// Sets *tooLong itself: a negative count is refused before anything is read.
std::optional<std::string> UsbParaLine(const char* param, bool& tooLong)
{
    if (!param)
        return std::nullopt;
    uint8_t countBytes[4];
    // Copied bytewise because the caller's pointer need not be aligned for a 32-bit read.
    std::memcpy(countBytes, param, 4);
    // Put together by shifts, so the result does not depend on the host's byte order: 01 02 00 00
    // reads as 513. The top byte is widened to unsigned before its shift, and the cast to int32_t
    // then turns FF FF FF FF into -1.
    const int64_t count = static_cast<int32_t>(
        countBytes[0] | countBytes[1] << 8 | countBytes[2] << 16 | static_cast<uint32_t>(countBytes[3]) << 24);
    std::string line = Format("DIAGNOSTIC SET %d USBPARA ", CMD_SET_USBPARA);
    // Checked before the caller's bytes are read: the count is all we know
    // of the record's size.
    if (count < 0 || line.size() + static_cast<size_t>(count) + 2 > kMaxCommandLine) {
        tooLong = true;
        return std::nullopt;
    }
    // Appended by count and not as a C string, so zero bytes inside the record are kept.
    line.append(param + 4, static_cast<size_t>(count));
    line += "\r\n";
    return line;
}

// The table wins: the switch is reached only by codes without an entry, so a case added for a code
// that is also in the table would never run. The parameter is ignored by lines that carry no
// value.
std::optional<std::string> LineOf(int code, std::string_view param)
{
    if (const TableEntry* entry = FindEntry(code)) {
        const std::string head = Format("%d ", code) + entry->key;
        switch (entry->family) {
        case Family::Report: return "DIAGNOSTIC REPORT " + head + "\r\n";
        case Family::Set: return "DIAGNOSTIC SET " + head + " " + std::string(param) + "\r\n";
        case Family::SetQuoted: return "DIAGNOSTIC SET " + head + " \"" + std::string(param) + "\"\r\n";
        case Family::SetNoValue: return "DIAGNOSTIC SET " + head + "\r\n";
        }
    }
    switch (code) {
    case CMD_OUT_SERIAL: return std::string("OUT _SERIAL$\r\n");
    case CMD_SET_SHIFT: return Format("SDIAGNOSTIC SET %d HIFT ", code) + std::string(param) + "\r\n";
    case CMD_SET_SHIFT_NOVALUE: return Format("SDIAGNOSTIC SET %d HIFT\r\n", code);
    case CMD_BTCMD_BTATDATA: return Format("DIAGNOSTIC BTCMD %d BTATDATA \"", code) + std::string(param) + "\"\r\n";
    case CMD_INTERFACE_USB: return Format("DIAGNOSTIC INTERFACE %d USB\r\n", code);
    case CMD_INTERFACE_NET: return Format("DIAGNOSTIC INTERFACE %d NET\r\n", code);
    case CMD_SET_SHAKE: {
        // No CR LF; the line ends at its first zero byte.
        std::string line = Format("DIAGNOSTIC SET %d SHAKE ", code) + ShakeBytes(param);
        // Without a zero byte, find returns npos and substr keeps the whole line. With "41 00 42"
        // only the byte 41 follows the prefix.
        return line.substr(0, line.find('\0'));
    }
    case CMD_PRINT_ONE: return std::string("PRINT 1,1\r\n");
    default: return std::nullopt;
    }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // The cast is needed because toupper is undefined for negative char values, which bytes
        // above 7F can be.
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

// Only CMD_SET_USBPARA gets the raw pointer, since its record may hold zero bytes; for the other
// codes the parameter is a C string that ends at its first zero.
std::optional<std::string> BuildCommandLine(int code, const char* param, bool* tooLong)
{
    bool overLimit = false;
    std::optional<std::string> line
        = code == CMD_SET_USBPARA ? UsbParaLine(param, overLimit) : LineOf(code, param ? param : "");
    // Catches lines that grew too long through their parameter: 1023 bytes pass, 1024 do not.
    // UsbParaLine has already set the flag itself, as it must refuse before it copies.
    if (line && line->size() > kMaxCommandLine)
        overLimit = true;
    // Written on every call, so the caller need not clear it beforehand.
    if (tooLong)
        *tooLong = overLimit;
    if (!line || line->empty() || overLimit)
        return std::nullopt;
    return line;
}

// The returned mode decides how the connection finishes the job: 0 expects no answer, 1 is
// complete at the first matching frame, and other modes gather frames until one with an empty
// payload arrives.
CommandJobSettings JobSettingsFor(int code, int callerAnswerMode)
{
    // Moves a waiting caller from mode 1 to 2, so that an answer spread over several frames is
    // gathered to its end. Modes 0 and below stay as they are, so a caller that does not wait is
    // not made to.
    const int raised = callerAnswerMode >= 1 ? callerAnswerMode + 1 : callerAnswerMode;
    switch (code) {
    case CMD_REPORT_DPHYSPACE:
    case CMD_REPORT_DFREESPACE:
    case CMD_REPORT_FPHYSPACE:
    case CMD_REPORT_FFREESPACE:
    case CMD_REPORT_CPHYSPACE:
    case CMD_REPORT_CFREESPACE: return { callerAnswerMode, 20000, false };
    case CMD_REPORT_DFILELIST:
    case CMD_REPORT_FFILELIST:
    // File lists combine all three: gathering, the 20-second limit and a '%' after each payload to
    // keep the entries apart.
    case CMD_REPORT_CFILELIST: return { raised, 20000, true };
    case CMD_REPORT_BTNAME2:
    case CMD_REPORT_BTKEY:
    case CMD_BTCMD_BTATDATA: return { callerAnswerMode, 5000, false };
    case CMD_REPORT_FIRMWARE: return { raised, 5000, false };
    case CMD_REPORT_USBPARA: return { raised, 1000, false };
    case CMD_SET_RESTORE: return { callerAnswerMode, 10000, false };
    case CMD_REPORT_RUNSTATUS: return { callerAnswerMode, 3000, false };
    // A code not listed above keeps the caller's mode and waits one second.
    default: return { callerAnswerMode, 1000, false };
    }
}

std::optional<std::string> BuildDeleteLine(const char* type, const char* name, bool* tooLong)
{
    // Cleared before the early returns, so a null argument or an unknown type is not mistaken for
    // a line that is too long.
    if (tooLong)
        *tooLong = false;
    if (!type || !name)
        return std::nullopt;
    const std::string_view kind(type);
    std::string line;
    // Each prefix opens the quote that is closed after the name: type "USER" with name "A.TTF"
    // gives KILL F,"A.TTF" and CR LF.
    if (kind == "QVZ")
        line = "KILL \"";
    else if (kind == "USER")
        line = "KILL F,\"";
    else if (kind == "IMAGE")
        line = "KILL E,\"";
    else
        return std::nullopt;
    line += name;
    line += "\"\r\n";
    // The limit covers the whole line. For "USER" the prefix takes 8 bytes and the ending 3, which
    // leaves 244 for the name.
    if (line.size() > kMaxDeleteLine) {
        if (tooLong)
            *tooLong = true;
        return std::nullopt;
    }
    return line;
}

// Changes the caller's own buffer, which must therefore be writable. QueueDownload runs it before
// BuildDownloadHeader, so the header carries the rewritten name.
void RewriteDownloadName(char* name)
{
    if (!name)
        return;
    char* last = std::strrchr(name, '.');
    // Stops short of the last dot, so the extension that selects the header survives: "a.b.ttf"
    // becomes "a_b.ttf".
    for (char* c = name; c < last; ++c) {
        if (*c == '.')
            *c = '_';
    }
}

std::optional<std::string> BuildDownloadHeader(const char* name, int size, int fontFlag, bool* tooLong)
{
    if (tooLong)
        *tooLong = false;
    // A negative size must be refused before the cast to unsigned below, which would turn -1 into
    // FFFFFFFF.
    if (!name || size < 0)
        return std::nullopt;
    std::string_view fileName(name);
    const size_t dot = fileName.rfind('.');
    // A name without a dot has an empty extension and gets the plain header of size and name.
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    char sizeText[16];
    // Eight upper-case hexadecimal digits and a space, so 1000 becomes "000003E8 ". That is always
    // 9 characters, which fits the buffer with its NUL.
    std::snprintf(sizeText, sizeof sizeText, "%08X ", static_cast<unsigned>(size));
    std::string header;
    if (EqualsIgnoringCase(extension, "TTF") || EqualsIgnoringCase(extension, "DOT")) {
        header = std::string(fontFlag ? "FONT 1 " : "FONT 2 ") + sizeText;
    } else if (EqualsIgnoringCase(extension, "QVZ")) {
        header = std::string("SYSTEM ") + sizeText;
        // The end of the name is kept so that the extension stays: "abcdefghijklmnopqr.qvz" is
        // sent as "ghijklmnopqr.qvz".
        if (fileName.size() > 16)
            fileName = fileName.substr(fileName.size() - 16);
    } else if (EqualsIgnoringCase(extension, "PCX") || EqualsIgnoringCase(extension, "BMP")) {
        header = std::string("IMAGE ") + sizeText;
    } else {
        header = sizeText;
    }
    header += fileName;
    // Added explicitly because the string's own terminator is not part of size() and would not be
    // copied into the job. It also counts towards the limit: an IMAGE header takes 15 bytes, which
    // leaves 84 for the name.
    header += '\0';
    if (header.size() > kMaxDownloadHeader) {
        if (tooLong)
            *tooLong = true;
        return std::nullopt;
    }
    return header;
}

} // namespace portlinq
