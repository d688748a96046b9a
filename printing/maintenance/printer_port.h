#pragma once
// How a maintenance window reaches its printer: the choice of its three port
// pages, and opening a connection from it.
#include "common/records/print_settings_block.h"
#include "printing/job/portlinq_types.h"

#include <QString>

#include <cstdint>

namespace pellanor {

struct PrinterPort {
    int kind = PORT_USB; // PortKind: the selected tab
    QString devicePath; // USB
    uint32_t ip = 0; // network, first octet in the high byte
    int tcpPort = 0;
    int comPort = 0; // serial, COM1 = 1
    int baudRate = 0;
    char16_t parity = 0;
};

// Opens a connection to port with callback through the bound Portlinq; -1
// when it cannot be opened or Portlinq is missing. Opening a USB printer or
// serial line that is open already gives its connection; every network open
// is a new connection.
ConnectionHandle OpenPrinterPort(const PrinterPort& port, ConnectionCallback callback);

// Ends a network connection this window opened (others stay as they are).
void ClosePrinterPort(const PrinterPort& port, ConnectionHandle handle);

} // namespace pellanor
