// The table of the label printer models Portlinq recognises on USB (the
// program hands it over; it starts empty), the matching of a device path
// against it, and the values given to a printer that no row names.
#ifndef PORTLINQ_USB_MODELS_H
#define PORTLINQ_USB_MODELS_H

#include <span>
#include <string>
#include <string_view>

namespace portlinq {

// One model: ids as four hexadecimal digits (either case), the numbers as
// decimal text.
struct UsbModelRow {
    std::u16string vendorId;
    std::u16string productId;
    std::u16string model;
    std::u16string manufacturer;
    std::u16string dpi;
    std::u16string printWidth; // millimetres
    std::u16string modelValue;
};

// A printer-class device that no row names is taken for a 203-dpi printer
// with the table's usual values for one.
inline constexpr int kUnknownPrinterDpi = 203;
inline constexpr int kUnknownPrinterWidth = 104;
inline constexpr int kUnknownPrinterModelValue = 290;

// The first row whose ids, read as hexadecimal numbers, are vid and pid, or
// null. A row whose ids are not four hexadecimal digits each names no device.
const UsbModelRow* FindUsbModelByIds(int vid, int pid, std::span<const UsbModelRow> table);

// A row's decimal text as a number (0 when it holds none).
int DecimalValue(std::u16string_view text);

} // namespace portlinq

#endif
