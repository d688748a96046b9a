// QR symbols are encoded with mask pattern 0 and then given the mask pattern
// libzint would have chosen: the symbols must be libzint's own, module for
// module, for every kind of content, error-correction level and version.
#include "platform/elemiq/barcode_encoder.h"
#include "platform/elemiq/qr_mask.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace elemiq_test {
namespace {

using namespace pellanor;
using namespace pellanor::elemiq;

// RandomCases draws contents and keeps those libzint can encode, and LibzintQr builds the
// reference symbol for each. Packed lends a symbol's own bits to ChooseQrMask and RemaskQr, which
// works in place, while Modules copies them out as one byte per module for comparison. A symbol
// therefore changes under the test that remasks it, and its modules have to be read at the right
// moment: after remasking to compare, or before to prove nothing changed.
struct ZintDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

// libzint's QR symbol of the content; level 0 and version 0 leave the choice
// to libzint, option3 0 lets it choose the mask.
ZintSymbol LibzintQr(const std::string& content, int level, int version, int option3)
{
    ZintSymbol symbol(ZBarcode_Create());
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = UNICODE_MODE;
    if (level)
        symbol->option_1 = level;
    if (version)
        symbol->option_2 = version;
    symbol->option_3 = option3;
    // Results below ZINT_ERROR are warnings that still leave a symbol, so only real errors give
    // null. The early return frees the symbol through its deleter.
    if (ZBarcode_Encode(
            symbol.get(), reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size()))
        >= ZINT_ERROR)
        return nullptr;
    return symbol;
}

// A view, not a copy: writes through it reach the symbol, which must outlive it. The stride is the
// full row of encoded_data in bytes, whatever the symbol's width.
PackedQrSymbol Packed(zint_symbol& symbol)
{
    return { &symbol.encoded_data[0][0], static_cast<int>(sizeof symbol.encoded_data[0]), symbol.width };
}

std::vector<std::uint8_t> Modules(const zint_symbol& symbol)
{
    std::vector<std::uint8_t> modules;
    // The lowest bit of a byte is its leftmost module: column 10 is bit 2 of byte 1. Rows follow
    // one another without padding, so a 21 x 21 symbol gives 441 entries.
    for (int row = 0; row < symbol.rows; ++row)
        for (int column = 0; column < symbol.width; ++column)
            modules.push_back((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1);
    return modules;
}

struct Case {
    std::string content;
    int level;
    int version;
};

// Contents of every encoding mode libzint picks from, short and long, at
// every error-correction level, with the version chosen or fixed.
std::vector<Case> RandomCases(int count)
{
    static const char* const kAlphabets[] = {
        "0123456789",
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:",
        "abcdefghijklmnopqrstuvwxyz0123456789 -_/.:?=&",
    };
    // The fixed seed repeats the same cases on every run of a build, so a failure can be
    // reproduced.
    std::mt19937 random(20261217);
    std::vector<Case> cases;
    while (static_cast<int>(cases.size()) < count) {
        // Counts characters, not bytes: about one content in four may reach 1500, the others at
        // most 80. A Kanji adds three bytes.
        const int length = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 1500 : 80));
        std::string content;
        const unsigned kind = random() % 5;
        for (int i = 0; i < length; ++i) {
            if (kind < 3) {
                const char* alphabet = kAlphabets[kind];
                content += alphabet[random() % std::strlen(alphabet)];
            } else if (kind == 3) {
                const unsigned pick = random() % 3; // Kanji, digits and letters mixed
                content += pick == 0 ? "\xE6\x97\xA5" : pick == 1 ? "7" : "a";
            } else {
                // Codes 1 to 126, control characters included: no NUL, and nothing above ASCII
                // that would break the UTF-8.
                content += static_cast<char>(1 + random() % 126);
            }
        }
        const int level = static_cast<int>(random() % 5);
        const int version = random() % 3 == 0 ? 1 + static_cast<int>(random() % 40) : 0;
        // Content too long for its fixed version or level is dropped and another drawn. The tests
        // rely on this when they dereference the expected symbol unchecked.
        if (LibzintQr(content, level, version, 0))
            cases.push_back({ content, level, version });
    }
    return cases;
}

TEST(QrMaskTest, EncodedSymbolsAreLibzintsOwn)
{
    for (const Case& c : RandomCases(400)) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " version " << c.version << " content " << c.content);
        CodebarAttribBlock record {};
        record.Zint.symbology = BARCODE_QRCODE;
        record.Zint.option_1 = c.level;
        record.Zint.option_2 = c.version;
        const EncodeResult encoded = EncodeBarcode(record, QString::fromUtf8(c.content));
        const ZintSymbol expected = LibzintQr(c.content, c.level, c.version, 0);
        ASSERT_TRUE(encoded.symbol);
        EXPECT_EQ(encoded.symbol->columns, expected->width);
        EXPECT_EQ(encoded.symbol->modules, Modules(*expected));
    }
}

TEST(QrMaskTest, ChosenMaskIsLibzints)
{
    if (!ChoosesQrMaskAsLibzint())
        GTEST_SKIP() << "another libzint chooses the mask by itself";
    for (const Case& c : RandomCases(300)) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " version " << c.version << " content " << c.content);
        const ZintSymbol expected = LibzintQr(c.content, c.level, c.version, 0);
        const ZintSymbol symbol = LibzintQr(c.content, c.level, c.version, LibzintQrMaskOption(0));
        const int mask = ChooseQrMask(Packed(*symbol), 0);
        ASSERT_TRUE(RemaskQr(Packed(*symbol), 0, mask)) << "mask " << mask;
        EXPECT_EQ(Modules(*symbol), Modules(*expected)) << "mask " << mask;
    }
}

TEST(QrMaskTest, RemaskingGivesLibzintsSymbolOfEveryPattern)
{
    for (int version = 1; version <= 40; ++version) {
        // Cycles through all four levels: version 1 takes level 2, version 3 level 4, version 4
        // level 1.
        const int level = 1 + version % 4;
        const std::string content(static_cast<std::size_t>(version), 'Q');
        ZintSymbol symbol = LibzintQr(content, level, version, LibzintQrMaskOption(0));
        ASSERT_TRUE(symbol);
        // Each remasking starts from the previous result, so drawnWith must follow the pattern now
        // in the symbol, and a wrongly flipped module would show in later comparisons too.
        int drawnWith = 0;
        for (int pattern : { 3, 1, 7, 0, 6, 2, 5, 4 }) {
            SCOPED_TRACE(testing::Message() << "version " << version << " from " << drawnWith << " to " << pattern);
            ASSERT_TRUE(RemaskQr(Packed(*symbol), drawnWith, pattern));
            drawnWith = pattern;
            EXPECT_EQ(Modules(*symbol), Modules(*LibzintQr(content, level, version, LibzintQrMaskOption(pattern))));
        }
    }
}

TEST(QrMaskTest, SymbolsThatDoNotReadAsQrAreLeftAsTheyWere)
{
    ZintSymbol symbol = LibzintQr("PELLANOR", 2, 1, LibzintQrMaskOption(2));
    const std::vector<std::uint8_t> drawn = Modules(*symbol);
    EXPECT_EQ(ChooseQrMask(Packed(*symbol), 0), -1); // drawn with pattern 2, not 0
    // A wrong current pattern, then a target and a current pattern outside 0 to 7.
    EXPECT_FALSE(RemaskQr(Packed(*symbol), 5, 1));
    EXPECT_FALSE(RemaskQr(Packed(*symbol), 2, 8));
    EXPECT_FALSE(RemaskQr(Packed(*symbol), -1, 2));
    // Shares the symbol's modules and changes only the size. QR sides are 17 + 4 x version, so 21
    // and 25 exist but 22 does not; pattern 2 is the right one, leaving the size as the reason to
    // refuse.
    PackedQrSymbol wrongSize = Packed(*symbol);
    wrongSize.size = 22;
    EXPECT_EQ(ChooseQrMask(wrongSize, 2), -1);
    EXPECT_FALSE(RemaskQr(wrongSize, 2, 0));
    EXPECT_EQ(Modules(*symbol), drawn);

    // A valid version 1 size with no dark module, so there are no finder patterns or format bits
    // to read.
    zint_symbol blank {};
    blank.width = blank.rows = 21;
    EXPECT_EQ(ChooseQrMask(Packed(blank), 0), -1);
    EXPECT_FALSE(RemaskQr(Packed(blank), 0, 3));
    EXPECT_EQ(Modules(blank), std::vector<std::uint8_t>(21 * 21, 0));
}

} // namespace
} // namespace elemiq_test
