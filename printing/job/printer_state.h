#pragma once
// What a printer's state report means to the user: the text of the state
// and whether it is the normal one. A report holds a mask of state bits; with
// several set, the lowest bit's text is shown, so that no trouble ever reads
// as the normal state. A lost link has a text of its own.
#include "printing/job/portlinq_callbacks.h"

#include <cstdint>

namespace pellanor {

// The normal state's text.
inline constexpr int kPrinterStateNormalText = 40072;
// The program's own text for a lost link.
inline constexpr int kPrinterLinkLostText = 91100;

// The state bits of a state report's payload: its first four bytes as a
// big-endian number, missing bytes counting as 0.
std::uint32_t PrinterStateMask(const QByteArray& payload);

// The text id of a state mask: the lowest set bit among the first ten, else
// the normal state.
int PrinterStateTextId(std::uint32_t mask);

// A state report's text id; the link-lost report gives kPrinterLinkLostText.
int PrinterStateTextId(const ConnectionReport& report);

// The normal state shows black, every other text red.
inline bool IsNormalPrinterState(int textId)
{
    return textId == kPrinterStateNormalText;
}

} // namespace pellanor
