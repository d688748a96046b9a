// The command lines, deletion lines and download headers, checked against
// lines written out by hand from the printer language's description.
#include "portlinq/command_table.h"
#include "portlinq/portlinq.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace portlinq;
using namespace std::string_literals;

namespace {

// Every code's line; the set lines with the parameter "p-1".
const std::map<int, std::string> kGoldenLines = {
    { 2, "DIAGNOSTIC REPORT 2 DPI\r\n" },
    { 3, "DIAGNOSTIC REPORT 3 VERSION\r\n" },
    { 4, "DIAGNOSTIC REPORT 4 MILAGE\r\n" },
    { 5, "DIAGNOSTIC REPORT 5 CHECKSUM\r\n" },
    { 7, "DIAGNOSTIC REPORT 7 SPEED\r\n" },
    { 8, "DIAGNOSTIC REPORT 8 DENSITY\r\n" },
    { 9, "DIAGNOSTIC REPORT 9 DENSITYBASE\r\n" },
    { 10, "DIAGNOSTIC REPORT 10 PAPERWIDTH\r\n" },
    { 11, "DIAGNOSTIC REPORT 11 PAPERHEIGHT\r\n" },
    { 12, "DIAGNOSTIC REPORT 12 SENSORMODE\r\n" },
    { 13, "DIAGNOSTIC REPORT 13 GAPSIZE\r\n" },
    { 14, "DIAGNOSTIC REPORT 14 GAPOFFSET\r\n" },
    { 15, "DIAGNOSTIC REPORT 15 PRINTOUT\r\n" },
    { 16, "DIAGNOSTIC REPORT 16 CUTTERPIECE\r\n" },
    { 17, "DIAGNOSTIC REPORT 17 REFERENCEX\r\n" },
    { 18, "DIAGNOSTIC REPORT 18 REFERENCEY\r\n" },
    { 19, "DIAGNOSTIC REPORT 19 DIRCTION\r\n" },
    { 20, "DIAGNOSTIC REPORT 20 MIRROR\r\n" },
    { 21, "DIAGNOSTIC REPORT 21 OFFSET\r\n" },
    { 22, "DIAGNOSTIC REPORT 22 OFFSETBASE\r\n" },
    { 23, "DIAGNOSTIC REPORT 23 SHIFT\r\n" },
    { 24, "DIAGNOSTIC REPORT 24 SHIFTBASE\r\n" },
    { 25, "DIAGNOSTIC REPORT 25 RIBBON\r\n" },
    { 26, "DIAGNOSTIC REPORT 26 CODEPAGE\r\n" },
    { 27, "DIAGNOSTIC REPORT 27 COUNTRY\r\n" },
    { 28, "DIAGNOSTIC REPORT 28 HEAD\r\n" },
    { 29, "DIAGNOSTIC REPORT 29 GAPINTEN\r\n" },
    { 30, "DIAGNOSTIC REPORT 30 BLINEINTEN\r\n" },
    { 31, "DIAGNOSTIC REPORT 31 CONINTEN\r\n" },
    { 32, "DIAGNOSTIC REPORT 32 BAUDRATE\r\n" },
    { 33, "DIAGNOSTIC REPORT 33 DATABIT\r\n" },
    { 34, "DIAGNOSTIC REPORT 34 PARITY\r\n" },
    { 35, "DIAGNOSTIC REPORT 35 STOPBIT\r\n" },
    { 36, "DIAGNOSTIC REPORT 36 REPRINT\r\n" },
    { 37, "DIAGNOSTIC REPORT 37 SHIFTX\r\n" },
    { 38, "DIAGNOSTIC REPORT 38 SHIFTXBASE\r\n" },
    { 39, "DIAGNOSTIC REPORT 39 EDITION\r\n" },
    { 40, "DIAGNOSTIC REPORT 40 ZDARKNESS\r\n" },
    { 41, "DIAGNOSTIC REPORT 41 ZSPEED\r\n" },
    { 42, "DIAGNOSTIC REPORT 42 ZPOSITION\r\n" },
    { 43, "DIAGNOSTIC REPORT 43 ZPRINTMODE\r\n" },
    { 44, "DIAGNOSTIC REPORT 44 ZLABELWIDTH\r\n" },
    { 45, "DIAGNOSTIC REPORT 45 ZCONTROL\r\n" },
    { 46, "DIAGNOSTIC REPORT 46 ZFORMAT\r\n" },
    { 47, "DIAGNOSTIC REPORT 47 ZDELIMITER\r\n" },
    { 48, "DIAGNOSTIC REPORT 48 ZFEEDPOWERUP\r\n" },
    { 49, "DIAGNOSTIC REPORT 49 ZFEEDHEADCLOSE\r\n" },
    { 50, "DIAGNOSTIC REPORT 50 ZLABELTOP\r\n" },
    { 51, "DIAGNOSTIC REPORT 51 ZLABELSHIFT\r\n" },
    { 52, "DIAGNOSTIC REPORT 52 DHEAT\r\n" },
    { 53, "DIAGNOSTIC REPORT 53 DSPEED\r\n" },
    { 54, "DIAGNOSTIC REPORT 54 DLABELWIDTH\r\n" },
    { 55, "DIAGNOSTIC REPORT 55 DPRESENTSENSOR\r\n" },
    { 56, "DIAGNOSTIC REPORT 56 DCUTTEREQUIPPED\r\n" },
    { 57, "DIAGNOSTIC REPORT 57 DCONTROLCODES\r\n" },
    { 58, "DIAGNOSTIC REPORT 58 DCOLUMNOFFSET\r\n" },
    { 59, "DIAGNOSTIC REPORT 59 DROWOFFSET\r\n" },
    { 60, "DIAGNOSTIC REPORT 60 CUTCOUNTER\r\n" },
    { 61, "DIAGNOSTIC REPORT 61 MAXLENGTH\r\n" },
    { 62, "DIAGNOSTIC REPORT 62 RESETMILAGE\r\n" },
    { 63, "DIAGNOSTIC REPORT 63 RESETCUTCOUNTER\r\n" },
    { 64, "DIAGNOSTIC REPORT 64 RIBBONSENSOR\r\n" },
    { 65, "DIAGNOSTIC REPORT 65 RIBBONENCODER\r\n" },
    { 66, "DIAGNOSTIC REPORT 66 AUTOTHRESHOLD\r\n" },
    { 67, "DIAGNOSTIC REPORT 67 ISBT\r\n" },
    { 68, "DIAGNOSTIC REPORT 68 BTPINCODE\r\n" },
    { 69, "DIAGNOSTIC REPORT 69 BTNAME\r\n" },
    { 70, "DIAGNOSTIC REPORT 70 ISWIFI\r\n" },
    { 78, "DIAGNOSTIC REPORT 78 DPHYSPACE\r\n" },
    { 79, "DIAGNOSTIC REPORT 79 DFREESPACE\r\n" },
    { 80, "DIAGNOSTIC REPORT 80 DFILELIST\r\n" },
    { 81, "DIAGNOSTIC REPORT 81 FPHYSPACE\r\n" },
    { 82, "DIAGNOSTIC REPORT 82 FFREESPACE\r\n" },
    { 83, "DIAGNOSTIC REPORT 83 FFILELIST\r\n" },
    { 84, "DIAGNOSTIC REPORT 84 CPHYSPACE\r\n" },
    { 85, "DIAGNOSTIC REPORT 85 CFREESPACE\r\n" },
    { 86, "DIAGNOSTIC REPORT 86 CFILELIST\r\n" },
    { 89, "DIAGNOSTIC REPORT 89 IP\r\n" },
    { 90, "DIAGNOSTIC REPORT 90 NETMASK\r\n" },
    { 91, "DIAGNOSTIC REPORT 91 GATEWAY\r\n" },
    { 92, "DIAGNOSTIC REPORT 92 PORT\r\n" },
    { 93, "DIAGNOSTIC REPORT 93 WIFISSID\r\n" },
    { 94, "DIAGNOSTIC REPORT 94 WIFIKEY\r\n" },
    { 96, "DIAGNOSTIC REPORT 96 BTNAME\r\n" },
    { 97, "DIAGNOSTIC REPORT 97 BTKEY\r\n" },
    { 119, "DIAGNOSTIC REPORT 119 REFLEX\r\n" },
    { 120, "DIAGNOSTIC REPORT 120 THROUGH\r\n" },
    { 121, "DIAGNOSTIC REPORT 121 RIBBONEND\r\n" },
    { 128, "DIAGNOSTIC REPORT 128 FIRMWARE\r\n" },
    { 129, "DIAGNOSTIC REPORT 129 STARTUP\r\n" },
    { 130, "DIAGNOSTIC REPORT 130 SERNUM\r\n" },
    { 131, "DIAGNOSTIC REPORT 131 ERRSTATUS\r\n" },
    { 141, "DIAGNOSTIC SET 141 SPEED p-1\r\n" },
    { 142, "DIAGNOSTIC SET 142 DENSITY p-1\r\n" },
    { 144, "DIAGNOSTIC SET 144 SIZE p-1\r\n" },
    { 146, "DIAGNOSTIC SET 146 GAP p-1\r\n" },
    { 148, "DIAGNOSTIC SET 148 BLINE p-1\r\n" },
    { 150, "DIAGNOSTIC SET 150 PEAR p-1\r\n" },
    { 151, "DIAGNOSTIC SET 151 TEEL p-1\r\n" },
    { 152, "DIAGNOSTIC SET 152 CUTTER p-1\r\n" },
    { 154, "DIAGNOSTIC SET 154 AXISSET p-1\r\n" },
    { 155, "DIAGNOSTIC SET 155 DIRECTION p-1\r\n" },
    { 157, "DIAGNOSTIC SET 157 OFFSET p-1\r\n" },
    { 224, "DIAGNOSTIC SET 224 IP p-1\r\n" },
    { 225, "DIAGNOSTIC SET 225 NETMASK p-1\r\n" },
    { 226, "DIAGNOSTIC SET 226 GATEWAY p-1\r\n" },
    { 227, "DIAGNOSTIC SET 227 PORT p-1\r\n" },
    { 228, "DIAGNOSTIC SET 228 WIFISSID \"p-1\"\r\n" },
    { 229, "DIAGNOSTIC SET 229 WIFIKEY \"p-1\"\r\n" },
    { 231, "DIAGNOSTIC SET 231 BTNAME \"p-1\"\r\n" },
    { 234, "DIAGNOSTIC SET 234 BTKEY \"p-1\"\r\n" },
    { 258, "DIAGNOSTIC SET 258 REFLEX p-1\r\n" },
    { 259, "DIAGNOSTIC SET 259 THROUGH p-1\r\n" },
    { 260, "DIAGNOSTIC SET 260 RIBBONEND p-1\r\n" },
    { 261, "DIAGNOSTIC SET 261 RESTORETH p-1\r\n" },
    { 264, "DIAGNOSTIC SET 264 STARTUP p-1\r\n" },
    { 270, "DIAGNOSTIC SET 270 SERNUM p-1\r\n" },
    { 271, "DIAGNOSTIC REPORT 271 SWERRSTATUS\r\n" },
    { 272, "DIAGNOSTIC SET 272 SWERRSTATUS p-1\r\n" },
    { 280, "DIAGNOSTIC SET 280 INSIDETEMP p-1\r\n" },
    { 281, "DIAGNOSTIC REPORT 281 INSIDETEMP\r\n" },
    { 282, "DIAGNOSTIC SET 282 OUTSIDETEMP p-1\r\n" },
    { 283, "DIAGNOSTIC REPORT 283 OUTSIDETEMP\r\n" },
    { 284, "DIAGNOSTIC REPORT 284 PULLER\r\n" },
    { 285, "DIAGNOSTIC REPORT 285 CARTONOPEN\r\n" },
    { 286, "DIAGNOSTIC REPORT 286 INSTRUCTION\r\n" },
    { 287, "DIAGNOSTIC SET 287 INSTRUCTION p-1\r\n" },
    { 288, "DIAGNOSTIC REPORT 288 WIRELESS\r\n" },
    { 289, "DIAGNOSTIC SET 289 WIRELESS p-1\r\n" },
    { 290, "DIAGNOSTIC REPORT 290 USBPARA\r\n" },
    { 292, "DIAGNOSTIC REPORT 292 RIBBONTYPE\r\n" },
    { 293, "DIAGNOSTIC SET 293 RIBBONTYPE p-1\r\n" },
    { 294, "DIAGNOSTIC SET 294 PRTSELF\r\n" },
    { 295, "DIAGNOSTIC SET 295 RESTORE\r\n" },
    { 296, "DIAGNOSTIC REPORT 296 FREETYPE\r\n" },
    { 297, "DIAGNOSTIC SET 297 FREETYPE p-1\r\n" },
    { 298, "DIAGNOSTIC SET 298 COMMODE p-1\r\n" },
    { 299, "DIAGNOSTIC REPORT 299 COMMODE\r\n" },
    { 300, "DIAGNOSTIC SET 300 REMOTEIP p-1\r\n" },
    { 301, "DIAGNOSTIC REPORT 301 REMOTEIP\r\n" },
    { 302, "DIAGNOSTIC SET 302 REMOTEPORT p-1\r\n" },
    { 303, "DIAGNOSTIC REPORT 303 REMOTEPORT\r\n" },
    { 312, "DIAGNOSTIC REPORT 312 RUNSTATUS\r\n" },
    { 313, "DIAGNOSTIC SET 313 UPDATER\r\n" },
    { 403, "DIAGNOSTIC SET 403 OUTPAPER p-1\r\n" },
    { 404, "DIAGNOSTIC SET 404 CODECONTENT p-1\r\n" },
    { 6, "OUT _SERIAL$\r\n" },
    { 159, "SDIAGNOSTIC SET 159 HIFT p-1\r\n" },
    { 203, "SDIAGNOSTIC SET 203 HIFT\r\n" },
    { 233, "DIAGNOSTIC BTCMD 233 BTATDATA \"p-1\"\r\n" },
    { 265, "DIAGNOSTIC INTERFACE 265 USB\r\n" },
    { 266, "DIAGNOSTIC INTERFACE 266 NET\r\n" },
    { 269, "DIAGNOSTIC SET 269 SHAKE \x1B\x2C\x02\x0A\x0D"s },
    { 273, "PRINT 1,1\r\n" },
    { 291, "DIAGNOSTIC SET 291 USBPARA \x00\x01\x02\r\n"s },
};

// A record for CMD_SET_USBPARA: a four-byte count, low byte first, then that many data bytes. Here
// the count is 3 and the data 0, 1, 2. The data starts with a zero, so it would be lost if it were
// handled as a C string.
const char kUsbPara[] = { 3, 0, 0, 0, 0, 1, 2 };

// The shake command reads its parameter as groups of hex bytes, so "p-1" would not suit it. This
// text gives the bytes 1B 2C 02 0A 0D that its golden line ends with.
std::string ParamFor(int code)
{
    return code == CMD_SET_SHAKE ? "1B 2C,0A 0D" : "p-1";
}

} // namespace

TEST(CommandTable, EveryCodeHasItsLineAndNoOtherCodeHasOne)
{
    // A map silently drops an entry whose key is already there, so the count is what reveals a
    // code listed twice in the golden table.
    ASSERT_EQ(kGoldenLines.size(), 155u);
    // The range goes past both ends of the table, 2 and 404, and takes in -1, 132 and 133, the raw
    // data, download and delete codes, which must have no command line.
    for (int code = -5; code <= 1000; ++code) {
        const std::string param = ParamFor(code);
        // USBPARA needs its binary record: the four bytes of "p-1" with its terminator would be
        // read as the count 0x00312D70 and refused.
        const auto line = BuildCommandLine(code, code == CMD_SET_USBPARA ? kUsbPara : param.c_str());
        const auto expected = kGoldenLines.find(code);
        if (expected == kGoldenLines.end()) {
            // An unlisted code must give no value at all, which differs from an empty line.
            EXPECT_FALSE(line) << "code " << code;
        } else {
            // Stops before the dereference below when there is no line.
            ASSERT_TRUE(line) << "code " << code;
            // Compares by length and not up to a zero byte, so the zero in the USBPARA line counts
            // too.
            EXPECT_EQ(*line, expected->second) << "code " << code;
        }
    }
}

TEST(CommandTable, EnumeratorsNameTheirCodes)
{
    // These numbers appear in the lines sent and come back as the codes of answers, so renumbering
    // an enumerator would break the exchange with the printer even though the code still compiles.
    EXPECT_EQ(CMD_REPORT_DPI, 2);
    EXPECT_EQ(CMD_REPORT_DIRECTION, 19);
    // 69 and 96 both ask for BTNAME, so the enumerator has to pick the right number.
    EXPECT_EQ(CMD_REPORT_BTNAME2, 96);
    EXPECT_EQ(CMD_REPORT_FIRMWARE, 128);
    EXPECT_EQ(CMD_SET_SPEED, 141);
    EXPECT_EQ(CMD_SET_SHIFT, 159);
    // 203 sends the same word as 159 but without a value.
    EXPECT_EQ(CMD_SET_SHIFT_NOVALUE, 203);
    EXPECT_EQ(CMD_SET_WIFISSID, 228);
    EXPECT_EQ(CMD_SET_PRTSELF, 294);
    EXPECT_EQ(CMD_SET_UPDATER, 313);
    EXPECT_EQ(CMD_SET_CODECONTENT, 404);
    // These three have no line in the command table: BuildDownloadHeader and BuildDeleteLine make
    // the text for the first two, and raw data goes out as given.
    EXPECT_EQ(CMD_DOWNLOAD, 132);
    EXPECT_EQ(CMD_DELETE_FILE, 133);
    EXPECT_EQ(CMD_RAW_DATA, -1);
}

TEST(CommandTable, ShakeBytes)
{
    // Unlike the other commands, a shake line gets no CR LF of its own; it ends with the last byte
    // the parameter yields.
    const std::string head = "DIAGNOSTIC SET 269 SHAKE ";
    // Spaces separate hex bytes and commas separate groups. The first group is written plainly,
    // and each later one follows a byte holding its count: "1B 2C,0A 0D" gives 1B 2C, then 02,
    // then 0A 0D. A value over FF keeps its low 8 bits, so 141 becomes 41. A zero byte, whether
    // count or data, ends the line, which is why "41,,42" stops after 41 and "41,00" after the
    // count 01.
    const struct {
        const char* param;
        std::string bytes;
    } cases[] = {
        { "1B 2C,0A 0D", "\x1B\x2C\x02\x0A\x0D" },
        { "1B 2C,0A 0D,", "\x1B\x2C\x02\x0A\x0D" }, // the closing ',' adds no group
        { "  41   42 , 43 ", "\x41\x42\x01\x43" }, // spaces around tokens and groups
        { "141 fF", "\x41\xFF" }, // low 8 bits, any case
        { "41,,42", "\x41" }, // an empty group's count 0 ends the line
        { "41,00", "\x41\x01" }, // so does a zero byte
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildCommandLine(CMD_SET_SHAKE, c.param), head + c.bytes) << c.param;
    // Null acts like the empty parameter and leaves just the head.
    EXPECT_EQ(BuildCommandLine(CMD_SET_SHAKE, nullptr), head);
}

TEST(CommandTable, UsbParaSendsItsBytesWhole)
{
    // Count 2 and two zero bytes. Both must go out, as the count and not a terminator marks the
    // end of the data, unlike in a shake line.
    const char zeros[] = { 2, 0, 0, 0, 0, 0 };
    EXPECT_EQ(BuildCommandLine(CMD_SET_USBPARA, zeros), "DIAGNOSTIC SET 291 USBPARA \0\0\r\n"s);
    // A count of 0 is valid and leaves nothing between the space and the CR LF.
    const char none[] = { 0, 0, 0, 0 };
    EXPECT_EQ(BuildCommandLine(CMD_SET_USBPARA, none), "DIAGNOSTIC SET 291 USBPARA \r\n");
    // Four FF bytes are -1 as a signed count, which is refused and not taken as a huge size.
    const char negative[] = { '\xFF', '\xFF', '\xFF', '\xFF' };
    EXPECT_FALSE(BuildCommandLine(CMD_SET_USBPARA, negative));
    // Null is refused here because there is no count to read, while the text commands take it as
    // an empty parameter.
    EXPECT_FALSE(BuildCommandLine(CMD_SET_USBPARA, nullptr));
    // A count that would make the line longer than the printer takes is
    // refused before a byte of the record is read.
    const char huge[] = { 0, 0, 1, 0 };
    // The count is 65536, yet the array ends right after it, so copying before checking the length
    // would read past its end.
    EXPECT_FALSE(BuildCommandLine(CMD_SET_USBPARA, huge));
}

TEST(CommandTable, ParameterEdgeCases)
{
    // The space before the missing value stays in the line.
    EXPECT_EQ(BuildCommandLine(CMD_SET_SPEED, nullptr), "DIAGNOSTIC SET 141 SPEED \r\n");
    // The quotes belong to the command and are sent around an empty value too.
    EXPECT_EQ(BuildCommandLine(CMD_SET_BTNAME, ""), "DIAGNOSTIC SET 231 BTNAME \"\"\r\n");
    // The longest line the printer takes goes out; one byte more is refused
    // rather than cut (a cut line would lose its CR LF and merge with the
    // next command).
    const std::string head = "DIAGNOSTIC SET 404 CODECONTENT ";
    // kMaxCommandLine includes the CR LF. The head is 31 bytes long, so the value may take the
    // limit less 33.
    const std::string fits(kMaxCommandLine - head.size() - 2, 'x');
    EXPECT_EQ(BuildCommandLine(CMD_SET_CODECONTENT, fits.c_str()), head + fits + "\r\n");
    EXPECT_FALSE(BuildCommandLine(CMD_SET_CODECONTENT, (fits + "x").c_str()));
}

TEST(CommandTable, JobSettingsPerCode)
{
    // The caller's answer mode goes up by one for the file lists 80, 83 and 86 and for 128 and
    // 290, but only when it is positive: 83 turns 3 into 4, while 86 keeps -2 and 128 keeps 0. The
    // other rows pass it through. The wait is 1000 ms unless a code needs longer, such as 20000 ms
    // for the storage reports or 10000 ms for 295. Among these rows the list flag is set for the
    // file lists alone.
    const struct {
        int code, callerMode, mode, timeOutMs;
        bool listFlag;
    } cases[] = {
        { 3, 1, 1, 1000, false },
        { 3, -1, -1, 1000, false },
        { 78, 1, 1, 20000, false },
        { 85, 0, 0, 20000, false },
        { 80, 0, 0, 20000, true },
        { 80, 1, 2, 20000, true },
        { 83, 3, 4, 20000, true },
        { 86, -2, -2, 20000, true },
        { 96, 1, 1, 5000, false },
        { 97, 1, 1, 5000, false },
        { 233, 0, 0, 5000, false },
        { 128, 1, 2, 5000, false },
        { 128, 0, 0, 5000, false },
        { 290, 1, 2, 1000, false },
        { 295, 1, 1, 10000, false },
        { 312, 1, 1, 3000, false },
        { 313, 1, 1, 1000, false },
        { 404, 0, 0, 1000, false },
    };
    // The code is added to each message because several rows share the same expected values.
    for (const auto& c : cases) {
        const CommandJobSettings settings = JobSettingsFor(c.code, c.callerMode);
        EXPECT_EQ(settings.answerMode, c.mode) << c.code;
        EXPECT_EQ(settings.timeOutMs, c.timeOutMs) << c.code;
        EXPECT_EQ(settings.listFlag, c.listFlag) << c.code;
    }
}

TEST(CommandTable, DeleteLines)
{
    // The first argument selects the storage: QVZ adds no letter, USER adds F and IMAGE adds E.
    // The file name goes in quotes.
    EXPECT_EQ(BuildDeleteLine("QVZ", "a"), "KILL \"a\"\r\n");
    EXPECT_EQ(BuildDeleteLine("USER", "a"), "KILL F,\"a\"\r\n");
    EXPECT_EQ(BuildDeleteLine("IMAGE", "logo.bmp"), "KILL E,\"logo.bmp\"\r\n");
    // Storage names match by exact case, and one outside the known set gives no line, so a
    // mistyped name cannot delete from another storage.
    EXPECT_FALSE(BuildDeleteLine("user", "a"));
    EXPECT_FALSE(BuildDeleteLine("FONT", "a"));
    EXPECT_FALSE(BuildDeleteLine(nullptr, "a"));
    EXPECT_FALSE(BuildDeleteLine("QVZ", nullptr));
    // A name too long for the line is refused and not cut, since a shortened name could match a
    // different file.
    EXPECT_FALSE(BuildDeleteLine("QVZ", std::string(300, 'n').c_str()));
}

TEST(CommandTable, DownloadHeaders)
{
    // A packet is a word chosen by the extension, the size as eight uppercase hex digits, the name
    // and a closing zero byte: 300 becomes 0000012C. The extension matches in any case, but the
    // name keeps its own. Fonts also carry a digit, 1 when fontFlag is 1 and 2 when it is 0;
    // images ignore the flag. An extension without a word of its own starts the packet directly
    // with the size. The s suffix keeps the closing zero in the expected text.
    const struct {
        const char* name;
        int size, fontFlag;
        std::string packet;
    } cases[] = {
        { "x.qvz", 300, 0, "SYSTEM 0000012C x.qvz\0"s },
        { "ABCDEFGHIJKLMNOP.qvz", 1, 0, "SYSTEM 00000001 EFGHIJKLMNOP.qvz\0"s }, // the last 16 characters
        { "x.QvZ", 0x1000000, 0, "SYSTEM 01000000 x.QvZ\0"s },
        { "logo.bmp", 255, 0, "IMAGE 000000FF logo.bmp\0"s },
        { "logo.PCX", 255, 1, "IMAGE 000000FF logo.PCX\0"s },
        { "f.TTF", 16, 1, "FONT 1 00000010 f.TTF\0"s },
        { "f.ttf", 16, 0, "FONT 2 00000010 f.ttf\0"s },
        { "g.dot", 16, 0, "FONT 2 00000010 g.dot\0"s },
        { "label.frm", 10, 0, "0000000A label.frm\0"s },
        { "noextension", 10, 0, "0000000A noextension\0"s },
        { "x.qvzqvzqvzq", 10, 0, "0000000A x.qvzqvzqvzq\0"s }, // a long extension matches none
        { "", 0, 0, "00000000 \0"s },
    };
    // The comparison includes the closing zero, so a packet without it fails.
    for (const auto& c : cases)
        EXPECT_EQ(BuildDownloadHeader(c.name, c.size, c.fontFlag), c.packet) << c.name;
    // 120 characters are too many for a packet, and with no extension that shortens the name the
    // header is refused.
    EXPECT_FALSE(BuildDownloadHeader(std::string(120, 'n').c_str(), 1, 0));
    EXPECT_FALSE(BuildDownloadHeader(nullptr, 1, 0));
    // A negative size is refused, as its hex digits would read as a very large file.
    EXPECT_FALSE(BuildDownloadHeader("x.qvz", -1, 0));
}

TEST(CommandTable, DownloadNameDotsBecomeUnderscoresInPlace)
{
    // The last dot stays, because the extension after it selects the download type; each dot
    // before it becomes an underscore. "a..b" therefore gives "a_.b", and a leading dot is
    // replaced when another follows. The length never changes, so the rewrite needs no extra room.
    const struct {
        const char* before;
        const char* after;
    } cases[] = { { "a.b.qvz", "a_b.qvz" }, { "a..b", "a_.b" }, { ".x.y", "_x.y" }, { "plain", "plain" },
        { "one.qvz", "one.qvz" } };
    for (const auto& c : cases) {
        // The name is rewritten where it lies, so each literal is first copied into writable
        // memory. The longest one here takes 7 characters and a terminator.
        char name[32];
        std::strcpy(name, c.before);
        RewriteDownloadName(name);
        EXPECT_STREQ(name, c.after);
    }
    // Nothing to compare: the test passes if a null name returns without touching memory.
    RewriteDownloadName(nullptr);
}
