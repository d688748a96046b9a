#pragma once
// CDlgDownloadTemplate: sends a print template (.frm) to a printer reached
// over USB, the network or a serial line; the bar moves while the printer
// has not answered.
#include "printing/maintenance/template_download.h"

#include <QDialog>

class CMaintenancePortTabs;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CDlgDownloadTemplate : public QDialog {
    Q_OBJECT
public:
    // The network page starts from the address of the last template download.
    explicit CDlgDownloadTemplate(QWidget* parent = nullptr);

    pellanor::TemplateDownloadController& Controller() { return m_controller; }
    CMaintenancePortTabs* PortTabs() const { return m_tabs; }
    QLineEdit* PathEdit() const { return m_path; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QPushButton* DownloadButton() const { return m_download; }
    QPushButton* CloseButton() const { return m_close; }

private:
    void OnBrowse();
    void OnDownload();

    pellanor::TemplateDownloadController m_controller;
    CMaintenancePortTabs* m_tabs;
    QLineEdit* m_path;
    QProgressBar* m_progress;
    QPushButton* m_download;
    QPushButton* m_close;
};

namespace pellanor {
// The template download command: the dialog, modal over parent.
void RunDownloadTemplateDialog(QWidget* parent);
} // namespace pellanor
