// The printer's state reports as texts: one bit each, several bits (the
// lowest wins, so trouble never reads as normal), short payloads, the lost link.
#include "printing/job/printer_state.h"

#include <gtest/gtest.h>

namespace pellanor {
namespace {

TEST(PrinterState, MaskToText)
{
    const struct {
        QByteArray payload;
        int text;
    } cases[] = {
        { QByteArray("\0\0\0\x01", 4), 40063 },
        { QByteArray("\0\0\0\x02", 4), 40062 },
        { QByteArray("\0\0\0\x80", 4), 40069 },
        { QByteArray("\0\0\x02\0", 4), 40071 },
        { QByteArray("\0\0\0\x03", 4), 40063 }, // several bits: the lowest
        { QByteArray("\0\0\x02\x08", 4), 40065 },
        { QByteArray("\0\0\0\0", 4), 40072 },
        { QByteArray("\0\0\x04\0", 4), 40072 }, // no text for bit 10
        { QByteArray("\0\0", 2), 40072 }, // missing bytes count as 0
        { QByteArray("\0\0\0\x10\x55", 5), 40066 },
    };
    for (const auto& c : cases) {
        ConnectionReport report { 1, 0, (CB_PRINTER_STATE << 16) | uint32_t(c.payload.size()), 0, c.payload };
        EXPECT_EQ(PrinterStateTextId(report), c.text) << c.payload.toHex().constData();
    }
    EXPECT_TRUE(IsNormalPrinterState(40072));
    EXPECT_FALSE(IsNormalPrinterState(40069));
}

TEST(PrinterState, LostLinkHasItsOwnRedText)
{
    const ConnectionReport lost { 3, 0, LINK_LOST_REPORT, 0, QByteArray(8, '\xFF') + QByteArray(4, '\0') };
    EXPECT_EQ(PrinterStateTextId(lost), kPrinterLinkLostText);
    EXPECT_FALSE(IsNormalPrinterState(kPrinterLinkLostText));
}

} // namespace
} // namespace pellanor
