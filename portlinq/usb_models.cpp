#include "portlinq/usb_models.h"

#include <array>
#include <string>

namespace portlinq {
namespace {

// Our printers' rows. The ids are those the printers report on the bus.
constexpr std::array<UsbModelRow, 29> kUsbModelTable
    = { { { u"F0E1", u"1001", u"GL-201", u"Gorvath", u"200", u"104", u"290" },
        { u"F0E1", u"1002", u"GL-202T", u"Gorvath", u"203", u"104", u"290" },
        { u"F0E1", u"1003", u"GL-303", u"Gorvath", u"300", u"105", u"290" },
        { u"F0E1", u"1004", u"GL-604", u"Gorvath", u"600", u"110", u"290" },
        { u"F0E1", u"1005", u"GL-205", u"Gorvath", u"200", u"104", u"290" },
        { u"F0E1", u"1006", u"GL-206T", u"Gorvath", u"203", u"104", u"290" },
        { u"F0E1", u"1007", u"GL-307", u"Gorvath", u"300", u"105", u"290" },
        { u"F0E1", u"1008", u"GL-608", u"Gorvath", u"600", u"110", u"290" },
        { u"F0E1", u"1009", u"GL-209", u"Gorvath", u"200", u"104", u"290" },
        { u"F0E1", u"100A", u"GL-210T", u"Gorvath", u"203", u"104", u"290" },
        { u"F0E1", u"100B", u"GL-311", u"Gorvath", u"300", u"105", u"290" },
        { u"F0E1", u"100C", u"GL-612", u"Gorvath", u"600", u"110", u"290" },
        { u"F0E1", u"100D", u"GL-213", u"Gorvath", u"200", u"104", u"290" },
        { u"F0E1", u"100E", u"GL-214T", u"Gorvath", u"203", u"104", u"290" },
        { u"F0E1", u"100F", u"GL-315", u"Gorvath", u"300", u"105", u"290" },
        { u"F0E1", u"1010", u"GL-616", u"Gorvath", u"600", u"110", u"290" },
        { u"F0E2", u"1101", u"GT-201", u"Gorvath", u"200", u"104", u"290" },
        { u"F0E2", u"1102", u"GT-202T", u"Gorvath", u"203", u"104", u"290" },
        { u"F0E2", u"1103", u"GT-303", u"Gorvath", u"300", u"105", u"290" },
        { u"F0E2", u"1104", u"GT-604", u"Gorvath", u"600", u"110", u"290" },
        { u"F0E2", u"1105", u"GT-205", u"Gorvath", u"200", u"104", u"290" },
        { u"F0E2", u"1106", u"GT-206T", u"Gorvath", u"203", u"104", u"290" },
        { u"F0E2", u"1107", u"GT-307", u"Gorvath", u"300", u"105", u"290" },
        { u"F0E2", u"1108", u"GT-608", u"Gorvath", u"600", u"110", u"290" },
        { u"F0E2", u"1109", u"GT-209", u"Gorvath", u"200", u"104", u"290" },
        { u"F0E2", u"110A", u"GT-210T", u"Gorvath", u"203", u"104", u"290" },
        { u"F0E2", u"110B", u"GT-311", u"Gorvath", u"300", u"105", u"290" },
        { u"F0E2", u"110C", u"GT-612", u"Gorvath", u"600", u"110", u"290" },
        { u"F0E2", u"110D", u"GT-213", u"Gorvath", u"200", u"104", u"290" } } };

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

std::span<const UsbModelRow> UsbModelTable()
{
    return kUsbModelTable;
}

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
