/*
 * Opens and closes printer connections through the Portlinq entry points, picking the call by port
 * kind. Each open passes the same callback, and OpenPrinterPort then binds the returned handle to
 * the caller's subscription. A missing entry point, an empty USB path or an unknown kind gives -1.
 */
#include "printing/maintenance/printer_port.h"

#include "printing/job/portlinq_binding.h"

namespace pellanor {

namespace {

ConnectionHandle Open(const PrinterPort& port, void* user)
{
    const PortlinqEntryPoints& qvz = g_PortlinqEntryPoints;
    switch (port.kind) {
    case PORT_USB: {
        if (!qvz.QVZ_OpenUsb || port.devicePath.isEmpty())
            return -1;
        const std::u16string path = port.devicePath.toStdU16String();
        return qvz.QVZ_OpenUsb(path.c_str(), &PrinterReportCallback);
    }
    case PORT_NET: return qvz.QVZ_OpenNet ? qvz.QVZ_OpenNet(user, port.ip, port.tcpPort, &PrinterReportCallback) : -1;
    case PORT_SERIAL:
        return qvz.QVZ_OpenCom ? qvz.QVZ_OpenCom(user, port.comPort, port.baudRate, port.parity, &PrinterReportCallback)
                               : -1;
    default: return -1;
    }
}

} // namespace

ConnectionHandle OpenPrinterPort(const PrinterPort& port, const PrinterReportSubscription& reports)
{
    const ConnectionHandle handle = Open(port, reports.UserValue());
    reports.Bind(handle);
    return handle;
}

void ClosePrinterPort(const PrinterPort& port, ConnectionHandle handle)
{
    // A network connection is closed by its address and port; the handle just tells whether one
    // was opened.
    if (port.kind == PORT_NET && handle >= 0 && g_PortlinqEntryPoints.QVZ_CloseNet)
        g_PortlinqEntryPoints.QVZ_CloseNet(port.ip, port.tcpPort);
}

} // namespace pellanor
