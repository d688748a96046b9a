/*
 * Lets the user pick a printer port and a template file and hands both to the download controller,
 * which does the sending. The port tabs start from a saved network address, and the controller's
 * progress signal drives the bar directly. The dialog itself keeps no transfer state; the path and
 * port are read at the moment Download is clicked.
 */
#include "print_dialogs/dlg_download_template.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"
#include "print_dialogs/maintenance_port_tabs.h"
#include "widgets/controls/property_host.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCloseTextId = 40053;

// Copies only the saved address and TCP port into the network record; the other records keep their
// defaults.
PortRecordSet TemplatePortRecords()
{
    pellanor::PrinterPort saved;
    pellanor::LoadTemplateNetAddress(saved);
    PortRecordSet records;
    records.net.ip = saved.ip;
    records.net.port = saved.tcpPort;
    return records;
}

} // namespace

// The controller is constructed before the body runs, so none of the widgets exist yet when it
// receives this dialog.
CDlgDownloadTemplate::CDlgDownloadTemplate(QWidget* parent) : QDialog(parent), m_controller(this)
{
    setObjectName(QStringLiteral("idd_472"));
    setWindowTitle(Lang_Text(pellanor::kTextDownloadTitle));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new CMaintenancePortTabs(TemplatePortRecords(), this);
    layout->addWidget(m_tabs);

    auto* fileRow = new QGridLayout;
    fileRow->addWidget(new QLabel(Lang_Text(pellanor::kTextFileToDownload), this), 0, 0);
    m_path = WithId(new QLineEdit(this), 1024);
    m_path->setMinimumWidth(260);
    fileRow->addWidget(m_path, 0, 1);
    auto* browse = WithId(new QPushButton(Lang_Text(pellanor::kTextBrowse), this), 1157);
    fileRow->addWidget(browse, 0, 2);
    layout->addLayout(fileRow);

    m_progress = WithId(new QProgressBar(this), 1211);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_download = WithId(new QPushButton(Lang_Text(pellanor::kTextDownload), this), 1212);
    m_close = WithId(new QPushButton(Lang_Text(kCloseTextId), this), 2);
    // Push buttons in a dialog are auto-default; Close opts out so that Enter is not taken as a
    // press of it.
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_download);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CDlgDownloadTemplate::OnBrowse);
    connect(m_download, &QPushButton::clicked, this, &CDlgDownloadTemplate::OnDownload);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_controller, &pellanor::TemplateDownloadController::ProgressChanged, m_progress, &QProgressBar::setValue);
}

void CDlgDownloadTemplate::OnBrowse()
{
    const QString chosen = pellanor::Prompts().ChooseOpenFile(
        QString(), QFileInfo(m_path->text()).absolutePath(), Lang_Text(pellanor::kTextTemplateFilter));
    // An empty answer means no file was chosen, and the path already entered is kept.
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

// Passes the path as it stands in the field, typed or browsed, without checking it here.
void CDlgDownloadTemplate::OnDownload()
{
    m_controller.Download(m_path->text(), m_tabs->Port());
}

namespace pellanor {

// The dialog lives on the stack and exec returns once it is closed, so its controller ends with
// it.
void RunDownloadTemplateDialog(QWidget* parent)
{
    CDlgDownloadTemplate dialog(parent);
    dialog.exec();
}

} // namespace pellanor
