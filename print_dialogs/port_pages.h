#pragma once
// The three connection pages that every dialog reaching a printer shows on
// tabs of its own: the USB printer, the network address and port, the serial
// line. Each page writes the user's choice at once into its host's records,
// so the host reads them whenever it opens the connection.
#include "common/records/print_settings_block.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QTimer;

// The network printer: the IPv4 address, first octet in the high byte, and
// the TCP port.
struct NetPortRecord {
    std::uint32_t ip = 0;
    std::int32_t port = 0;
};

// The serial line: n of "COMn", the speed and the parity letter.
struct SerialPortRecord {
    std::int32_t port = 1;
    std::int32_t baud = 19200;
    char16_t parity = u'N';
};

// The records a host keeps for the port pages. The pages read them when they
// load and write every change through the setters.
class PortRecordHost {
public:
    virtual ~PortRecordHost() = default;
    // The chosen USB printer's device path (empty: none).
    virtual QString UsbDevicePath() const = 0;
    virtual void SetUsbDevicePath(const QString& path) = 0;
    virtual NetPortRecord NetRecord() const = 0;
    virtual void SetNetRecord(const NetPortRecord& record) = 0;
    virtual SerialPortRecord SerialRecord() const = 0;
    virtual void SetSerialRecord(const SerialPortRecord& record) = 0;
};

// A host whose records are plain members (dialogs that keep the connection
// for themselves).
class PortRecordSet : public PortRecordHost {
public:
    QString UsbDevicePath() const override { return usbDevicePath; }
    void SetUsbDevicePath(const QString& path) override { usbDevicePath = path; }
    NetPortRecord NetRecord() const override { return net; }
    void SetNetRecord(const NetPortRecord& record) override { net = record; }
    SerialPortRecord SerialRecord() const override { return serial; }
    void SetSerialRecord(const SerialPortRecord& record) override { serial = record; }

    QString usbDevicePath;
    NetPortRecord net;
    SerialPortRecord serial;
};

// A host over a label's print settings: usbDevicePath, ip and tcpPort,
// comPort, baudRate and parity.
class PrintSettingsPortHost : public PortRecordHost {
public:
    explicit PrintSettingsPortHost(pellanor::PrintSettingsBlock* settings = nullptr) : m_settings(settings) { }
    void SetSettings(pellanor::PrintSettingsBlock* settings) { m_settings = settings; }

    QString UsbDevicePath() const override;
    void SetUsbDevicePath(const QString& path) override;
    NetPortRecord NetRecord() const override;
    void SetNetRecord(const NetPortRecord& record) override;
    SerialPortRecord SerialRecord() const override;
    void SetSerialRecord(const SerialPortRecord& record) override;

private:
    pellanor::PrintSettingsBlock* m_settings;
};

// One printer of the USB page's list, as each entry carries it.
struct UsbPrinterChoice {
    QString model;
    QString usbPart;
    int modelValue = -1;
    QString devicePath;

    // The text the list shows: "<model>-<usbPart>".
    QString Text() const;
    bool operator==(const UsbPrinterChoice&) const = default;
};

// The choices of the printers in g_UsbPrinters, in its order.
std::vector<UsbPrinterChoice> ConnectedUsbPrinters();

// The USB page: a list of the printers connected now, kept in step with
// g_UsbPrinters every 100 ms. The chosen printer's device path goes into the
// host's record; its model value (the longest label it takes, in mm) is kept
// for the host to read, -1 when no printer is chosen.
class CDlgChildUsbPrint : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSyncPeriodMs = 100;

    explicit CDlgChildUsbPrint(QWidget* parent = nullptr);
    void SetHost(PortRecordHost* host) { m_host = host; }
    // Fills the list, chooses its first printer and starts the timer.
    void Init();

    // Brings the list in step with g_UsbPrinters: printers that left are
    // removed, new ones appended. The chosen printer stays chosen while it is
    // connected; otherwise the first one is chosen (or none).
    void SyncPrinterList();
    int GetModelValue() const { return m_modelValue; }
    QComboBox* PrinterList() const { return m_printers; }
    QTimer* SyncTimer() const { return m_timer; }

private:
    void OnPrinterChosen();

    PortRecordHost* m_host = nullptr;
    QComboBox* m_printers;
    QTimer* m_timer;
    int m_modelValue = -1;
};

// The IPv4 address as the network page's field reads it: up to four dotted
// numbers of 0 to 255, an empty number counting 0. False for anything else.
bool ParseIpv4Field(const QString& text, std::uint32_t* ip);
QString Ipv4Text(std::uint32_t ip);
// An edit for such an address, named after its control id: a keystroke that
// would make a number larger than 255 is refused.
QLineEdit* NewIpv4Field(QWidget* parent, int controlId);
// A port field's number: its leading digits (at most 20 characters read),
// 0 when there are none.
int PortFieldValue(const QString& text);

// The network page: the printer's IPv4 address and TCP port.
class CDlgChildNetPrint : public QWidget {
    Q_OBJECT
public:
    explicit CDlgChildNetPrint(QWidget* parent = nullptr);
    void SetHost(PortRecordHost* host) { m_host = host; }
    // Shows the host's address and port; the port shown is the port kept.
    void Init();

    QLineEdit* AddressField() const { return m_address; }
    QLineEdit* PortField() const { return m_port; }

private:
    void OnAddressChanged(const QString& text);
    void OnPortChanged(const QString& text);

    PortRecordHost* m_host = nullptr;
    QLineEdit* m_address;
    QLineEdit* m_port;
    bool m_loading = false;
};

// The serial ports of the machine, as numbers n of "COMn".
using SerialPortLister = std::function<std::vector<int>()>;
// The ports the printer communication library reports (none without it).
std::vector<int> ActiveSerialPorts();
// The device a serial port stands for: /dev/ttyS<n-1> for COM1-16,
// /dev/ttyUSB<n-17> for 17-32, /dev/ttyACM<n-33> for 33-48, unless the
// environment variable PORTLINQ_COM<n> names another; empty beyond.
QString SerialDeviceOfPort(int port);
// A port entry's number: the text after "COM" read as a number, or false
// when the entry is not "COM" followed by something.
bool SerialPortOfEntry(const QString& text, int* port);

// The serial page: port, baud rate and parity.
class CDlgChildComPrint : public QWidget {
    Q_OBJECT
public:
    static constexpr char16_t kParityLetters[] = { u'N', u'O', u'E', u'M', u'S' };
    static constexpr int kBaudRates[] = { 9600, 19200, 38400, 57600, 115200 };

    explicit CDlgChildComPrint(QWidget* parent = nullptr);
    void SetHost(PortRecordHost* host) { m_host = host; }
    // Where the port list comes from (the library's report by default).
    void SetPortLister(SerialPortLister lister) { m_lister = std::move(lister); }
    // Fills the three lists and shows the host's choice where it is listed.
    void Init();

    QComboBox* PortList() const { return m_ports; }
    QComboBox* BaudList() const { return m_bauds; }
    QComboBox* ParityList() const { return m_parities; }

private:
    void OnPortChosen(int index);
    void OnBaudChosen(int index);
    void OnParityChosen(int index);

    PortRecordHost* m_host = nullptr;
    SerialPortLister m_lister;
    QComboBox* m_ports;
    QComboBox* m_bauds;
    QComboBox* m_parities;
    bool m_loading = false;
};
