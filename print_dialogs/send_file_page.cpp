/*
 * Builds the page and carries every send, from the button or the repeat timer, along one path:
 * SendFile pauses the repeat, SendFileOnce reads the file and hands the bytes to the parallel port
 * device or to a printer connection. Connect opens that connection on the first send that needs it
 * and keeps it for later ones until the destination changes, a send fails or the link is reported
 * lost. A negative m_connection means there is none. Failures stop the repeat before their closing
 * message, so an unattended page does not stack up message boxes. Init fills in the destination
 * and belongs before the first send.
 */
#include "print_dialogs/send_file_page.h"

#include "config/config_store.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/usb_printers.h"
#include "printing/maintenance/maintenance_texts.h"
#include "print_dialogs/page_widgets.h"
#include "print_dialogs/port_pages.h"
#include "print_dialogs/printing_texts.h"
#include "widgets/controls/property_host.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QTimer>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellanor;

namespace {

// The text takes the device name as its argument.
constexpr int kLptOpenFailedTextId = 91200;
// The network port page's captions.
constexpr int kTextIpAddressCaption = 10168;
constexpr int kTextPortCaption = 10169;

// Loops because write may take fewer bytes than offered: if 4096 of 10000 go out, the next round
// offers the remaining 5904. The descriptor must be in blocking mode, since a full non-blocking
// one would count as a failure. Empty input succeeds without a write.
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too; otherwise the loop could spin without progress.
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

// The widgets are children of the page, so Qt deletes them with it. Signals are connected last,
// once every member the slots use has been set.
CDlgChildPrintSendfile::CDlgChildPrintSendfile(QWidget* parent)
    : QWidget(parent), m_reports([this](const ConnectionReport& report) { OnReport(report); })
{
    setObjectName(QStringLiteral("idd_404"));
    auto* grid = new QGridLayout(this);
    m_browse = WithId(new QPushButton(Lang_Text(kTextChooseFile), this), 1157);
    m_pathField = WithId(new QLineEdit(this), 1270);
    // Read-only, so the text shown changes only through SetFilePath and stays equal to m_path.
    m_pathField->setReadOnly(true);
    m_send = WithId(new QPushButton(Lang_Text(kTextSendFile), this), 1269);
    grid->addWidget(m_browse, 0, 0);
    grid->addWidget(m_pathField, 0, 1, 1, 3);
    grid->addWidget(m_send, 0, 4);

    m_usb = WithId(new QRadioButton(QStringLiteral("USB"), this), 1016);
    m_lpt = WithId(new QRadioButton(QStringLiteral("LPT1"), this), 1017);
    m_net = WithId(new QRadioButton(Lang_Text(kTextNetwork), this), 1018);
    auto* ways = new QButtonGroup(this);
    auto* wayRow = new QHBoxLayout;
    // The group makes the three choices exclusive and lets one signal serve them all.
    for (QRadioButton* way : { m_usb, m_lpt, m_net }) {
        ways->addButton(way);
        wayRow->addWidget(way);
    }
    wayRow->addStretch(1);
    grid->addLayout(wayRow, 1, 0, 1, 5);
    m_address = NewIpv4Field(this, 1274);
    m_port = WithId(new QLineEdit(this), 1275);
    m_port->setMaxLength(20);
    m_addressCaption = IdLabel(this, 1276, kTextIpAddressCaption);
    m_portCaption = IdLabel(this, 1277, kTextPortCaption);
    m_addressCaption->setBuddy(m_address);
    m_portCaption->setBuddy(m_port);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(m_addressCaption);
    addressRow->addWidget(m_address, 1);
    addressRow->addWidget(m_portCaption);
    addressRow->addWidget(m_port);
    grid->addLayout(addressRow, 2, 0, 1, 4);

    m_timed = WithId(new QCheckBox(Lang_Text(kTextTimedSend), this), 1037);
    m_interval = WithId(new QLineEdit(this), 1272);
    m_interval->setMaximumWidth(80);
    auto* timedRow = new QHBoxLayout;
    timedRow->addWidget(m_timed);
    timedRow->addWidget(new QLabel(Lang_Text(kTextEvery), this));
    timedRow->addWidget(m_interval);
    timedRow->addWidget(new QLabel(Lang_Text(kTextSecondsPerSend), this));
    timedRow->addStretch(1);
    grid->addLayout(timedRow, 3, 0, 1, 5);
    m_variable = WithId(new QLineEdit(this), 1271);
    grid->addWidget(new QLabel(Lang_Text(kTextVariable), this), 4, 0);
    grid->addWidget(m_variable, 4, 1, 1, 3);
    m_status = WithId(new QLabel(this), 1278);
    grid->addWidget(m_status, 5, 0, 1, 5);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { SendFile(); });
    connect(m_browse, &QPushButton::clicked, this, &CDlgChildPrintSendfile::OnBrowse);
    connect(m_send, &QPushButton::clicked, this, [this] { SendFile(); });
    // Fires for the button switched off as well as the one switched on; the slot reads the buttons
    // afresh, so the extra call does no harm.
    connect(ways, &QButtonGroup::buttonToggled, this, &CDlgChildPrintSendfile::OnWayChosen);
    connect(m_timed, &QCheckBox::toggled, this, &CDlgChildPrintSendfile::OnTimedSend);
    // textChanged also fires for setText, so the values Init writes pass through these two
    // handlers as well as typed ones. Nothing reconnects here; Connect compares the new values on
    // the next send.
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString& text) { ParseIpv4Field(text, &m_ip); });
    connect(m_port, &QLineEdit::textChanged, this, [this](const QString& text) { m_tcpPort = PortFieldValue(text); });
}

CDlgChildPrintSendfile::~CDlgChildPrintSendfile()
{
    // Done in the destructor body, while m_reports still exists; members are destroyed after it.
    CloseConnection();
}

void CDlgChildPrintSendfile::Init(std::uint32_t ip, int tcpPort)
{
    m_usb->setChecked(true);
    m_ip = ip != 0 ? ip : Cfg_GetNetIP();
    // A negative port also gives the default.
    m_tcpPort = tcpPort > 0 ? tcpPort : kDefaultTcpPort;
    m_address->setText(Ipv4Text(m_ip));
    m_port->setText(QString::number(m_tcpPort));
    // setChecked emits nothing when USB was already chosen, so the fields' visibility is set here
    // in either case.
    OnWayChosen();
}

// The file is not opened here; a bad path shows up only when sending.
void CDlgChildPrintSendfile::SetFilePath(const QString& path)
{
    m_path = path;
    m_pathField->setText(path);
}

// USB is the answer when neither other button is checked, which includes the time before Init.
CDlgChildPrintSendfile::Way CDlgChildPrintSendfile::ChosenWay() const
{
    return m_net->isChecked() ? Way::Net : m_lpt->isChecked() ? Way::Lpt : Way::Usb;
}

void CDlgChildPrintSendfile::OnWayChosen()
{
    const bool net = ChosenWay() == Way::Net;
    // The casts give the list one element type, as labels and line edits differ. Hidden fields
    // keep their text, so the address is still there when the network is chosen again.
    for (QWidget* control : { static_cast<QWidget*>(m_addressCaption), static_cast<QWidget*>(m_address),
             static_cast<QWidget*>(m_portCaption), static_cast<QWidget*>(m_port) })
        control->setVisible(net);
}

void CDlgChildPrintSendfile::OnBrowse()
{
    // An empty result leaves the earlier choice in place.
    const QString path = Prompts().ChooseOpenFile(m_browse->text(), QString(), QString());
    if (!path.isEmpty())
        SetFilePath(path);
}

// Ticking the box only starts the timer, so the first send comes one full interval later. The
// interval is read only here; a later edit takes effect when the box is ticked again.
void CDlgChildPrintSendfile::OnTimedSend(bool checked)
{
    if (!checked) {
        m_timer->stop();
        return;
    }
    bool ok = false;
    // toInt clears ok for empty text, for anything but a whole number and for a value beyond int.
    const int seconds = m_interval->text().trimmed().toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMaxInterval) {
        Prompts().ShowMessage(Lang_Text(kTextBadInterval));
        // Without the blocker, unticking would call this slot again.
        const QSignalBlocker block(m_timed);
        m_timed->setChecked(false);
        return;
    }
    // Seconds to milliseconds: 5 gives 5000, and the largest interval gives 10,000,000, well
    // within int.
    m_timer->start(seconds * 1000);
}

// Unticks the box with its signal blocked, so OnTimedSend does not run and the timer has to be
// stopped here directly.
void CDlgChildPrintSendfile::StopRepeating()
{
    m_timer->stop();
    const QSignalBlocker block(m_timed);
    m_timed->setChecked(false);
}

bool CDlgChildPrintSendfile::SendFile()
{
    // The repeat waits while a send runs: a message it shows would otherwise
    // see the next sends start under it, each with a message of its own.
    const bool repeating = m_timer->isActive();
    m_timer->stop();
    // Keeps an earlier success from standing beside a failure.
    m_status->clear();
    const bool sent = SendFileOnce();
    // Said on the page, not in a message box, so a timed send can say it too.
    if (sent)
        m_status->setText(Lang_Text(kTextFileSent).arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    // start() without an argument reuses the interval set by OnTimedSend and counts from the end
    // of the send: with 5 seconds set, a send taking 2 starts 7 seconds after the one before.
    // After a failure the repeat stays off.
    if (sent && repeating)
        m_timer->start();
    return sent;
}

bool CDlgChildPrintSendfile::SendFileOnce()
{
    QFile file(m_path);
    // A file is sent in one piece, whose size the library takes as an int.
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() >= std::numeric_limits<int>::max()) {
        // The tests run in order, so an empty path is never opened and the size is asked only of
        // an open file.
        StopRepeating();
        Prompts().ShowMessage(Lang_Text(kTextFileOpenError));
        return false;
    }
    // The file as it is now, every time.
    const QByteArray bytes = file.readAll();
    file.close();
    // This way needs no printer connection; one already open is left as it is.
    if (ChosenWay() == Way::Lpt)
        return SendToParallelPort(bytes);

    if (Connect() != 0) {
        StopRepeating();
        Prompts().ShowMessage(Lang_Text(kTextConnectionFailed));
        return false;
    }
    const auto send = g_PortlinqEntryPoints.QVZ_SendBuffer;
    // A missing library function is treated like a failed send, and a negative result means
    // failure. The cast to int relies on the size check above.
    if (!send || send(m_connection, m_reports.Tag(), bytes.constData(), static_cast<int>(bytes.size())) < 0) {
        // Dropped so that the next send opens a new connection instead of reusing the one that
        // failed.
        CloseConnection();
        StopRepeating();
        Prompts().ShowMessage(Lang_Text(kTextConnectionFailed));
        return false;
    }
    return true;
}

// Returns 1 for no USB printer, 2 for more than one, 3 when opening failed and 4 when a library
// function is missing.
int CDlgChildPrintSendfile::Connect()
{
    const Way way = ChosenWay();
    if (m_connection >= 0) {
        // The connection stays while it goes where the page sends now.
        if (way == m_connectedWay && (way != Way::Net || (m_ip == m_connectedIp && m_tcpPort == m_connectedPort)))
            return 0;
        // Reached when the way changed or, for the network, the address or port: going from port
        // 9100 to 9101 closes the old connection first.
        CloseConnection();
    }
    const PortlinqEntryPoints& portlinq = g_PortlinqEntryPoints;
    if (!portlinq.QVZ_OpenUsbEx || !portlinq.QVZ_OpenNet || !portlinq.QVZ_SendCmd)
        return 4;
    PrinterPort port;
    if (way == Way::Usb) {
        if (g_UsbPrinters.GetSize() == 0) {
            Prompts().ShowMessage(Lang_Text(kTextConnectPrinter));
            return 1;
        }
        // The page offers no choice among USB printers, so it refuses to pick one.
        if (g_UsbPrinters.GetSize() > 1) {
            Prompts().ShowMessage(Lang_Text(kTextOnlyOnePrinter));
            return 2;
        }
        port.kind = PORT_USB;
        port.devicePath = ConnectedUsbPrinters().front().devicePath;
    } else {
        port.kind = PORT_NET;
        port.ip = m_ip;
        port.tcpPort = m_tcpPort;
    }
    // The printer's connection, shared with any window that uses it too (a
    // print job); a failure to connect to a network printer is shown.
    const ConnectionHandle handle = m_reports.Open(port);
    if (handle < 0) {
        if (way == Way::Usb)
            Prompts().ShowMessage(Lang_Text(kTextCheckUsbCable));
        return 3;
    }
    // Sent once per opened connection, ahead of any file bytes, with no data of its own.
    portlinq.QVZ_SendCmd(handle, m_reports.Tag(), way == Way::Usb ? CMD_INTERFACE_USB : CMD_INTERFACE_NET, "", 0);
    // Recorded only after opening succeeded, so a failed attempt leaves m_connection at -1. The
    // address is kept for USB too, but is compared only for the network.
    m_connection = handle;
    m_connectedWay = way;
    m_connectedIp = m_ip;
    m_connectedPort = m_tcpPort;
    return 0;
}

void CDlgChildPrintSendfile::CloseConnection()
{
    // Closed only when no other window uses it.
    if (m_connection >= 0)
        m_reports.Leave(m_connection);
    // Makes a second call do nothing.
    m_connection = -1;
}

// Reports about other handles or with other codes change nothing here.
void CDlgChildPrintSendfile::OnReport(const ConnectionReport& report)
{
    // The page sends without waiting for answers; it only notices that its
    // printer went away, and connects anew on the next send.
    if (report.handle == m_connection && report.codeAndLength == LINK_LOST_REPORT)
        m_connection = -1;
}

bool CDlgChildPrintSendfile::SendToParallelPort(const QByteArray& bytes)
{
    // An existing device only: never created. Opened without waiting (a pipe
    // without a reader fails at once), then written in blocking mode.
    const QString device = Cfg_GetParallelPort();
    // O_NOCTTY keeps a terminal device from becoming the program's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs it starts.
    const int fd = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A device or a pipe: the head of an ordinary file is never written over.
    struct stat status { };
    bool sent = fd >= 0 && ::fstat(fd, &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode));
    if (sent) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // True means the device took all the bytes, not that they were printed; after a failure
        // part of the file may already have gone out.
        sent = WriteAll(fd, bytes);
    }
    // Also closes a descriptor that opened but was of the wrong kind.
    if (fd >= 0)
        ::close(fd);
    if (!sent) {
        StopRepeating();
        Prompts().ShowMessage(Lang_Text(kLptOpenFailedTextId).arg(device));
    }
    return sent;
}
