/*
 * Finds a printer's row by comparing its USB ids, held in the table as hexadecimal text, with the
 * numbers asked for, and reads the table's decimal columns.
 */
#include "portlinq/usb_models.h"

#include <string>

namespace portlinq {
namespace {

// The number of four hexadecimal digits, or -1 for any other text.
int UsbIdValue(std::u16string_view text)
{
    if (text.size() != 4)
        return -1;
    int value = 0;
    for (char16_t c : text) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            return -1;
        // Each digit shifts the earlier ones up by 16: "1A2B" goes 1, 26, 418, 6699.
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

const UsbModelRow* FindUsbModelByIds(int vid, int pid, std::span<const UsbModelRow> table)
{
    for (const UsbModelRow& row : table) {
        const int rowVid = UsbIdValue(row.vendorId);
        const int rowPid = UsbIdValue(row.productId);
        // A malformed id reads as -1; the sign tests keep it from matching a caller's -1.
        if (rowVid >= 0 && rowPid >= 0 && rowVid == vid && rowPid == pid)
            return &row;
    }
    return nullptr;
}

int DecimalValue(std::u16string_view text)
{
    int value = 0;
    for (char16_t c : text) {
        // Stops at the first other character, so "203x" gives 203. The bound keeps the next step
        // within int: at most 1,000,000,009.
        if (c < u'0' || c > u'9' || value > 100000000)
            break;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace portlinq
