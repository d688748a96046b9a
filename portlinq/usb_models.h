// The built-in table of the label printer models Portlinq recognises on USB,
// and the matching of a device path against it.
#ifndef PORTLINQ_USB_MODELS_H
#define PORTLINQ_USB_MODELS_H

#include <span>
#include <string_view>

namespace portlinq {

// One model: ids as four hexadecimal digits, the numbers as decimal text.
struct UsbModelRow {
    std::u16string_view vendorId;
    std::u16string_view productId;
    std::u16string_view model;
    std::u16string_view manufacturer;
    std::u16string_view dpi;
    std::u16string_view printWidth; // millimetres
    std::u16string_view modelValue;
};

std::span<const UsbModelRow> UsbModelTable();

// The first row whose vendor id and product id texts both occur in the
// upper-cased device path (anywhere in it), or null.
const UsbModelRow* MatchUsbModel(std::u16string_view upperPath, std::span<const UsbModelRow> table);

// The first row whose ids, read as hexadecimal numbers, are vid and pid.
const UsbModelRow* FindUsbModelByIds(int vid, int pid, std::span<const UsbModelRow> table);

// A row's decimal text as a number (0 when it holds none).
int DecimalValue(std::u16string_view text);

} // namespace portlinq

#endif
