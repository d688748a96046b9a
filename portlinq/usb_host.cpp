/*
 * Turns a printer's USB ids, bus and port chain into the device path and location path texts, and
 * reads a device path back into those parts. It also unpacks a device ID reply and picks single
 * fields out of its text. The functions share no state; malformed input gives an empty optional or
 * an empty string.
 */
#include "portlinq/usb_host.h"

#include <algorithm>
#include <cstdio>

namespace portlinq {
namespace {

// Widens char by char, which is right for the plain ASCII built in this file but would not decode
// UTF-8.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Reads a decimal number of at most `limit` at `pos`; advances `pos`.
std::optional<unsigned> ReadDecimal(std::u16string_view text, size_t& pos, unsigned limit)
{
    unsigned value = 0;
    const size_t start = pos;
    // Stops after four digits, so the value stays at 9999 or below and cannot overflow. A fifth
    // digit is left at `pos`, where the caller expects a separator and refuses the text.
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && pos - start < 4)
        value = value * 10 + static_cast<unsigned>(text[pos++] - u'0');
    if (pos == start || value > limit)
        return std::nullopt;
    return value;
}

// Takes upper-case digits alone, the form that DevicePathOf prints.
std::optional<uint16_t> ReadHex4(std::u16string_view text, size_t pos)
{
    if (pos + 4 > text.size())
        return std::nullopt;
    unsigned value = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        const char16_t c = text[i];
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = static_cast<unsigned>(c - u'0');
        else if (c >= u'A' && c <= u'F')
            digit = static_cast<unsigned>(c - u'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<uint16_t>(value);
}

} // namespace

// Ids 1234 and ABCD on bus 1, ports 2 then 3, give "USB#VID_1234&PID_ABCD#1-2.3". Without ports
// the path ends in '-', which ParseDevicePath refuses.
std::u16string DevicePathOf(const UsbPrinterPort& printer)
{
    char text[64];
    std::snprintf(text, sizeof text, "USB#VID_%04X&PID_%04X#%u-", printer.vendorId, printer.productId,
        static_cast<unsigned>(printer.bus));
    std::string path = text;
    for (size_t i = 0; i < printer.ports.size(); ++i)
        path += (i ? "." : "") + std::to_string(printer.ports[i]);
    return Widen(path);
}

std::optional<UsbPrinterPort> ParseDevicePath(std::u16string_view path)
{
    constexpr std::u16string_view head = u"USB#VID_";
    constexpr size_t pidAt = 8 + 4; // "&PID_" follows the vendor id
    // The '&' sits at 12, the product id at 17, the '#' at 21 and the bus at 22. The size test
    // comes first, so the fixed positions after it can be read.
    if (path.size() < pidAt + 10 || path.substr(0, head.size()) != head || path.substr(pidAt, 5) != u"&PID_"
        || path[pidAt + 9] != u'#')
        return std::nullopt;
    UsbPrinterPort printer;
    const auto vendor = ReadHex4(path, head.size());
    const auto product = ReadHex4(path, pidAt + 5);
    if (!vendor || !product)
        return std::nullopt;
    printer.vendorId = *vendor;
    printer.productId = *product;
    size_t pos = pidAt + 10;
    const auto bus = ReadDecimal(path, pos, 255);
    if (!bus || pos >= path.size() || path[pos++] != u'-')
        return std::nullopt;
    printer.bus = static_cast<uint8_t>(*bus);
    // Needs at least one port and a digit after each dot: "1-2.3" gives ports 2 and 3, while
    // "1-2." is refused.
    for (;;) {
        const auto port = ReadDecimal(path, pos, 255);
        if (!port)
            return std::nullopt;
        printer.ports.push_back(static_cast<uint8_t>(*port));
        if (pos == path.size())
            return printer;
        if (path[pos++] != u'.')
            return std::nullopt;
    }
}

std::u16string LocationPathOf(const UsbPrinterPort& printer)
{
    // Roots count from 0 and buses from 1, with bus 0 held at 0: bus 1 with ports 2 and 3 gives
    // "USBROOT(0)#USB(2)#USB(3)".
    std::string location = "USBROOT(" + std::to_string(printer.bus > 0 ? printer.bus - 1 : 0) + ")";
    for (uint8_t port : printer.ports)
        location += "#USB(" + std::to_string(port) + ")";
    return Widen(location);
}

std::string DeviceIdFromReply(const uint8_t* reply, size_t size)
{
    if (size < 2)
        return {};
    size_t length = static_cast<size_t>(reply[0]) << 8 | reply[1];
    // The length counts its own two bytes, high byte first. If that cannot fit, the bytes are read
    // the other way round: 0A 00 in a 10-byte reply is 2560, then 10, leaving 8 bytes of text.
    if (length < 2 || length > size)
        length = static_cast<size_t>(reply[1]) << 8 | reply[0];
    if (length < 2 || length > size)
        return {};
    std::string id(reinterpret_cast<const char*>(reply) + 2, length - 2);
    id.erase(std::find(id.begin(), id.end(), '\0'), id.end());
    return id;
}

std::string DeviceIdField(std::string_view deviceId, std::initializer_list<std::string_view> keys)
{
    // The order of the keys decides, not that of the text: with MDL before MODEL, "MODEL:A;MDL:B"
    // gives "B". A key found with an empty value ends the search too.
    for (std::string_view key : keys) {
        size_t start = 0;
        while (start < deviceId.size()) {
            size_t end = deviceId.find(';', start);
            if (end == std::string_view::npos)
                end = deviceId.size();
            const std::string_view pair = deviceId.substr(start, end - start);
            const size_t colon = pair.find(':');
            if (colon != std::string_view::npos) {
                std::string_view name = pair.substr(0, colon);
                while (!name.empty() && name.front() == ' ')
                    name.remove_prefix(1);
                if (name == key)
                    return std::string(pair.substr(colon + 1));
            }
            start = end + 1;
        }
    }
    return {};
}

} // namespace portlinq
