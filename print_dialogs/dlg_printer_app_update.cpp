/*
 * Collects the port, the source (local file or download server) and the file path for a firmware
 * upgrade and starts the controller with them. The controller reports back by signals: its status
 * text goes to the label and its idle state switches the Upgrade button. When it needs a password
 * it calls the prompt installed by the constructor, which runs a nested dialog and returns whether
 * the password was accepted.
 */
#include "print_dialogs/dlg_printer_app_update.h"

#include "config/config_store.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/dlg_update_password.h"
#include "printing/maintenance/bounded_fetch.h"
#include "printing/maintenance/maintenance_texts.h"
#include "print_dialogs/maintenance_port_tabs.h"
#include "widgets/controls/property_host.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kCloseUpdateTextId = 40053;

// The network page starts at the address and port last printed to.
PortRecordSet LastUsedPortRecords()
{
    PortRecordSet records;
    records.net.ip = pellanor::Cfg_GetNetIP();
    records.net.port = pellanor::Cfg_GetNetPort();
    return records;
}

} // namespace

CDlgPrinterAppUpdate::CDlgPrinterAppUpdate(QWidget* parent) : QDialog(parent), m_controller(this)
{
    setObjectName(QStringLiteral("idd_473"));
    setWindowTitle(Lang_Text(pellanor::kTextUpgradeTitle));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new CMaintenancePortTabs(LastUsedPortRecords(), this);
    layout->addWidget(m_tabs);

    auto* way = new QGroupBox(Lang_Text(pellanor::kTextUpgradeMethod), this);
    auto* wayRow = new QHBoxLayout(way);
    // Both radio buttons have the group box as parent, which makes them exclusive: checking one
    // clears the other.
    m_local = WithId(new QRadioButton(Lang_Text(pellanor::kTextLocalUpgrade), way), 1016);
    m_online = WithId(new QRadioButton(Lang_Text(pellanor::kTextOnlineUpgrade), way), 1017);
    // Online only when there is a server to go to.
    const bool serverSet = !pellanor::DownloadServer::FromSettings().address.isEmpty();
    (serverSet ? m_online : m_local)->setChecked(true);
    wayRow->addWidget(m_local);
    wayRow->addWidget(m_online);
    wayRow->addStretch();
    layout->addWidget(way);

    auto* fileRow = new QHBoxLayout;
    m_path = WithId(new QLineEdit(this), 1215);
    m_path->setMinimumWidth(260);
    fileRow->addWidget(m_path);
    auto* browse = WithId(new QPushButton(Lang_Text(pellanor::kTextBrowse), this), 1157);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);

    m_status = WithId(new QLabel(this), 1216);
    m_status->setMinimumHeight(20);
    layout->addWidget(m_status);
    m_progress = WithId(new QProgressBar(this), 1211);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_upgrade = WithId(new QPushButton(Lang_Text(pellanor::kTextUpgrade), this), 1214);
    m_close = WithId(new QPushButton(Lang_Text(kCloseUpdateTextId), this), 2);
    // Keeps Enter from being taken as a press of Close, as dialog buttons are auto-default unless
    // told otherwise.
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CDlgPrinterAppUpdate::OnBrowse);
    connect(m_upgrade, &QPushButton::clicked, this, &CDlgPrinterAppUpdate::OnUpgrade);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_controller, &pellanor::FirmwareUpgradeController::StatusChanged, m_status, &QLabel::setText);
    // The signal's flag is used as the enabled state: false locks the button against a second
    // start, true frees it again.
    connect(&m_controller, &pellanor::FirmwareUpgradeController::IdleChanged, m_upgrade, &QPushButton::setEnabled);
    // The controller supplies the expected text and gets true only if the password dialog ended
    // with Accepted; Cancel and closing the window both give false.
    m_controller.SetPasswordPrompt([this](const QByteArray& expected) {
        // Asked from the download's answer: made on the heap, as this dialog
        // may close while it asks and take it along.
        const QPointer<CDlgUpdatePassword> password = new CDlgUpdatePassword(expected, this);
        // exec runs its own event loop, in which this dialog may be destroyed. The result is
        // therefore kept in a local, and nothing after this line may touch a member.
        const bool accepted = password->exec() == QDialog::Accepted;
        // If the parent has already destroyed the password dialog, the QPointer is null and the
        // delete does nothing; otherwise it is freed here rather than staying a child until this
        // dialog ends.
        delete password.data();
        return accepted;
    });
}

// Opens the chooser at the folder of the current path; cancelling returns an empty name and leaves
// the path alone.
void CDlgPrinterAppUpdate::OnBrowse()
{
    const QString chosen = pellanor::Prompts().ChooseOpenFile(
        QString(), QFileInfo(m_path->text()).absolutePath(), Lang_Text(pellanor::kTextUpgradeFilter));
    if (!chosen.isEmpty())
        m_path->setText(chosen);
}

// Source, path and port are read at the click, so later edits do not alter the arguments of this
// start. The path is passed with the online source as well.
void CDlgPrinterAppUpdate::OnUpgrade()
{
    using Source = pellanor::FirmwareUpgradeController::Source;
    m_controller.Start(m_online->isChecked() ? Source::Online : Source::Local, m_path->text(), m_tabs->Port());
}

namespace pellanor {

// Blocks in exec until the dialog closes; the controller is a member and is destroyed with it.
void RunPrinterUpgradeDialog(QWidget* parent)
{
    CDlgPrinterAppUpdate dialog(parent);
    dialog.exec();
}

} // namespace pellanor
