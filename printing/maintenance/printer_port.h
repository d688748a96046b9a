#pragma once
// How a maintenance window reaches its printer: the choice of its three port
// pages, and opening a connection from it.
#include "common/records/print_settings_block.h"
#include "printing/job/portlinq_types.h"
#include "printing/job/report_router.h"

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

// Opens a connection to port through the bound Portlinq and makes reports
// its client: from now on the connection's reports go to it. -1 when it
// cannot be opened or Portlinq is missing. Opening a USB printer or serial
// line that is open already gives its connection; every network open is a
// new connection.
ConnectionHandle OpenPrinterPort(const PrinterPort& port, const PrinterReportSubscription& reports);

// Ends a network connection this window opened (others stay as they are).
void ClosePrinterPort(const PrinterPort& port, ConnectionHandle handle);

} // namespace pellanor
