#pragma once
// CDlgPrinterAppUpdate: replaces a printer's firmware from a local upgrade
// file (.qvz) or from the maker's download server, over USB, the network or
// a serial line. The status line follows the steps; the upgrade button is
// disabled while an upgrade runs. The network page starts at the address
// last printed to; the online way is chosen only when a download server is
// set.
#include "printing/maintenance/firmware_upgrade.h"

#include <QDialog>

class CMaintenancePortTabs;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CDlgPrinterAppUpdate : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPrinterAppUpdate(QWidget* parent = nullptr);

    // Its password prompt runs CDlgUpdatePassword; tests may put another.
    pellanor::FirmwareUpgradeController& Controller() { return m_controller; }
    CMaintenancePortTabs* PortTabs() const { return m_tabs; }
    QLineEdit* PathEdit() const { return m_path; }
    QPushButton* UpgradeButton() const { return m_upgrade; }
    QPushButton* CloseButton() const { return m_close; }
    QRadioButton* LocalChoice() const { return m_local; }
    QRadioButton* OnlineChoice() const { return m_online; }
    QLabel* StatusLine() const { return m_status; }

private:
    void OnBrowse();
    void OnUpgrade();

    pellanor::FirmwareUpgradeController m_controller;
    CMaintenancePortTabs* m_tabs;
    QLineEdit* m_path;
    QPushButton* m_upgrade;
    QPushButton* m_close;
    QRadioButton* m_local;
    QRadioButton* m_online;
    QLabel* m_status;
    QProgressBar* m_progress;
};

namespace pellanor {
// The printer upgrade command: the dialog, modal over parent.
void RunPrinterUpgradeDialog(QWidget* parent);
} // namespace pellanor
