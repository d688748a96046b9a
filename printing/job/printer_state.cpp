/*
 * Turns a state report into a text id: the payload is packed into a mask, and the lowest set bit
 * picks the text. The link-lost report is caught first, so its payload is never read.
 */
#include "printing/job/printer_state.h"

#include <array>

namespace pellanor {
namespace {

// The text of each state bit, from bit 0 up.
constexpr std::array<int, 10> kStateBitTexts { 40063, 40062, 40064, 40065, 40066, 40067, 40068, 40069, 40070, 40071 };

} // namespace

std::uint32_t PrinterStateMask(const QByteArray& payload)
{
    std::uint32_t mask = 0;
    // Payload 00 00 00 06 gives 6, whose lowest set bit, 1, picks 40062. A lone 01 lands in the
    // top byte as 0x01000000, beyond the ten texts.
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = i < payload.size() ? static_cast<std::uint8_t>(payload[i]) : 0;
        mask = mask << 8 | byte;
    }
    return mask;
}

int PrinterStateTextId(std::uint32_t mask)
{
    for (size_t bit = 0; bit < kStateBitTexts.size(); ++bit) {
        if (mask & (1u << bit))
            return kStateBitTexts[bit];
    }
    return kPrinterStateNormalText;
}

int PrinterStateTextId(const ConnectionReport& report)
{
    if (report.codeAndLength == LINK_LOST_REPORT)
        return kPrinterLinkLostText;
    return PrinterStateTextId(PrinterStateMask(report.data));
}

} // namespace pellanor
