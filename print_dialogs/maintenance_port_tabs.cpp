/*
 * Gives three port pages one shared copy of the records and, on request, flattens that copy into a
 * single PrinterPort, with no separate step to collect the pages' values.
 */
#include "print_dialogs/maintenance_port_tabs.h"

#include "platform/vocabra/vocabra.h"
#include "widgets/controls/property_host.h"

CMaintenancePortTabs::CMaintenancePortTabs(const PortRecordSet& records, QWidget* parent)
    : QTabWidget(parent),
      m_records(records),
      m_usb(new CDlgChildUsbPrint(this)),
      m_net(new CDlgChildNetPrint(this)),
      m_com(new CDlgChildComPrint(this))
{
    WithId(this, 1213);
    m_usb->SetHost(&m_records);
    m_net->SetHost(&m_records);
    m_com->SetHost(&m_records);
    m_usb->Init();
    m_net->Init();
    m_com->Init();
    addTab(m_usb, Lang_Text(10158));
    addTab(m_net, Lang_Text(10159));
    addTab(m_com, Lang_Text(10160));
    setCurrentIndex(pellanor::PORT_USB);
}

pellanor::PrinterPort CMaintenancePortTabs::Port() const
{
    pellanor::PrinterPort port;
    // The tab index is the kind, so the addTab order must match the port kind numbers. The fields
    // below are filled for every kind, whichever tab is open.
    port.kind = currentIndex();
    port.devicePath = m_records.usbDevicePath;
    port.ip = m_records.net.ip;
    port.tcpPort = m_records.net.port;
    port.comPort = m_records.serial.port;
    port.baudRate = m_records.serial.baud;
    port.parity = m_records.serial.parity;
    return port;
}
