/*
 * Connects the USB, network and serial pages to the records of a PortRecordHost. The pages load
 * from the host in Init, except that the USB page ignores the stored path and chooses the first
 * connected printer. A change on the network or serial page reads the host's current record,
 * replaces one member and writes it back, so the other members survive. Signals raised while a
 * page fills its own controls are held off, by m_loading on those two pages and by a signal
 * blocker on the USB page. SetHost therefore belongs before Init.
 */
#include "print_dialogs/port_pages.h"

#include "common/text/wide_field.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/usb_printers.h"
#include "print_dialogs/page_widgets.h"
#include "widgets/controls/property_host.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace pellanor;

namespace {

constexpr int kPrinterCaptionTextId = 10161;
constexpr int kIpCaptionTextId = 10168;
constexpr int kPortCaptionTextId = 10169;
constexpr int kSerialCaptionTextId = 10170;
constexpr int kBaudCaptionTextId = 10171;
constexpr int kParityCaptionTextId = 10172;

// Item data roles of the USB list: each entry carries its printer.
constexpr int kDevicePathRole = Qt::UserRole;
constexpr int kModelValueRole = Qt::UserRole + 1;
constexpr int kModelRole = Qt::UserRole + 2;
constexpr int kUsbPartRole = Qt::UserRole + 3;

// Rebuilds the printer from the entry's four data roles so it can be compared with a fresh
// UsbPrinterChoice. All four values count, so the same model on another device path is a different
// printer.
UsbPrinterChoice ChoiceOfEntry(const QComboBox* list, int index)
{
    UsbPrinterChoice choice;
    choice.model = list->itemData(index, kModelRole).toString();
    choice.usbPart = list->itemData(index, kUsbPartRole).toString();
    choice.modelValue = list->itemData(index, kModelValueRole).toInt();
    choice.devicePath = list->itemData(index, kDevicePathRole).toString();
    return choice;
}

// Column 2 and row 3 take the spare space, which keeps the captions and fields together at the top
// left.
QGridLayout* PageGrid(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    return grid;
}

} // namespace

// ---- the print settings as a host

QString PrintSettingsPortHost::UsbDevicePath() const
{
    return m_settings ? ReadWideField(m_settings->usbDevicePath) : QString();
}

void PrintSettingsPortHost::SetUsbDevicePath(const QString& path)
{
    if (m_settings)
        WriteWideField(m_settings->usbDevicePath, path);
}

NetPortRecord PrintSettingsPortHost::NetRecord() const
{
    // Without settings the pages see the defaults of NetPortRecord, address 0 and port 0; the
    // setters then drop what they are given.
    return m_settings ? NetPortRecord { m_settings->ip, m_settings->tcpPort } : NetPortRecord {};
}

void PrintSettingsPortHost::SetNetRecord(const NetPortRecord& record)
{
    if (!m_settings)
        return;
    m_settings->ip = record.ip;
    m_settings->tcpPort = record.port;
}

SerialPortRecord PrintSettingsPortHost::SerialRecord() const
{
    if (!m_settings)
        return {};
    return { m_settings->comPort, m_settings->baudRate, m_settings->parity };
}

void PrintSettingsPortHost::SetSerialRecord(const SerialPortRecord& record)
{
    if (!m_settings)
        return;
    m_settings->comPort = record.port;
    m_settings->baudRate = record.baud;
    m_settings->parity = record.parity;
    // Zeroed with each parity written, so no older value stays in it.
    m_settings->parityPad = 0;
}

// ---- USB

QString UsbPrinterChoice::Text() const
{
    return model + QLatin1Char('-') + usbPart;
}

std::vector<UsbPrinterChoice> ConnectedUsbPrinters()
{
    std::vector<UsbPrinterChoice> choices;
    for (const UsbPrinterInfo& info : g_UsbPrinters.Entries()) {
        // The braces fill UsbPrinterChoice by position: model, usbPart, modelValue, devicePath.
        // Reordering that struct's members means reordering this list.
        choices.push_back({ ReadWideField(info.model), ReadWideField(info.usbPart), info.modelValue,
            ReadWideField(info.devicePath) });
    }
    return choices;
}

CDlgChildUsbPrint::CDlgChildUsbPrint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("idd_436"));
    auto* grid = PageGrid(this);
    m_printers = WithId(new QComboBox(this), 2030);
    m_printers->setMinimumWidth(220);
    grid->addWidget(IdLabel(this, 4206, kPrinterCaptionTextId), 0, 0);
    grid->addWidget(m_printers, 0, 1, 1, 2);
    // The timer is only prepared here; it starts in Init, once the list has been filled.
    m_timer = new QTimer(this);
    m_timer->setInterval(kSyncPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &CDlgChildUsbPrint::SyncPrinterList);
    connect(m_printers, &QComboBox::currentIndexChanged, this, &CDlgChildUsbPrint::OnPrinterChosen);
}

void CDlgChildUsbPrint::Init()
{
    SyncPrinterList();
    m_printers->setCurrentIndex(m_printers->count() > 0 ? 0 : -1);
    // Called directly because setCurrentIndex gives no signal when the index is already 0 or -1.
    // The host's path and m_modelValue are thus set in either case, replacing whatever path the
    // host held before.
    OnPrinterChosen();
    m_timer->start();
}

void CDlgChildUsbPrint::SyncPrinterList()
{
    const std::vector<UsbPrinterChoice> connected = ConnectedUsbPrinters();
    const int chosen = m_printers->currentIndex();
    // The chosen printer is copied before the list changes, because removing entries shifts or
    // drops the current index.
    const std::optional<UsbPrinterChoice> before
        = chosen >= 0 ? std::optional(ChoiceOfEntry(m_printers, chosen)) : std::nullopt;
    bool changed = false;
    {
        // Removing and adding entries is no choice of the user's.
        const QSignalBlocker block(m_printers);
        // Runs from the end so that a removal does not shift the entries still to be checked.
        for (int index = m_printers->count() - 1; index >= 0; --index) {
            if (std::find(connected.begin(), connected.end(), ChoiceOfEntry(m_printers, index)) == connected.end()) {
                m_printers->removeItem(index);
                changed = true;
            }
        }
        // New printers are appended, so the list can differ in order from g_UsbPrinters. Two equal
        // choices end up as one entry, since the second finds the first already listed.
        for (const UsbPrinterChoice& printer : connected) {
            bool listed = false;
            for (int index = 0; index < m_printers->count() && !listed; ++index)
                listed = ChoiceOfEntry(m_printers, index) == printer;
            if (listed)
                continue;
            m_printers->addItem(printer.Text());
            const int index = m_printers->count() - 1;
            m_printers->setItemData(index, printer.devicePath, kDevicePathRole);
            m_printers->setItemData(index, printer.modelValue, kModelValueRole);
            m_printers->setItemData(index, printer.model, kModelRole);
            m_printers->setItemData(index, printer.usbPart, kUsbPartRole);
            changed = true;
        }
        // Looks the former choice up again by value, as its index may have moved. With A, B, C
        // listed and C chosen, unplugging A leaves C chosen at index 1; unplugging C instead makes
        // A the choice.
        int keep = -1;
        for (int index = 0; before && index < m_printers->count() && keep < 0; ++index) {
            if (ChoiceOfEntry(m_printers, index) == *before)
                keep = index;
        }
        if (keep < 0 && m_printers->count() > 0)
            keep = 0;
        m_printers->setCurrentIndex(keep);
    }
    // The blocker kept the list's own signal back, so the handler is called here, and only when
    // the choice really became another one. When the last printer leaves, now is -1 while before
    // holds a printer, so the host's path is emptied.
    const int now = m_printers->currentIndex();
    const bool sameChoice = (now < 0 && !before) || (now >= 0 && before && ChoiceOfEntry(m_printers, now) == *before);
    if (changed && !sameChoice)
        OnPrinterChosen();
}

void CDlgChildUsbPrint::OnPrinterChosen()
{
    const int index = m_printers->currentIndex();
    // The values for "no printer" are set first and replaced only if an entry is chosen.
    m_modelValue = -1;
    QString path;
    if (index >= 0) {
        m_modelValue = m_printers->itemData(index, kModelValueRole).toInt();
        path = m_printers->itemData(index, kDevicePathRole).toString();
    }
    if (m_host)
        m_host->SetUsbDevicePath(path);
}

// ---- network

bool ParseIpv4Field(const QString& text, std::uint32_t* ip)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return false;
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
        const QString part = index < parts.size() ? parts[index].trimmed() : QString();
        int octet = 0;
        if (!part.isEmpty()) {
            bool ok = false;
            octet = part.toInt(&ok);
            // The test of the first character refuses signs, which toInt would accept, as in "+5".
            // The length test refuses padded numbers such as "0012".
            if (!ok || part.size() > 3 || octet < 0 || octet > 255 || !part.front().isDigit())
                return false;
        }
        value = (value << 8) | static_cast<std::uint32_t>(octet);
    }
    if (ip)
        *ip = value;
    return true;
}

QString Ipv4Text(std::uint32_t ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

QLineEdit* NewIpv4Field(QWidget* parent, int controlId)
{
    auto* field = WithId(new QLineEdit(parent), controlId);
    // Four numbers of 0 to 255 with dots between.
    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    // The pattern replaces both %1 marks, and the question mark after each lets a number be empty
    // while the user is typing. "10..3" passes, and ParseIpv4Field reads it as 10.0.3.0. The field
    // owns the validator.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^%1?(\\.%1?){0,3}$").arg(octet)), field));
    field->setMinimumWidth(150);
    return field;
}

int PortFieldValue(const QString& text)
{
    const QString head = text.left(20);
    qsizetype end = 0;
    // The second test limits isDigit to ASCII, since it also accepts digits of other scripts.
    // "9100abc" gives 9100, while " 9100" gives 0 because it starts with a space.
    while (end < head.size() && head[end].isDigit() && head[end].unicode() < 0x80)
        ++end;
    return end == 0 ? 0 : spin_text::ToInt(head.left(end));
}

CDlgChildNetPrint::CDlgChildNetPrint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("idd_437"));
    auto* grid = PageGrid(this);
    m_address = NewIpv4Field(this, 1160);
    m_port = WithId(new QLineEdit(this), 1161);
    // The same 20 characters that PortFieldValue reads.
    m_port->setMaxLength(20);
    m_port->setMinimumWidth(80);
    grid->addWidget(IdLabel(this, 1201, kIpCaptionTextId), 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(IdLabel(this, 1202, kPortCaptionTextId), 1, 0);
    grid->addWidget(m_port, 1, 1);
    connect(m_address, &QLineEdit::textChanged, this, &CDlgChildNetPrint::OnAddressChanged);
    connect(m_port, &QLineEdit::textChanged, this, &CDlgChildNetPrint::OnPortChanged);
}

void CDlgChildNetPrint::Init()
{
    if (!m_host)
        return;
    const NetPortRecord record = m_host->NetRecord();
    // setText raises textChanged, and the flag stops the handlers from writing the loaded values
    // back. Without it a stored port of -1 would be shown as "-1", read as 0 and saved as 0.
    m_loading = true;
    m_address->setText(Ipv4Text(record.ip));
    m_port->setText(QString::number(record.port));
    m_loading = false;
}

void CDlgChildNetPrint::OnAddressChanged(const QString& text)
{
    std::uint32_t ip = 0;
    // Text that does not parse leaves the last stored address in place. Partial addresses do
    // parse, so typing "10." already stores 10.0.0.0.
    if (m_loading || !m_host || !ParseIpv4Field(text, &ip))
        return;
    NetPortRecord record = m_host->NetRecord();
    record.ip = ip;
    m_host->SetNetRecord(record);
}

void CDlgChildNetPrint::OnPortChanged(const QString& text)
{
    if (m_loading || !m_host)
        return;
    NetPortRecord record = m_host->NetRecord();
    record.port = PortFieldValue(text);
    m_host->SetNetRecord(record);
}

// ---- serial

std::vector<int> ActiveSerialPorts()
{
    std::vector<int> ports;
    // The entry point is a pointer that may be unset; the list is then empty instead of a call
    // through null.
    if (!g_PortlinqEntryPoints.QVZ_FindActiveSerialPort)
        return ports;
    int* found = nullptr;
    const int count = g_PortlinqEntryPoints.QVZ_FindActiveSerialPort(&found);
    if (found && count > 0)
        ports.assign(found, found + count);
    // The array the library hands back is released here, after its numbers were copied. A null
    // pointer is fine for free.
    std::free(found);
    return ports;
}

QString SerialDeviceOfPort(int port)
{
    // The variable is asked first, so it also works for ports outside the ranges below. One that
    // is set but empty counts as not set. Without it, port 18 becomes /dev/ttyUSB1 and port 49
    // gives an empty text.
    const QByteArray chosen = qgetenv(QStringLiteral("PORTLINQ_COM%1").arg(port).toLatin1().constData());
    if (!chosen.isEmpty())
        return QString::fromLocal8Bit(chosen);
    if (port >= 1 && port <= 16)
        return QStringLiteral("/dev/ttyS%1").arg(port - 1);
    if (port >= 17 && port <= 32)
        return QStringLiteral("/dev/ttyUSB%1").arg(port - 17);
    if (port >= 33 && port <= 48)
        return QStringLiteral("/dev/ttyACM%1").arg(port - 33);
    return {};
}

bool SerialPortOfEntry(const QString& text, int* port)
{
    // Entries may carry a device name, as in "COM3 (/dev/ttyS2)", and ToInt then receives "3
    // (/dev/ttyS2)". On failure *port is not written.
    const QString entry = text.left(20);
    if (entry.size() <= 3 || !entry.startsWith(QStringLiteral("COM")))
        return false;
    *port = spin_text::ToInt(entry.mid(3));
    return true;
}

CDlgChildComPrint::CDlgChildComPrint(QWidget* parent) : QWidget(parent), m_lister(ActiveSerialPorts)
{
    setObjectName(QStringLiteral("idd_438"));
    auto* grid = PageGrid(this);
    m_ports = WithId(new QComboBox(this), 1030);
    m_bauds = WithId(new QComboBox(this), 1031);
    m_parities = WithId(new QComboBox(this), 1032);
    m_ports->setMinimumWidth(180);
    grid->addWidget(IdLabel(this, 1207, kSerialCaptionTextId), 0, 0);
    grid->addWidget(m_ports, 0, 1);
    grid->addWidget(IdLabel(this, 1208, kBaudCaptionTextId), 1, 0);
    grid->addWidget(m_bauds, 1, 1);
    grid->addWidget(IdLabel(this, 1209, kParityCaptionTextId), 2, 0);
    grid->addWidget(m_parities, 2, 1);
    connect(m_ports, &QComboBox::currentIndexChanged, this, &CDlgChildComPrint::OnPortChosen);
    connect(m_bauds, &QComboBox::currentIndexChanged, this, &CDlgChildComPrint::OnBaudChosen);
    connect(m_parities, &QComboBox::currentIndexChanged, this, &CDlgChildComPrint::OnParityChosen);
}

void CDlgChildComPrint::Init()
{
    // Without a host the defaults of SerialPortRecord are shown: port 1, 19200 and N.
    const SerialPortRecord record = m_host ? m_host->SerialRecord() : SerialPortRecord {};
    // Clearing the lists, adding a first entry and setting the index all raise
    // currentIndexChanged, which would overwrite the host's record before its values are shown.
    m_loading = true;
    m_ports->clear();
    m_bauds->clear();
    m_parities->clear();
    // An empty lister is treated as one that reports no ports, since calling it would throw.
    for (int port : m_lister ? m_lister() : std::vector<int> {}) {
        const QString device = SerialDeviceOfPort(port);
        QString text = QStringLiteral("COM%1").arg(port);
        if (!device.isEmpty())
            text += QStringLiteral(" (%1)").arg(device);
        // The number is stored as item data as well, so findData below finds the port whatever
        // device name the text carries. A port that is not listed gives index -1: nothing is shown
        // as chosen and the record keeps its value.
        m_ports->addItem(text, port);
    }
    for (int baud : kBaudRates)
        m_bauds->addItem(QString::number(baud), baud);
    for (char16_t letter : kParityLetters)
        m_parities->addItem(QString(QChar(letter)));
    // The record's choice is shown where the lists hold it.
    m_ports->setCurrentIndex(m_ports->findData(record.port));
    m_bauds->setCurrentIndex(m_bauds->findData(record.baud));
    m_parities->setCurrentIndex(m_parities->findText(QString(QChar(record.parity))));
    m_loading = false;
}

void CDlgChildComPrint::OnPortChosen(int index)
{
    int port = 0;
    if (m_loading || !m_host || index < 0 || !SerialPortOfEntry(m_ports->itemText(index), &port))
        return;
    SerialPortRecord record = m_host->SerialRecord();
    record.port = port;
    m_host->SetSerialRecord(record);
}

void CDlgChildComPrint::OnBaudChosen(int index)
{
    if (m_loading || !m_host || index < 0)
        return;
    SerialPortRecord record = m_host->SerialRecord();
    record.baud = spin_text::ToInt(m_bauds->itemText(index));
    m_host->SetSerialRecord(record);
}

void CDlgChildComPrint::OnParityChosen(int index)
{
    if (m_loading || !m_host)
        return;
    SerialPortRecord record = m_host->SerialRecord();
    // The index works because Init adds the letters in the order of kParityLetters: index 2 stores
    // E. An index outside the table stores N, whereas the port and baud handlers leave the record
    // alone when nothing is chosen.
    record.parity = index >= 0 && index < static_cast<int>(std::size(kParityLetters)) ? kParityLetters[index] : u'N';
    m_host->SetSerialRecord(record);
}
