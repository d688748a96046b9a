#pragma once
// The tab control of the maintenance dialogs (template download, firmware
// upgrade): the USB, network and serial pages over records of the dialog's
// own, the USB page shown first. The selected tab is the port kind.
#include "printing/job/report_router.h"
#include "print_dialogs/port_pages.h"

#include <QTabWidget>

class CMaintenancePortTabs : public QTabWidget {
    Q_OBJECT
public:
    // The pages load from records, which the caller may set up first.
    explicit CMaintenancePortTabs(const PortRecordSet& records, QWidget* parent = nullptr);

    // Where the pages point now, of the selected kind.
    pellanor::PrinterPort Port() const;
    const PortRecordSet& Records() const { return m_records; }

    CDlgChildUsbPrint* UsbPage() const { return m_usb; }
    CDlgChildNetPrint* NetPage() const { return m_net; }
    CDlgChildComPrint* ComPage() const { return m_com; }

private:
    PortRecordSet m_records;
    CDlgChildUsbPrint* m_usb;
    CDlgChildNetPrint* m_net;
    CDlgChildComPrint* m_com;
};
