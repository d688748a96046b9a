// The USB host on libusb-1.0: printers are the devices with a printer-class
// interface (class 7) with a bulk OUT endpoint, talked to through it and,
// on a bidirectional interface, its bulk IN endpoint, as Linux printing
// systems do. Listing reads cached descriptors only and opens no device; a
// device's names come from sysfs where it has them.
#ifndef PORTLINQ_LIBUSB_HOST_H
#define PORTLINQ_LIBUSB_HOST_H

#include "portlinq/usb_host.h"

#include <memory>

namespace portlinq {

// The libusb context is made on the first listing or opening, once per
// process, and kept for the life of the process.
std::shared_ptr<UsbHost> MakeLibusbHost();

} // namespace portlinq

#endif
