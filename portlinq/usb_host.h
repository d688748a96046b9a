// The narrow seam between Portlinq and the USB bus: list the devices present
// and tell which have a printer-class interface, read a device's names and a
// printer's IEEE 1284 device ID, open a printer's bulk endpoints as a byte
// channel. The libusb back end (libusb_host.h) serves
// the program; tests put a fake host in its place.
//
// A printer is named by its device path, "USB#VID_vvvv&PID_pppp#<bus>-<port
// chain>" in upper case (for example "USB#VID_1A2B&PID_0C3D#1-4.2"): stable
// while the printer stays plugged into the same port.
#ifndef PORTLINQ_USB_HOST_H
#define PORTLINQ_USB_HOST_H

#include "portlinq/byte_channel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace portlinq {

// Where a printer sits on the bus, and what it is.
struct UsbPrinterPort {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t bus = 0;
    std::vector<uint8_t> ports; // port numbers from the root hub down

    bool operator==(const UsbPrinterPort&) const = default;
};

// A device present on the bus.
struct UsbDevicePresent {
    UsbPrinterPort port;
    bool printerInterface = false; // it has an interface of the printer class (7)
};

// The names a device's own string descriptors give; empty where it gives none.
struct UsbDeviceNames {
    std::string manufacturer;
    std::string product;
};

class UsbHost {
public:
    virtual ~UsbHost() = default;

    // The devices present now; false when the bus cannot be listed.
    virtual bool ListDevices(std::vector<UsbDevicePresent>& devices) = 0;

    // The device's maker and product names.
    virtual UsbDeviceNames ReadNames(const UsbPrinterPort& device) = 0;

    // The printer's IEEE 1284 device ID ("MFG:...;MDL:...;"), empty when it
    // cannot be read.
    virtual std::string ReadDeviceId(const UsbPrinterPort& printer) = 0;

    // The printer's bulk endpoints as a byte channel: writes go out, reads
    // return what the printer sends; a read or write says Closed once the
    // printer is gone. Null when the printer cannot be opened.
    virtual std::unique_ptr<ByteChannel> Open(const UsbPrinterPort& printer) = 0;
};

std::u16string DevicePathOf(const UsbPrinterPort& printer);
// The printer a device path names; nothing for a text of another form.
std::optional<UsbPrinterPort> ParseDevicePath(std::u16string_view path);
// The printer's location in the form the location pieces are cut from:
// "USBROOT(<bus - 1>)#USB(<port>)#USB(<port>)...".
std::u16string LocationPathOf(const UsbPrinterPort& printer);

// The device ID carried by a GET_DEVICE_ID reply: a two-byte length that
// counts itself, then the text. The length is big-endian; some printers
// send it little-endian, which is taken when the big-endian reading does
// not fit the reply.
std::string DeviceIdFromReply(const uint8_t* reply, size_t size);
// The value of the first of `keys` present in a device ID ("MDL" or
// "MODEL"...), empty when none is.
std::string DeviceIdField(std::string_view deviceId, std::initializer_list<std::string_view> keys);

} // namespace portlinq

#endif
