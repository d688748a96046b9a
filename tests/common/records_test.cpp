/*
 * Checks the stored form of the page and print settings records, and the page calculations made
 * from them. Expected contents are lists of 32-bit words at byte offsets, and ExpectWords demands
 * 0 in the bytes that a list does not name. A page record is also written through ByteWriter and
 * read back through ByteReader to show that its bytes survive.
 */
#include "common/io/byte_reader.h"
#include "common/io/byte_writer.h"
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"
#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>

namespace {

using pellanor::PageAttribBlock;
using pellanor::PrintSettingsBlock;

// One 32-bit word a record must hold at an offset, as a file stores it.
struct Word {
    // Used in failure messages alone; the check itself goes by offset.
    const char* field;
    std::size_t offset;
    std::uint32_t value;
};

// The two overloads let float and integer fields share one list. A float is compared by its bit
// pattern, so 72.0f is listed as 0x42900000.
std::uint32_t Bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}
std::uint32_t Bits(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

std::uint32_t WordAt(const std::uint8_t* bytes, std::size_t offset)
{
    // Puts the word together from its lowest byte up, so the stored order is tested and not the
    // host's: bytes 64 01 A8 C0 give 0xC0A80164.
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 | std::uint32_t(bytes[offset + 2]) << 16
        | std::uint32_t(bytes[offset + 3]) << 24;
}

// Checks every listed word at its offset and that every other byte is 0.
template <class Record>
void ExpectWords(const Record& record, std::initializer_list<Word> words)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    // Collects the byte offsets covered by the list. Whatever is not in it must be 0, so leaving a
    // field out of a list is itself a claim that the field is zero.
    std::set<std::size_t> named;
    for (const Word& word : words) {
        EXPECT_EQ(WordAt(bytes, word.offset), word.value) << word.field << " at " << word.offset;
        for (std::size_t i = 0; i < 4; ++i)
            named.insert(word.offset + i);
    }
    for (std::size_t i = 0; i < sizeof(Record); ++i) {
        if (!named.count(i)) {
            EXPECT_EQ(bytes[i], 0) << "byte " << i << " should be 0";
        }
    }
}

TEST(PageRecord, NewPageHoldsItsDefaultsAndZeroElsewhere)
{
    const pellanor::CPage page;
    ExpectWords(page.Attrib(),
        {
            { "LabelSizeWidth", 0, Bits(72.0f) },
            { "LabelSizeHeight", 4, Bits(76.0f) },
            { "PageSizeWidth", 8, Bits(72.0f) },
            { "PageSizeHeight", 12, Bits(76.0f) },
            { "DPI", 16, Bits(203) },
            { "PageType", 20, Bits(1) },
            { "Speed", 24, Bits(2) },
            { "Density", 28, Bits(8) },
            { "Rows", 100, Bits(1) },
            { "Cols", 104, Bits(1) },
            { "PageDir", 260, Bits(1) },
        });
    EXPECT_EQ(pellanor::PageDotsPerMm(page.Attrib()), 8);
}

TEST(PageRecord, CalcPageSizeForSheetLayouts)
{
    // Sheet size, margins, counts and gaps go in; the last two values are the expected size of one
    // cell.
    struct Layout {
        float width, height;
        float left, top, right, bottom;
        std::int32_t rows, cols;
        float rowsSpace, colsSpace;
        float cellWidth, cellHeight;
    };
    // A cell is the sheet less its margins and the gaps between cells, divided by the count, and n
    // cells have n - 1 gaps. The second row gives (72 - 2 - 2 - 4) / 2 = 32 wide; the fourth gives
    // (30.25 - 0.25 - 0.5) / 2 = 14.75 high.
    const Layout layouts[] = {
        { 72, 76, 0, 0, 0, 0, 1, 1, 0, 0, 72, 76 },
        { 72, 76, 2, 0, 2, 0, 1, 2, 0, 4, 32, 76 },
        { 100, 76, 1, 1, 3, 3, 3, 4, 2, 1.5f, (100.0f - 1 - 3 - 4.5f) / 4, (76.0f - 1 - 3 - 4) / 3 },
        { 50.5f, 30.25f, 0.5f, 0.25f, 0, 0, 2, 1, 0.5f, 0, 50.0f, 14.75f },
        // Margins wider than the sheet give a negative cell; the record only
        // carries what page setup allows.
        { 10, 10, 8, 0, 8, 0, 1, 1, 0, 0, -6, 10 },
        // Counts below 1 from a damaged file count as 1 (no division by 0).
        { 72, 76, 0, 0, 0, 0, 0, -3, 5, 5, 72, 76 },
    };
    for (const Layout& l : layouts) {
        // Zeroed first, so fields the layout does not set cannot influence the result.
        PageAttribBlock page {};
        page.LabelSizeWidth = l.width;
        page.LabelSizeHeight = l.height;
        page.LeftDis = l.left;
        page.TopDis = l.top;
        page.RightDis = l.right;
        page.BottomDis = l.bottom;
        page.Rows = l.rows;
        page.Cols = l.cols;
        page.RowsSpace = l.rowsSpace;
        page.ColsSpace = l.colsSpace;
        pellanor::CalcPageSize(page);
        EXPECT_FLOAT_EQ(page.PageSizeWidth, l.cellWidth) << l.width << " wide, " << l.cols << " columns";
        EXPECT_FLOAT_EQ(page.PageSizeHeight, l.cellHeight) << l.height << " high, " << l.rows << " rows";
        // A count below 1 is replaced within the calculation only, so the value from the file is
        // still there to be saved again.
        EXPECT_EQ(page.Rows, l.rows) << "the stored count stays as it was";
        EXPECT_EQ(page.Cols, l.cols);
    }
}

TEST(PageRecord, DotsPerMmRoundUpAndSurviveADamagedDpi)
{
    // The result is dpi / 25.4 brought up to a whole number: 203 gives 7.99 and so 8, 300 gives
    // 11.81 and so 12, while 254 is exactly 10. A dpi of 0 or less falls back to 8.
    const std::pair<std::int32_t, int> cases[] = {
        { 203, 8 },
        { 300, 12 },
        { 600, 24 },
        { 254, 10 },
        { 96, 4 },
        { 0, 8 },
        { -300, 8 },
    };
    for (const auto& [dpi, dotsPerMm] : cases) {
        PageAttribBlock page {};
        page.DPI = dpi;
        EXPECT_EQ(pellanor::PageDotsPerMm(page), dotsPerMm) << dpi << " dpi";
    }
}

TEST(PageRecord, StoredRecordKeepsReservedBytes)
{
    pellanor::CPage page;
    PageAttribBlock& stored = page.Attrib();
    // Reserved fields get values other than zero, so a reader or writer that skipped them would
    // fail the comparison below.
    stored.Reserved232 = 0xA1B2C3D4u;
    stored.Reserved276 = -7;
    for (std::size_t i = 0; i < sizeof stored.ReservedTail; ++i)
        stored.ReservedTail[i] = static_cast<std::uint8_t>(i * 7 + 1);

    pellanor::ByteWriter writer;
    writer.WriteRecord(stored);
    // The record is written as it lies in memory, with no length or marker added, so the size is
    // exactly 1664.
    ASSERT_EQ(writer.Size(), 1664u);
    // Left uninitialised on purpose of the check: its contents must come from ReadRecord, which is
    // why a failed read ends the test before the comparison.
    PageAttribBlock read;
    pellanor::ByteReader reader(writer.Bytes());
    ASSERT_TRUE(reader.ReadRecord(read));
    EXPECT_TRUE(reader.AtEnd());
    // Compares the whole block, reserved bytes included.
    EXPECT_EQ(std::memcmp(&read, &stored, sizeof read), 0);
}

TEST(PrintSettingsRecord, DefaultsFromTheConfiguration)
{
    // The parity is stored as the character code of N widened to 32 bits.
    const std::uint32_t parityN = u'N';
    // A configuration without the keys: every value 1.
    ExpectWords(pellanor::MakeDefaultPrintSettings(),
        {
            { "labelCount", 4, 1 },
            { "copies", 8, 1 },
            { "compressed", 24, 1 },
            { "outPaperSensor", 36, 1 },
            { "saveLabelCount", 44, 1 },
            { "saveCopies", 48, 1 },
            { "tcpPort", 3360, 9001 },
            { "comPort", 3364, 1 },
            { "baudRate", 3368, 19200 },
            { "parity", 3372, parityN },
        });

    // Distinct values show that each lands in its own field.
    pellanor::PrintSettingsConfig config;
    config.serialNumber = 5;
    config.sameNumber = 3;
    // The two settings given as 0, this one and saveSerialNumber, do not appear in the list below;
    // ExpectWords then requires offsets 24 and 44 to hold 0.
    config.compress = 0;
    config.outPaperSensor = 2;
    config.saveSerialNumber = 0;
    config.saveSameNumber = 7;
    // The port and serial line values are the same as without a configuration, since none of the
    // settings changed above feeds them.
    ExpectWords(pellanor::MakeDefaultPrintSettings(config),
        {
            { "labelCount", 4, 5 },
            { "copies", 8, 3 },
            { "outPaperSensor", 36, 2 },
            { "saveCopies", 48, 7 },
            { "tcpPort", 3360, 9001 },
            { "comPort", 3364, 1 },
            { "baudRate", 3368, 19200 },
            { "parity", 3372, parityN },
        });
}

TEST(PrintSettingsRecord, DevicePathAndAddressLieWhereTheFileHasThem)
{
    PrintSettingsBlock settings = pellanor::MakeDefaultPrintSettings();
    // The write must succeed whole, or the byte checks below would look at a cut path.
    ASSERT_TRUE(pellanor::WriteWideField(settings.usbDevicePath, QStringLiteral("/dev/bus/usb/001/004")));
    settings.ip = 0xC0A80164u; // 192.168.1.100

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&settings);
    // The path is stored as UTF-16 with the low byte first: '/' fills 1308 and 1309, so 'd'
    // follows at 1310.
    EXPECT_EQ(bytes[1308], '/');
    EXPECT_EQ(bytes[1309], 0);
    EXPECT_EQ(bytes[1310], 'd');
    EXPECT_EQ(WordAt(bytes, 3356), 0xC0A80164u);
    EXPECT_EQ(bytes[3356], 0x64) << "little-endian: the last octet comes first";
}

} // namespace
