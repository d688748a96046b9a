#include "portlinq/usb_models.h"

#include <string>

namespace portlinq {
namespace {

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool ContainsUpper(std::u16string_view text, std::u16string_view part)
{
    std::u16string upper(part);
    for (char16_t& c : upper)
        c = Upper(c);
    return !upper.empty() && text.find(upper) != std::u16string_view::npos;
}

int HexValue(std::u16string_view text)
{
    int value = 0;
    for (char16_t c : text) {
        c = Upper(c);
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
        if (value > 0xFFFF)
            return -1;
    }
    return text.empty() ? -1 : value;
}

} // namespace

const UsbModelRow* MatchUsbModel(std::u16string_view upperPath, std::span<const UsbModelRow> table)
{
    for (const UsbModelRow& row : table) {
        if (ContainsUpper(upperPath, row.vendorId) && ContainsUpper(upperPath, row.productId))
            return &row;
    }
    return nullptr;
}

const UsbModelRow* FindUsbModelByIds(int vid, int pid, std::span<const UsbModelRow> table)
{
    for (const UsbModelRow& row : table) {
        if (HexValue(row.vendorId) == vid && HexValue(row.productId) == pid)
            return &row;
    }
    return nullptr;
}

int DecimalValue(std::u16string_view text)
{
    int value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9' || value > 100000000)
            break;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace portlinq
